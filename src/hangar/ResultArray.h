#pragma once
// One row of the battle result window: the kind of the player's tank, the player's name and
// the silver earned. The lobby fills the rows when it shows a finished battle.

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace engine {
class Text;
}

class ResultArray : public engine::Component {
public:
    engine::Handle<engine::Text> type, NameUser, Silver;
};

#pragma once
// Shows, hides or toggles one panel from a button (the shop panel of the menu, the pop-up
// menu of the battle screen). `target` is the panel; empty: this object.

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace engine {
class GameObject;
}

class PanelSwitch : public engine::Component {
public:
    engine::Handle<engine::GameObject> target;

    void Show();
    void Hide();
    void Toggle();
};

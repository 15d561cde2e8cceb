#pragma once
// The main menu's way into a battle until the lobby matchmakes rooms: it shows the player's
// name and purse and starts the training battle on the map "training".

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace engine {
class Text;
}

class BattleLauncher : public engine::Component {
public:
    static constexpr const char* TRAINING_SCENE = "training";

    engine::Handle<engine::Text> PlayerText;

    void Start() override;
    void StartTraining();
};

#pragma once
// The main menu's way into a battle until the lobby matchmakes rooms: it shows the player's
// name and purse and starts the training battle on the map "training". In that battle,
// Escape brings a logged-in player back to the main menu (see BattleExit).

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

// On a battle map: Escape returns to "MainMenu" when a player is logged in.
class BattleExit : public engine::Component {
public:
    void Update() override;
};

#pragma once
// The main menu's way into a battle until the lobby matchmakes rooms: it shows the player's
// name and purse, starts the training battle on the map "training", and when a battle has
// just ended pays its roster out (cups and silver to the profile, which the gateway saves)
// and shows the outcome. Escape or the exit button quits the game.

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/rx/DisposableGroup.h"

namespace engine {
class Text;
}
class TeamRoster;
struct Config;

class BattleLauncher : public engine::Component {
public:
    static constexpr const char* TRAINING_SCENE = "training";
    static constexpr const char* VICTORY_TEXT = "Победа";
    static constexpr const char* DEFEAT_TEXT = "Поражение";

    engine::Handle<engine::Text> PlayerText;
    engine::Handle<engine::Text> ResultText;

    void Start() override;
    void Update() override;
    void StartTraining();
    void Quit();

    // "Победа" or "Поражение" with the silver and cups the roster pays.
    static std::string ResultLine(TeamRoster& roster, const Config* config);

private:
    void ShowPurse();
    // Pays a battle that ended and was not paid yet; the outcome goes to ResultText.
    void AcceptPendingRoster();

    rx::DisposableGroup subs_;
};

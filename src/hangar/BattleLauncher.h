#pragma once
// The main menu's purse and the offline training battle on the map "training" (the lobby's
// "В БОЙ!" matchmakes online). In a menu without a lobby it also pays out a battle that has
// just ended (cups and silver to the profile, which the gateway saves) and shows the outcome.
// Escape or the exit button quits the game.

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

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
};

#pragma once
// The main menu's purse and the offline training battle on the map "training" (the lobby's
// "В БОЙ!" matchmakes online). In a menu without a lobby it also pays out a battle that has
// just ended (cups and silver to the profile, which the gateway saves) and shows the outcome.
// Leaving the game (the button "Выход", Escape) is the menu's GameExit.

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/rx/DisposableGroup.h"

namespace engine {
class Image;
class Text;
}  // namespace engine
class TeamRoster;
struct Config;

class BattleLauncher : public engine::Component {
public:
    static constexpr const char* TRAINING_SCENE = "training";
    static constexpr const char* VICTORY_TEXT = "Победа";
    static constexpr const char* DEFEAT_TEXT = "Поражение";
    static constexpr const char* DRAW_TEXT = "Ничья";
    static constexpr const char* RANK_SPRITE_PREFIX = "Ranks/Ранг-";

    engine::Handle<engine::Text> PlayerText;  // name and purse on one line
    engine::Handle<engine::Text> ResultText;
    // The purse and rank in parts (the menu's top bar); the rank badge is the user's RankNumber.
    engine::Handle<engine::Text> GoldText, SilverText, CupsText;
    engine::Handle<engine::Image> RankImage;

    void Start() override;
    void OnDestroy() override;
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

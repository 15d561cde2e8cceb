#include "hangar/BattleLauncher.h"

#include <algorithm>
#include <cmath>

#include "account/AppState.h"
#include "account/User.h"
#include "battle/TeamRoster.h"
#include "lobby/LobbyManager.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/ui/Operations.h"
#include "platform/engine/ui/Text.h"

TANKS_COMPONENT(BattleLauncher) {
    fields.Add("PlayerText", &BattleLauncher::PlayerText);
    fields.Add("ResultText", &BattleLauncher::ResultText);
}
TANKS_OPERATIONS(BattleLauncher) {
    ops.Add("StartTraining", &BattleLauncher::StartTraining);
    ops.Add("Quit", &BattleLauncher::Quit);
}

void BattleLauncher::Start() {
    AcceptPendingRoster();
    ShowPurse();
}

void BattleLauncher::Update() {
    if (input().GetKeyDown(engine::Key::Escape)) Quit();
}

void BattleLauncher::ShowPurse() {
    if (!PlayerText) return;
    const auto& user = AppState::Of(engine()).currentUser;
    PlayerText->text = user ? user->name + "   золото " + std::to_string(user->Gold()) + "   серебро " +
                                  std::to_string(user->Silver()) + "   кубки " + std::to_string(user->Cups())
                            : std::string();
}

std::string BattleLauncher::ResultLine(TeamRoster& roster, const Config* config) {
    const bool won = roster.MyTeamWon();
    const int cups = config ? (won ? config->winCupsCount : config->loseCupsCount) : 0;
    const RosterEntry* me = roster.Me();
    const int silver = me ? static_cast<int>(std::floor(std::max(0.0f, me->reward))) : 0;
    return std::string(won ? VICTORY_TEXT : DEFEAT_TEXT) + "   " + std::to_string(roster.myTeamScore) + " : " +
           std::to_string(roster.otherTeamScore) + "   серебро +" + std::to_string(silver) + "   кубки " +
           (cups >= 0 ? "+" : "") + std::to_string(cups);
}

void BattleLauncher::AcceptPendingRoster() {
    // A menu with a lobby shows the result in the lobby's window, which pays it out.
    if (scene().FindObjectOfType<LobbyManager>()) return;
    const std::shared_ptr<TeamRoster> roster = TeamRoster::Last(engine());
    if (!roster || roster->accepted) return;
    const std::string line = ResultLine(*roster, AppState::Of(engine()).RemoteConfig.get());
    roster->Accept(engine());
    if (ResultText) ResultText->text = line;
    // Every display refreshes and the gateway saves the paid-out profile.
    if (AppState& state = AppState::Of(engine()); state.currentUser) state.NotifyUserChanged();
}

void BattleLauncher::StartTraining() { engine().LoadScene(TRAINING_SCENE); }

void BattleLauncher::Quit() { engine().Quit(); }

/*
 * Fills the purse and rank widgets from the current user and, in a scene without a LobbyManager,
 * settles the roster left by the last battle. Start subscribes to user changes first, then settles
 * the roster, then draws the purse, so the change announced at the end of the settlement already
 * has a listener. ResultLine only formats text; the settlement itself is the roster's Accept
 * followed by the report to the gateway. Each text or image handle is optional and skipped when
 * unset.
 */
#include "hangar/BattleLauncher.h"

#include <algorithm>
#include <cmath>

#include "account/AppState.h"
#include "account/DatabaseGateway.h"
#include "account/User.h"
#include "battle/TeamRoster.h"
#include "lobby/LobbyManager.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ui/Operations.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Text.h"

TANKS_COMPONENT(BattleLauncher) {
    fields.Add("PlayerText", &BattleLauncher::PlayerText);
    fields.Add("ResultText", &BattleLauncher::ResultText);
    fields.Add("GoldText", &BattleLauncher::GoldText);
    fields.Add("SilverText", &BattleLauncher::SilverText);
    fields.Add("CupsText", &BattleLauncher::CupsText);
    fields.Add("RankImage", &BattleLauncher::RankImage);
}
TANKS_OPERATIONS(BattleLauncher) {
    ops.Add("StartTraining", &BattleLauncher::StartTraining);
    ops.Add("Quit", &BattleLauncher::Quit);
}

void BattleLauncher::Start() {
    engine::Handle<BattleLauncher> self(this);
    // The callback holds a handle instead of `this`, so an emission that arrives after the
    // launcher is gone finds null and does nothing.
    subs_.Add(AppState::Of(engine()).UserChangedSubject.Subscribe([self](const std::shared_ptr<User>&) {
        if (BattleLauncher* launcher = self.Get()) launcher->ShowPurse();
    }));
    AcceptPendingRoster();
    ShowPurse();
}

void BattleLauncher::OnDestroy() { subs_.Dispose(); }

void BattleLauncher::ShowPurse() {
    // A menu with a lobby shows the purse and the rank through it.
    if (scene().FindObjectOfType<LobbyManager>()) return;
    const auto& user = AppState::Of(engine()).currentUser;
    auto show = [](engine::Handle<engine::Text>& text, const std::string& value) {
        if (text) text->text = value;
    };
    show(GoldText, user ? std::to_string(user->Gold()) : "");
    show(SilverText, user ? std::to_string(user->Silver()) : "");
    show(CupsText, user ? std::to_string(user->Cups()) : "");
    // A negative RankNumber is raised to 0, so -1 picks the sprite ending in "0". Without a user
    // the badge keeps its last sprite, while the texts are emptied.
    if (RankImage && user) RankImage->sprite = RANK_SPRITE_PREFIX + std::to_string(std::max(0, user->RankNumber));
    if (!PlayerText) return;
    PlayerText->text = user ? user->name + "   золото " + std::to_string(user->Gold()) + "   серебро " +
                                  std::to_string(user->Silver()) + "   кубки " + std::to_string(user->Cups())
                            : std::string();
}

std::string BattleLauncher::ResultLine(TeamRoster& roster, const Config* config) {
    const BattleOutcome outcome = roster.Outcome();
    // Without a config the cup amounts are unknown, so the line reports 0 cups, written "+0".
    const int cups = config ? TeamRoster::CupsFor(outcome, config->winCupsCount, config->loseCupsCount) : 0;
    const RosterEntry* me = roster.Me();
    // Rounds down and never shows a loss: a reward of 12.7 gives 12, a negative one 0, and so does
    // a roster without an entry for this player.
    const int silver = me ? static_cast<int>(std::floor(std::max(0.0f, me->reward))) : 0;
    return std::string(outcome == BattleOutcome::Won ? VICTORY_TEXT : outcome == BattleOutcome::Draw ? DRAW_TEXT : DEFEAT_TEXT) + "   " + std::to_string(roster.myTeamScore) + " : " +
           std::to_string(roster.otherTeamScore) + "   серебро +" + std::to_string(silver) + "   кубки " +
           (cups >= 0 ? "+" : "") + std::to_string(cups);
}

void BattleLauncher::AcceptPendingRoster() {
    // A menu with a lobby shows the result in the lobby's window, which pays it out.
    if (scene().FindObjectOfType<LobbyManager>()) return;
    const std::shared_ptr<TeamRoster> roster = TeamRoster::Last(engine());
    if (!roster || roster->accepted) return;
    // The line, the silver and the outcome are all taken before Accept, so they describe the
    // roster as the battle left it.
    std::string line = ResultLine(*roster, AppState::Of(engine()).RemoteConfig.get());
    if (const std::string shots = roster->ShotSummary(); !shots.empty()) line += "\n" + shots;
    const RosterEntry* me = roster->Me();
    // A reward that is not finite counts as 0, and the cap of 1.0e9 keeps the conversion within
    // the range of int. For example, 150.9 is reported as 150.
    const int silver = me && std::isfinite(me->reward) ? static_cast<int>(std::floor(std::clamp(me->reward, 0.0f, 1.0e9f))) : 0;
    const BattleOutcome outcome = roster->Outcome();
    roster->Accept(engine());
    // The service decides what is stored: the game's own service pays the battle as counted
    // here; a shared one has it from the room service and answers with what it paid.
    if (DatabaseGateway* gateway = scene().FindObjectOfType<DatabaseGateway>())
        subs_.Add(gateway->ReportBattle(silver, outcome).Subscribe([](bool) {}));
    if (ResultText) ResultText->text = line;
    // Every display refreshes and the gateway saves the paid-out profile.
    if (AppState& state = AppState::Of(engine()); state.currentUser) state.NotifyUserChanged();
}

void BattleLauncher::StartTraining() { engine().LoadScene(TRAINING_SCENE); }

void BattleLauncher::Quit() { engine().Quit(); }

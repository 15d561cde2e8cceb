// The rules of a battle as the battle controller carries them out: the round clock and its
// sync, the end of a round by time-out, destruction of a team or capture, the pause before the
// next round or the end of the battle, and every client's reaction to the room's events.

#include <algorithm>
#include <cmath>

#include "account/AppState.h"
#include "battle/CapController.h"
#include "battle/Playground.h"
#include "battle/TeamRoster.h"
#include "battle/chatMsg.h"
#include "battle/killBarController.h"
#include "net/NetworkHub.h"
#include "net/RejoinRecord.h"
#include "platform/engine/DelayedCalls.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/multiplayer/Client.h"
#include "tank/TankController.h"
#include "ui/PanelStack.h"

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        size_t at = text.find(separator, start);
        fields.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return fields;
        start = at + 1;
    }
}

// What a battle event of the master means, in the words of the debug log.
std::string MasterSays(uint8_t code, const protocol::Value& payload) {
    switch (code) {
        case NetworkHub::TIME_IS_OVER_EVENT_CODE: return "the round's clock ran out";
        case NetworkHub::BASE_CAPTURED_EVENT_CODE: return "the base is captured: the round is over";
        case NetworkHub::TANKS_DEAD_EVENT_CODE: return "a side has no tank left: the round is over";
        case NetworkHub::RELOAD_PLAYGROUND_EVENT_CODE: return "the next round starts (the map loads again)";
        case NetworkHub::FINISH_BATTLE_EVENT_CODE: return "the battle is over";
        case NetworkHub::ROSTER_REWARDS_EVENT_CODE: return "here are the battle's rewards so far";
        case NetworkHub::SYNC_TIME_EVENT_CODE: {
            int64_t ms = 0;
            if (const int64_t* l = payload.As<int64_t>()) ms = *l;
            else if (const int32_t* i = payload.As<int32_t>()) ms = *i;
            return "the round has " + std::to_string(ms / 1000) + " s left";
        }
        default: return "event " + std::to_string(code);
    }
}

}  // namespace

int Playground::ReadScore(const protocol::Table* properties, bool isBlue) {
    if (!properties) return 0;
    const protocol::Value* v = properties->Find(isBlue ? BLUE_SCORE_KEY : RED_SCORE_KEY);
    if (!v) return 0;
    if (const int32_t* i = v->As<int32_t>()) return *i;
    if (const int64_t* l = v->As<int64_t>()) return static_cast<int>(*l);
    if (const uint8_t* b = v->As<uint8_t>()) return *b;
    if (const float* f = v->As<float>()) return static_cast<int>(*f);
    if (const double* d = v->As<double>()) return static_cast<int>(*d);
    return 0;
}

int Playground::ReadScore(bool isBlue) const {
    mp::Client* c = client();
    const mp::Room* room = c ? c->CurrentRoom() : nullptr;
    return ReadScore(room ? &room->customProperties : nullptr, isBlue);
}

bool Playground::RaiseToAll(uint8_t code, const protocol::Value& payload) {
    mp::Client* c = client();
    return c && c->InRoom() && c->RaiseEvent(code, payload, {mp::Receivers::All, true});
}

void Playground::WriteScores(int red, int blue) {
    mp::Client* c = client();
    if (!c || !c->InRoom()) return;
    c->SetRoomProperties({{RED_SCORE_KEY, protocol::Value(static_cast<int32_t>(red))},
                          {BLUE_SCORE_KEY, protocol::Value(static_cast<int32_t>(blue))}});
}

bool Playground::IsTeamBattle() const {
    for (auto& handle : tanks)
        if (handle && handle->team != Team::none) return true;
    return false;
}

// ---- the round clock -------------------------------------------------------------------------

void Playground::Update() {
    const int64_t now = engine().UnixMillis();
    // Escape, once the chat, a panel or a dialog has not taken it, asks to leave the battle.
    if (PanelStack::EscapeLeftToScene(engine())) AskToLeave();
    RunTimer(now);
    KeepLink(now);
    KeepRejoinRecord(now);
    UpdateTimerDisplay(now);
    // Sides can settle after a tank registered (a team that arrives later, a drill that picks
    // its targets' side): the lists follow every frame.
    RefreshAliveLists();
    FadeShotLines();
}

void Playground::RunTimer(int64_t now) {
    // The round clock stands still while a base is being captured.
    if (capturing) return;
    timeLeft -= static_cast<int64_t>(std::trunc(DeltaTime() * 1000.0f));
    if (!IsMaster()) return;
    if (now - lastTimeSync > TIME_SYNC_INTERVAL_MS) {
        client()->RaiseEvent(NetworkHub::SYNC_TIME_EVENT_CODE, protocol::Value(timeLeft), {mp::Receivers::Others, true});
        lastTimeSync = now;
    }
    if (!roundIsFinished && timeLeft < 0 && IsTeamBattle()) RoundOverByTime();
}

// ---- round end (master) ----------------------------------------------------------------------

Team Playground::TimeOutWinner(const std::vector<TimeOutSide>& sides) {
    // A round that ran out goes to the side that kept the larger share of its hit points (a
    // wreck keeps none): what it destroyed and what it dealt both count, and a side of three is
    // not ahead of a side of two by its numbers alone. Level shares: nobody wins the round.
    TimeOutSide red{Team::red}, blue{Team::blue};
    for (const TimeOutSide& s : sides) {
        TimeOutSide& into = s.team == Team::red ? red : blue;
        if (s.team != Team::red && s.team != Team::blue) continue;
        into.health += s.health;
        into.maxHealth += s.maxHealth;
    }
    // Compared as red.health / red.maxHealth against blue's, without dividing.
    const int64_t redShare = red.health * std::max<int64_t>(blue.maxHealth, 1);
    const int64_t blueShare = blue.health * std::max<int64_t>(red.maxHealth, 1);
    if (redShare != blueShare) return redShare > blueShare ? Team::red : Team::blue;
    return Team::none;
}

void Playground::RoundOverByTime() {
    std::vector<TimeOutSide> sides;
    for (auto& handle : tanks) {
        const TankController* t = handle.Get();
        if (!t) continue;
        const bool alive = t->Health > 0 && !t->IsExploded;
        sides.push_back({t->team, alive ? std::min(t->Health, t->MaxHealth) : 0, std::max(t->MaxHealth, 0)});
    }
    const Team winner = TimeOutWinner(sides);
    WriteScores(ReadScore(false) + (winner == Team::red ? 1 : 0), ReadScore(true) + (winner == Team::blue ? 1 : 0));
    RaiseToAll(NetworkHub::TIME_IS_OVER_EVENT_CODE);
    FinishRound();
}

int Playground::ReadRoundsPlayed() const {
    mp::Client* c = client();
    const mp::Room* room = c ? c->CurrentRoom() : nullptr;
    const protocol::Value* v = room ? room->customProperties.Find(ROUNDS_PLAYED_KEY) : nullptr;
    const int32_t* played = v ? v->As<int32_t>() : nullptr;
    return played && *played > 0 ? *played : 0;
}

bool Playground::BattleIsOver(int red, int blue, int played, int rounds) {
    // First to `rounds` round wins; rounds that nobody wins count towards the most a battle
    // of that many wins can take (2 x rounds - 1), after which the score stands as it is.
    return red >= rounds || blue >= rounds || played >= 2 * std::max(rounds, 1) - 1;
}

void Playground::CaptureProgress(bool isCapturing, Team team) {
    if (roundIsFinished) return;
    const int64_t now = engine().UnixMillis();
    capturing = isCapturing;
    if (team != lastCaptureTeam) capturedStartTime = now;
    lastCaptureTeam = team;
    if (!isCapturing) {
        capturedStartTime = 0;
        return;
    }
    if (capturedStartTime == 0) {
        capturedStartTime = now;
        return;
    }
    if (IsMaster() && now - capturedStartTime > CAPTURE_TIME_MS) {
        BaseCaptured(team);
        capturedStartTime = 0;
    }
}

void Playground::BaseCaptured(Team team) {
    capturedTeam = team;
    RaiseToAll(NetworkHub::BASE_CAPTURED_EVENT_CODE);
    WriteScores(ReadScore(false) + (team == Team::red ? 1 : 0), ReadScore(true) + (team == Team::blue ? 1 : 0));
    FinishRound();
}

void Playground::FinishRound() {
    roundIsFinished = true;
    if (mp::Client* c = client(); c && c->InRoom())
        c->SetRoomProperties({{ROUNDS_PLAYED_KEY, protocol::Value(static_cast<int32_t>(ReadRoundsPlayed() + 1))}});
    ScheduleNextStep();
}

// Every client that sees a round end waits out the pause, and whoever is the master when it is
// over raises the next round or the end of the battle, once: a master that leaves during the
// pause hands the round's end to the next one instead of leaving the battle stuck.
void Playground::ScheduleNextStep() {
    if (nextStepScheduled_ || nextStepRaised_) return;
    nextStepScheduled_ = true;
    engine::Handle<Playground> self(this);
    engine::DelayedCalls::DelayedCall(gameObject(), ROUND_END_PAUSE, [self] {
        Playground* p = self.Get();
        if (!p) return;
        p->nextStepScheduled_ = false;
        if (!p->IsMaster() || p->nextStepRaised_) return;
        p->nextStepRaised_ = true;
        if (p->emptyTeam_) {
            p->RaiseToAll(NetworkHub::FINISH_BATTLE_EVENT_CODE);
            return;
        }
        if (!BattleIsOver(p->ReadScore(false), p->ReadScore(true), p->ReadRoundsPlayed(), p->Rounds()))
            p->RaiseToAll(NetworkHub::RELOAD_PLAYGROUND_EVENT_CODE);
        else
            p->RaiseToAll(NetworkHub::FINISH_BATTLE_EVENT_CODE);
    });
}

void Playground::OnMasterClientSwitched(const mp::Player& newMaster) {
    engine::Log::Info("the room's master is now " + newMaster.nickName);
    // The round goes on from what this client holds (clock, scores in the room, capture,
    // roster); a round that ended under the old master still needs its next step.
    if (IsMaster() && roundIsFinished) ScheduleNextStep();
}

// A battle that cannot be fought (one team has nobody) is over at once for the other team.
// Players in the group "single" may play alone, and so does the offline drill (a room of one
// without teams, whose targets the range parks itself).
void Playground::CheckEmptyTeam() {
    mp::Client* c = client();
    if (!c || c->IsOffline()) return;
    if (const std::shared_ptr<User>& user = AppState::Of(engine()).currentUser; user && user->IsSingle()) return;
    bool anyRed = false, anyBlue = false;
    for (const mp::Player* p : c->PlayerList()) {
        anyRed = anyRed || p->GetTeam() == static_cast<uint8_t>(Team::red);
        anyBlue = anyBlue || p->GetTeam() == static_cast<uint8_t>(Team::blue);
    }
    if (anyRed && anyBlue) return;
    const int rounds = Rounds();
    if (!anyRed) WriteScores(0, rounds);
    if (!anyBlue) WriteScores(rounds, 0);
    engine::Log::Info(std::string("the battle ends before it starts: nobody plays ") + (anyRed ? "blue" : "red"));
    roundIsFinished = true;
    emptyTeam_ = true;
    ScheduleNextStep();
}

// ---- every client ----------------------------------------------------------------------------

bool Playground::FromMaster(const mp::EventData& event) const {
    mp::Client* c = client();
    const mp::Player* master = c ? c->MasterClient() : nullptr;
    return master && event.sender == master->actorNumber;
}

void Playground::OnEvent(const mp::EventData& event) {
    switch (event.code) {
        case NetworkHub::TIME_IS_OVER_EVENT_CODE:
        case NetworkHub::BASE_CAPTURED_EVENT_CODE:
        case NetworkHub::TANKS_DEAD_EVENT_CODE:
        case NetworkHub::RELOAD_PLAYGROUND_EVENT_CODE:
        case NetworkHub::FINISH_BATTLE_EVENT_CODE:
        case NetworkHub::SYNC_TIME_EVENT_CODE:
        case NetworkHub::ROSTER_REWARDS_EVENT_CODE:
            // The master alone decides the round: the same event from anyone else is forged.
            if (!FromMaster(event)) {
                engine::Log::Warning("battle event " + std::to_string(event.code) + " from actor " +
                                     std::to_string(event.sender) + ", not the master, dropped");
                return;
            }
            engine::Log::Debug("the master says " + MasterSays(event.code, event.payload) + " (red " +
                               std::to_string(ReadScore(false)) + " : blue " + std::to_string(ReadScore(true)) + ")");
            break;
        default: break;
    }
    switch (event.code) {
        case NetworkHub::TIME_IS_OVER_EVENT_CODE:
            ShowRoundResult(TIME_IS_OVER_TEXT);
            ScheduleNextStep();
            break;
        case NetworkHub::BASE_CAPTURED_EVENT_CODE:
            if (CapController* zone = Zone()) zone->BaseCaptured = true;
            ShowRoundResult(BASE_CAPTURED_TEXT);
            ScheduleNextStep();
            break;
        case NetworkHub::TANKS_DEAD_EVENT_CODE:
            ShowRoundResult(TANKS_DEAD_TEXT);
            ScheduleNextStep();
            break;
        case NetworkHub::RELOAD_PLAYGROUND_EVENT_CODE:
            nextStepRaised_ = true;
            ReloadRound();
            break;
        case NetworkHub::FINISH_BATTLE_EVENT_CODE:
            nextStepRaised_ = true;
            BattleFinished();
            break;
        case NetworkHub::SYNC_TIME_EVENT_CODE:
            if (const int64_t* l = event.payload.As<int64_t>())
                timeLeft = *l;
            else if (const int32_t* i = event.payload.As<int32_t>())
                timeLeft = *i;
            break;
        case NetworkHub::ROSTER_REWARDS_EVENT_CODE: TakeRewards(event.payload); break;
        case NetworkHub::CHAT_MESSAGE_EVENT_CODE: OnChatEvent(event); break;
        case NetworkHub::KILL_MESSAGE_EVENT_CODE:
            engine::Log::Debug(std::to_string(event.code));
            engine::Log::Debug("a kill message event: nothing to do, kills come as kill lines of the chat event");
            break;
        default: break;
    }
}

void Playground::ReloadRound() {
    mp::Client* c = client();
    const std::string name = scene().name();
    // In a synchronised room the master's load brings everybody along.
    if (c && c->InRoom() && (c->IsMasterClient() || !c->automaticallySyncScene))
        c->LoadLevel(name);
    else if (!c || !c->InRoom())
        engine().LoadScene(name);
}

void Playground::BattleFinished() {
    // A battle that ends without a round played (a side had nobody) says so before it goes.
    if (!roundIsFinished || emptyTeam_) ShowRoundResult(NO_OPPONENTS_TEXT);
    roundIsFinished = true;
    // The event may come twice (the master's own and an empty-team finish): pay once.
    if (battleFinished_) return;
    battleFinished_ = true;
    // Nothing to go back into once the battle is over.
    RejoinRecord::Clear(engine());
    RefreshScore();
    mp::Client* watching = client();
    // A spectator's battle pays nobody.
    if (watching && watching->IsSpectator()) TeamRoster::Last(engine()).reset();
    ReportBattle();
    if (roster && roster->Outcome() == BattleOutcome::Won)
        if (RosterEntry* me = roster->Me()) me->reward *= WIN_REWARD_FACTOR;
    engine::Handle<Playground> self(this);
    engine::DelayedCalls::DelayedCall(gameObject(), LEAVE_DELAY, [self] {
        Playground* p = self.Get();
        if (!p) return;
        mp::Client* c = p->client();
        // The room of one stays for the next drill; the lobby pays the roster out.
        if (c && c->InRoom() && !c->IsOffline())
            c->LeaveRoom();
        else
            p->engine().LoadScene(MAIN_MENU_SCENE);
    });
}

// The master tells the room service what the battle pays each player: the silver of its hits,
// three times over for the winning side, and whether its side won. The service pays it once,
// to the players that were in the room; an offline drill has no service (its menu reports it).
void Playground::ReportBattle() {
    mp::Client* c = client();
    if (!c || c->IsOffline() || !c->InRoom() || !c->IsMasterClient() || !roster) return;
    const int red = ReadScore(false), blue = ReadScore(true);
    const Team winner = red > blue ? Team::red : blue > red ? Team::blue : Team::none;
    protocol::Table results;
    for (const RosterEntry& entry : roster->players) {
        // A level battle is a draw for both sides; a player without a side lost it.
        const BattleOutcome outcome = entry.team == Team::none ? BattleOutcome::Lost
                                      : winner == Team::none   ? BattleOutcome::Draw
                                      : entry.team == winner   ? BattleOutcome::Won
                                                               : BattleOutcome::Lost;
        const float reward = std::isfinite(entry.reward) ? std::clamp(entry.reward, 0.0f, 1.0e7f) : 0.0f;
        const int silver = static_cast<int>(std::floor(reward)) * (outcome == BattleOutcome::Won ? WIN_REWARD_FACTOR : 1);
        results.Set(entry.name, protocol::Value(protocol::IntArray{silver, static_cast<int32_t>(outcome)}));
    }
    c->ReportBattle(results);
}

void Playground::OnChatEvent(const mp::EventData& event) {
    engine::Log::Debug("Я хочу обработать тебя");
    const std::string* text = event.payload.As<std::string>();
    if (!text) return;
    std::vector<std::string> fields = Split(*text, ';');
    if (fields[0] == KILL_INFO_PREFIX && fields.size() > 2) {
        // Kills are the master's word; players' chat never reads as one (see ChatText).
        if (!FromMaster(event)) {
            engine::Log::Warning("kill line from actor " + std::to_string(event.sender) + ", not the master, dropped");
            return;
        }
        const TankController* killer = FindTank(fields[1]);
        const bool inMyTeam = killer && killer->team == MyTeam();
        engine::Log::Debug("kill line: " + fields[1] + " destroyed " + fields[2]);
        ListKill(fields[1], inMyTeam, fields[2]);
        return;
    }
    mp::Client* c = client();
    const mp::Player* sender = c ? c->GetPlayer(event.sender) : nullptr;
    if (text->empty() || !sender) return;
    engine::Log::Debug("chat line from " + sender->nickName);
    const RosterEntry* entry = roster ? roster->Find(sender->nickName) : nullptr;
    const Team senderTeam = entry ? entry->team : static_cast<Team>(sender->GetTeam());
    if (chatMsg* box = Chat()) box->AddMessage(chatMsg::ColouredName(sender->nickName, senderTeam == MyTeam()), *text);
}

void Playground::SendKillMessage(const std::string& killer, bool killerInMyTeam, const std::string& victim) {
    engine::Log::Debug("Я тут");
    engine::Log::Debug(killer + " destroyed " + victim + ": the kill line goes to the kill feed");
    mp::Client* c = client();
    if (c && c->InRoom()) {
        RaiseToAll(NetworkHub::CHAT_MESSAGE_EVENT_CODE, protocol::Value(std::string(KILL_INFO_PREFIX) + ";" + killer + ";" + victim));
        return;
    }
    ListKill(killer, killerInMyTeam, victim);
}

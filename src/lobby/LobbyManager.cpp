/*
 * Runs the menu's lobby: it shows the player's money, cups and last result, searches for a room,
 * splits its players into teams, starts the battle and leads back into a dropped one. ConnectStep
 * brings the client to the service, JoinStep finds or creates a room, and a filled room goes
 * through TeamStep to StartBattle. NetworkHub's subjects report outcomes back through fields such
 * as roomState and connectedToMaster. The steps are delayed calls carrying a generation number, so
 * bumping the counter retires those still pending. client() may make the client, while code
 * reading bound_ works with the one already there, or none.
 */
#include "lobby/LobbyManager.h"

#include <algorithm>
#include <cmath>

#include "account/AppState.h"
#include "account/DatabaseGateway.h"
#include "battle/ChatBox.h"
#include "battle/PlayerProps.h"
#include "battle/TeamRoster.h"
#include "battle/chatMsg.h"
#include "lobby/LobbyLink.h"
#include "net/NetworkCallbacks.h"
#include "net/LinkLoss.h"
#include "net/NetworkHub.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/DelayedCalls.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Operations.h"
#include "platform/engine/ui/Text.h"
#include "tank/TankController.h"
#include "ui/Dialogs.h"

// The strings are the keys the fields are registered under, separate from the C++ names. Renaming
// a member is free as long as its key stays.
TANKS_COMPONENT(LobbyManager) {
    fields.Add("NickName", &LobbyManager::NickName);
    fields.Add("goldText", &LobbyManager::goldText);
    fields.Add("silverText", &LobbyManager::silverText);
    fields.Add("cupsText", &LobbyManager::cupsText);
    fields.Add("rank", &LobbyManager::rank);
    fields.Add("onlineInfo", &LobbyManager::onlineInfo);
    fields.Add("connectionStateText", &LobbyManager::connectionStateText);
    fields.Add("startButton", &LobbyManager::startButton);
    fields.Add("shopButton", &LobbyManager::shopButton);
    fields.Add("chat", &LobbyManager::chat);
    fields.Add("resultWindow", &LobbyManager::resultWindow);
    fields.Add("winLoseText", &LobbyManager::winLoseText);
    fields.Add("rewardText", &LobbyManager::rewardText);
    fields.Add("rewardCupsText", &LobbyManager::rewardCupsText);
    fields.Add("scoreText", &LobbyManager::scoreText);
    fields.Add("resultArray", &LobbyManager::resultArray);
    fields.Add("rejoinButton", &LobbyManager::rejoinButton);
}
TANKS_COMPONENT(ResultArray) {
    fields.Add("NameUser", &ResultArray::NameUser);
    fields.Add("Silver", &ResultArray::Silver);
    // "type" names the component itself in scene files.
    fields.Add("Type", &ResultArray::type);
    fields.Add("Kills", &ResultArray::Kills);
    fields.Add("Damage", &ResultArray::Damage);
}
TANKS_OPERATIONS(LobbyManager) {
    ops.Add("OnMainButtonClicked", &LobbyManager::OnMainButtonClicked);
    ops.Add("OnRejoinClicked", &LobbyManager::OnRejoinClicked);
    ops.Add("OnExitClicked", &LobbyManager::OnExitClicked);
    ops.Add("CloseResult", &LobbyManager::CloseResult);
}

namespace {

// ShowCups appends the rank number to this prefix, so rank 2 asks for the sprite whose name ends
// in "-2".
constexpr const char* RANK_SPRITE = "Ranks\\Ранг-";
constexpr float CONNECT_RETRY_SECONDS = 1.0f;
constexpr float JOIN_STEP_SECONDS = 1.0f;
constexpr uint32_t LOBBY_PING_INTERVAL_MS = 500;
constexpr const char* LOBBY_REGION = "ru";

// Rewards are shown in whole units: 12.9 gives 12 and a negative one gives 0. The order of the
// arguments to std::max matters for NaN: the comparison with it is false, so the first argument,
// 0, is returned.
int FlooredReward(float reward) { return static_cast<int>(std::floor(std::max(0.0f, reward))); }

// A uniform whole number in [min, max] from the engine's generator.
int RandomInt(engine::Engine& e, int min, int max) {
    // The span counts both ends: for 2 and 4 it is 3, the remainder is 0 to 2, and the result 2 to
    // 4. max must not be below min; with max = min - 1 the span would be 0 and the remainder
    // undefined, so StartBattle draws a map index only from a list that is not empty.
    return min + static_cast<int>(e.random()() % static_cast<uint32_t>(max - min + 1));
}

}  // namespace

// ---- derived values --------------------------------------------------------------------------

int LobbyManager::PlayersPerRoom() {
    // The config is tested before the user, so until it has arrived even a single player gets the
    // default size. A result of 1 changes the flow elsewhere: OnCreatedRoom starts the battle
    // itself, and nobody has to report ready.
    AppState& state = AppState::Of(engine());
    if (!state.RemoteConfig) return DEFAULT_PLAYERS_PER_ROOM;
    if (state.currentUser && state.currentUser->IsSingle()) return 1;
    return state.RemoteConfig->playersInRoom;
}

// Needs both the client's own state and the lobby's flag, which the hub's connected signal sets
// and CancelSearch and OnLinkDropped clear. A true result also proves that the client is not null,
// which JoinStep and RetryIfAlone rely on when they use it afterwards.
bool LobbyManager::IsReadyToMatch() {
    mp::Client* c = client();
    return c && c->IsConnectedAndReady() && connectedToMaster;
}

// The tank level is an index into the balancing list, and levels past the end take the last entry.
// With the list {"a", "a", "b"}, level 1 gives "a" and level 7 is cut to index 2, giving "b". An
// empty list or a negative level gives DEFAULT_LEVEL.
std::string LobbyManager::BracketOf(int level, const std::vector<std::string>& balancing) {
    if (balancing.empty() || level < 0) return DEFAULT_LEVEL;
    return balancing[std::min(static_cast<size_t>(level), balancing.size() - 1)];
}

// The reverse of BracketOf, found by asking it for each index so the two cannot disagree. With
// {"a", "a", "b"}, bracket "a" gives levels 0 and 1. A bracket that is not in the list gives an
// empty result.
std::vector<int32_t> LobbyManager::LevelsOf(const std::string& bracket, const std::vector<std::string>& balancing) {
    std::vector<int32_t> levels;
    for (size_t i = 0; i < balancing.size(); ++i)
        if (BracketOf(static_cast<int>(i), balancing) == bracket) levels.push_back(static_cast<int32_t>(i));
    return levels;
}

// Reads the level from the template of the selected tank without creating the tank. JoinStep
// filters rooms by this value and CreateRoom stamps it on new ones, so both have to get it from
// here. A missing config, balancing list, tank or template leads to DEFAULT_LEVEL.
std::string LobbyManager::MatchBracket() {
    AppState& state = AppState::Of(engine());
    if (!state.RemoteConfig || !state.RemoteConfig->tank_balancing) return DEFAULT_LEVEL;
    const std::string tank = state.currentUser ? state.currentUser->SelectedTank() : std::string();
    auto found = tank.empty() ? nullptr : engine().resources().TryLoadTemplate(tank);
    if (!found || found->roots.empty()) return DEFAULT_LEVEL;
    const engine::ComponentType* tankType = engine::ComponentType::Find(typeid(TankController));
    for (const engine::ComponentTemplate& c : found->root().components) {
        if (!tankType || c.type != tankType) continue;
        // A template need not carry a level of its own; the value a freshly constructed
        // TankController has then stands in for it. A field that is not a whole number is passed
        // over in the same way.
        int level = TankController{}.level;
        if (auto it = c.fields.find("level"); it != c.fields.end() && it->is_number_integer()) level = it->get<int>();
        return BracketOf(level, *state.RemoteConfig->tank_balancing);
    }
    return DEFAULT_LEVEL;
}

int LobbyManager::BotsAfterSeconds() {
    AppState& state = AppState::Of(engine());
    return state.RemoteConfig ? state.RemoteConfig->botsAfterSeconds : DEFAULT_BOTS_AFTER_SECONDS;
}

// Asks the link for the client at each call, so the first call may make it. The streams are
// rebound only when the answer differs from bound_, which keeps repeated calls cheap. Without a
// link function the result is null, and callers have to check for that.
mp::Client* LobbyManager::client() {
    LobbyLink& link = LobbyLink::Of(engine());
    mp::Client* c = link.client ? link.client() : nullptr;
    link.made.Reset(c);
    if (c != bound_.Get()) {
        bound_.Reset(c);
        BindClient();
    }
    return c;
}

void LobbyManager::BindClient() {
    // The scene's streams follow the client the lobby plays through.
    if (NetworkCallbacks* callbacks = callbacks_.Get()) callbacks->UseClient(bound_.Get());
}

// ---- lifecycle -------------------------------------------------------------------------------

void LobbyManager::Awake() {
    // Takes the callbacks component on this object first, then one anywhere in the scene, and adds
    // one only if both searches fail, so a component the scene already has is reused. BindClient
    // later points it at the client.
    NetworkCallbacks* callbacks = gameObject().GetComponent<NetworkCallbacks>();
    if (!callbacks) callbacks = scene().FindObjectOfType<NetworkCallbacks>();
    if (!callbacks) callbacks = &gameObject().AddComponent<NetworkCallbacks>();
    callbacks_.Reset(callbacks);
}

void LobbyManager::Start() {
    searching = false;
    engine().cursorVisible = true;
    // The lobby's client once it exists (a player back from a battle); the first search makes it.
    mp::Client* c = LobbyLink::Of(engine()).made.Get();
    if (c) {
        bound_.Reset(c);
        BindClient();
    }
    // Drops the readiness, reward and team left from a battle before the lobby shows itself. It
    // does nothing when no client has been bound yet.
    ClearPlayerProperties();

    NetworkStreams& hub = NetworkHub::Of(engine());
    // Subscribers hold a handle instead of a bare pointer: with() looks the lobby up at each
    // signal and skips the call when it is gone.
    engine::Handle<LobbyManager> self(this);
    auto with = [self](auto f) {
        return [self, f](const auto& value) {
            if (LobbyManager* l = self.Get()) f(*l, value);
        };
    };
    subs.Add(hub.onConnectedToMasterSubject.Subscribe(with([](LobbyManager& l, bool) { l.connectedToMaster = true; })));
    subs.Add(hub.OnDisconnectedSubject.Subscribe(
        with([](LobbyManager& l, const mp::DisconnectCause& cause) { l.OnLinkDropped(cause); })));
    // The same signal answers two different requests. While going back into a battle it means the
    // seat was refused; otherwise it is the search's failed join or creation, and JOIN_FAILED
    // makes the next JoinStep schedule a new room.
    subs.Add(hub.OnJoinRoomFailedSubject.Subscribe(with([](LobbyManager& l, const OperationFailure&) {
        if (l.rejoining_) return l.RejoinRefused();
        l.roomState = RoomState::JOIN_FAILED;
    })));
    subs.Add(hub.OnJoinRandomFailedSubject.Subscribe(
        with([](LobbyManager& l, const OperationFailure&) { l.roomState = RoomState::JOIN_FAILED; })));
    subs.Add(hub.OnErrorInfoSubject.Subscribe(
        with([](LobbyManager& l, const std::string& text) { Dialogs::Of(l.engine()).ShowMessage(text); })));
    subs.Add(hub.OnPlayerPropertiesUpdateSubject.Subscribe(
        with([](LobbyManager& l, const PlayerPropertiesUpdate&) { l.CheckTeamsReady(); })));
    // A roster belongs to one room, so the previous one is dropped on entry. CheckTeamsReady
    // builds the new one once the players have their teams.
    subs.Add(hub.OnJoinedRoomSubject.Subscribe(with([](LobbyManager& l, bool) { TeamRoster::Last(l.engine()).reset(); })));
    // Room names come from a small range and can repeat, so the memory of having asked for bots
    // must end with the room. Otherwise a later room of the same name would be taken for one
    // already served.
    subs.Add(hub.OnLeftRoomSubject.Subscribe(with([](LobbyManager& l, bool) {
        l.botsAskedFor_.clear();
        l.ClearPlayerProperties();
    })));
    auto showCount = [](LobbyManager& l) {
        mp::Client* c = l.client();
        l.ShowSearchState(c && c->InRoom() ? c->CurrentRoom()->PlayerCount() : 0);
    };
    subs.Add(hub.OnJoinedRoomSubject.Subscribe(with([showCount](LobbyManager& l, bool) { showCount(l); })));
    subs.Add(hub.OnPlayerEnteredRoomSubject.Subscribe(
        with([showCount](LobbyManager& l, const mp::Player&) { showCount(l); })));
    // The leaving player is still listed while its callback runs.
    subs.Add(hub.OnPlayerLeftRoomSubject.Subscribe(with([](LobbyManager& l, const mp::Player&) {
        // Hence the minus one: with two players listed, the one who stays is shown the count 1.
        mp::Client* c = l.client();
        l.ShowSearchState(c && c->InRoom() ? c->CurrentRoom()->PlayerCount() - 1 : 0);
    })));
    // The lobby's own reactions to the room.
    subs.Add(hub.OnCreatedRoomSubject.Subscribe(with([](LobbyManager& l, bool) { l.OnCreatedRoom(); })));
    subs.Add(hub.OnPlayerEnteredRoomSubject.Subscribe(
        with([](LobbyManager& l, const mp::Player& p) { l.OnPlayerEntered(p); })));
    subs.Add(hub.OnEventSubject.Subscribe(with([](LobbyManager& l, const mp::EventData& e) { l.OnRoomEvent(e); })));

    AppState& state = AppState::Of(engine());
    auto showUser = [](LobbyManager& l, const std::shared_ptr<User>& user) {
        if (!user) return;
        if (l.goldText) l.goldText->text = std::to_string(user->Gold());
        if (l.silverText) l.silverText->text = std::to_string(user->Silver());
        l.ShowCups(user->Cups());
    };
    showUser(*this, state.currentUser);
    subs.Add(state.UserChangedSubject.Subscribe(with(showUser)));

    if (NickName) NickName->text = c ? c->NickName() : state.currentUser ? state.currentUser->name : std::string();
    const std::shared_ptr<TeamRoster> pending = TeamRoster::Last(engine());
    // A roster not yet accepted means a battle has ended whose result this menu still has to show
    // and report.
    if (pending && !pending->accepted) {
        ShowBattleResult();
        const RosterEntry* me = pending->Me();
        // Silver and outcome are copied before Accept, so the report does not depend on what that
        // call does to the roster. A reward of 12.7 becomes 12, one that is not finite becomes 0,
        // and the upper bound keeps the conversion within the range of int.
        const int silver =
            me && std::isfinite(me->reward) ? static_cast<int>(std::floor(std::clamp(me->reward, 0.0f, 1.0e9f))) : 0;
        const BattleOutcome outcome = pending->Outcome();
        pending->Accept(engine());
        ClearPlayerProperties();
        // The service decides what is stored: the game's own service pays the battle as counted
        // here; a shared one has it from the room service and answers with what it paid.
        if (DatabaseGateway* gateway = scene().FindObjectOfType<DatabaseGateway>())
            subs.Add(gateway->ReportBattle(silver, outcome).Subscribe([](bool) {}));
    }
    ShowSearchState(0);
    if (state.currentUser) state.NotifyUserChanged();

    // A battle this device dropped out of: gone back into at once when the link dropped in the
    // battle (the way back itself finds whether the seat is held), else offered once the
    // service says it still holds the seat.
    subs.Add(hub.OnSeatHeldSubject.Subscribe(with([](LobbyManager& l, const mp::SeatHeld& a) { l.OnSeatAnswer(a); })));
    rejoinOffer_ = RejoinRecord::Load(engine());
    const bool automatic = rejoinOffer_ && rejoinOffer_->automatic;
    // The button starts out visible only for the automatic way back. Any other stored offer keeps
    // it hidden until OnSeatAnswer hears that the seat is held.
    if (rejoinButton) rejoinButton->SetActive(automatic);
    if (automatic) OnRejoinClicked();
}

// ---- rejoin ----------------------------------------------------------------------------------

void LobbyManager::OnRejoinClicked() {
    if (!rejoinOffer_ || !rejoinOffer_->Valid(engine().UnixMillis()) || searching) {
        if (!searching) RejoinRefused();
        return;
    }
    mp::Client* c = client();
    if (!c) return;
    rejoining_ = true;
    rejoinSent_ = false;
    rejoinAttempts_ = 0;
    // Setting the retry time to now lets the RejoinStep call below connect at once; later attempts
    // wait for the pause computed there.
    rejoinStartedAt_ = rejoinRetryAt_ = time().time;
    c->automaticallySyncScene = true;
    if (shopButton) shopButton->SetActive(false);
    RejoinStep();
}

// Runs on each Update while rejoining_ is set, and moves at most from connecting to asking for the
// seat. rejoinOffer_ is used unchecked because rejoining_ implies it: OnRejoinClicked tests the
// offer before setting the flag, RejoinRefused clears the flag before the offer, and the other
// places that forget an offer return early or are not reached while the flag is set.
void LobbyManager::RejoinStep() {
    if (!rejoining_) return;
    mp::Client* c = bound_.Get();
    if (c && c->InRoom()) return;  // back in; the battle's scene follows
    // The link may still be down: the service is tried again while the seat may be held.
    if (time().time - rejoinStartedAt_ > REJOIN_PATIENCE_SECONDS && !rejoinOffer_->Valid(engine().UnixMillis()))
        return RejoinRefused(c && c->IsConnected() ? REJOIN_GONE_TEXT : link_loss::BATTLE_LOST_TEXT);
    if (rejoinSent_) return;
    if (c && c->State() == mp::ClientState::Disconnected && time().time >= rejoinRetryAt_) {
        ++rejoinAttempts_;
        rejoinRetryAt_ = time().time + link_loss::PauseAfterAttempts(rejoinAttempts_, REJOIN_RETRY_SECONDS);
        c->ConnectUsingSettings(LobbyConnectSettings());
        // The first attempt is the way back; from the second on the service is away.
        if (rejoinAttempts_ > 1 && connectionStateText) connectionStateText->text = link_loss::Text(rejoinAttempts_);
    }
    if (!c || c->State() != mp::ClientState::ConnectedToMaster) return;
    // A request the client does not take leaves rejoinSent_ false, so the next Update tries again.
    // Once it is taken, the step waits either for the room or for the join failure signal that
    // leads to RejoinRefused.
    if (!c->RejoinRoom(rejoinOffer_->room, rejoinOffer_->token)) return;
    rejoinSent_ = true;
    engine::Log::Info("asking for the seat in room " + rejoinOffer_->room);
}

// Asks, from Update, whether the seat of a stored offer is still held, connecting first if needed.
// It stays idle without an offer, during a search or a way back, and after a positive answer, so a
// lobby with nothing to go back to does not make a client here.
void LobbyManager::SeatCheckStep() {
    if (!rejoinOffer_ || rejoining_ || searching || seatHeld_) return;
    if (!rejoinOffer_->Valid(engine().UnixMillis())) return ForgetOffer();
    mp::Client* c = client();
    if (!c) return;
    // The question goes with a link that drops; the service is asked again, further apart,
    // while the record lasts (an unreachable service shows no offer but keeps the record).
    if (c->State() == mp::ClientState::Disconnected) {
        seatAsked_ = false;
        if (time().time < seatCheckAt_) return;
        ++seatCheckAttempts_;
        seatCheckAt_ = time().time + link_loss::PauseAfterAttempts(seatCheckAttempts_, REJOIN_RETRY_SECONDS);
        c->ConnectUsingSettings(LobbyConnectSettings());
        return;
    }
    // The flag takes the result of the call: a question that could not be sent is put again on the
    // next Update, and one that was sent is not repeated.
    if (!seatAsked_ && c->State() == mp::ClientState::ConnectedToMaster)
        seatAsked_ = c->AskSeatHeld(rejoinOffer_->room, rejoinOffer_->token);
}

// Accepts only the answer to a question still open for this very room. One that arrives after the
// player has begun a search or the way back is dropped, so it cannot close the connection those
// are using.
void LobbyManager::OnSeatAnswer(const mp::SeatHeld& answer) {
    if (!rejoinOffer_ || rejoining_ || searching || !seatAsked_ || answer.room != rejoinOffer_->room) return;
    seatAsked_ = false;
    if (answer.held) {
        // The connection stays: going back asks for the seat on it.
        return ShowRejoinOffer();
    }
    engine::Log::Info("no seat is held in room " + rejoinOffer_->room + ": nothing to go back to");
    ForgetOffer();
    // The connection was there for the question alone, so it is closed when there is no seat. The
    // next search opens its own.
    if (mp::Client* c = client(); c && c->IsConnected()) c->Disconnect();
}

void LobbyManager::ShowRejoinOffer() {
    if (!rejoinOffer_) return;
    seatHeld_ = true;
    if (rejoinButton) rejoinButton->SetActive(true);
}

// Clears the stored record along with the copy in memory; otherwise the next menu scene would load
// the same offer again.
void LobbyManager::ForgetOffer() {
    rejoinOffer_.reset();
    seatHeld_ = seatAsked_ = false;
    RejoinRecord::Clear(engine());
    if (rejoinButton) rejoinButton->SetActive(false);
}

// Ends the way back and restores the menu. It also serves as plain cleanup for a stale offer, so
// whether an attempt was running is noted before the flags are reset, and only then does the
// player see a message.
void LobbyManager::RejoinRefused(const char* why) {
    const bool asked = rejoining_;
    if (asked && connectionStateText) connectionStateText->text = " ";
    rejoining_ = rejoinSent_ = false;
    ForgetOffer();
    if (shopButton) shopButton->SetActive(true);
    if (asked) Dialogs::Of(engine()).ShowMessage(why);
}

// Delayed calls already queued are not removed. Raising the generations makes the connect, join
// and team steps return as soon as they run, and disposing the subscriptions stops the hub's
// signals.
void LobbyManager::OnDestroy() {
    subs.Dispose();
    StopRoutines();
    ++teamGeneration_;
}

void LobbyManager::Update() {
    if (onlineInfo) {
        // The player is online too: counted by the service once connected, and alone known
        // before (the figures of an ended connection are no longer true).
        mp::Client* c = bound_.Get();
        const bool connected = c && c->IsConnected();
        // While connected the count is at least 1, since this player is there even if the
        // service's figure is still 0.
        std::string line = OnlineText(connected ? std::max(1, c->CountOfPlayers()) : 1, connected ? c->CountOfRooms() : 0);
        if (line != onlineInfo->text) onlineInfo->text = std::move(line);
    }
    AskForBotsWhenWaitedLongEnough();
    SeatCheckStep();
    RejoinStep();
    // Why a battle ended early (its link was lost), once the menu's canvas is up.
    std::string& notice = link_loss::MenuNotice::Of(engine()).text;
    if (!notice.empty()) {
        Dialogs::Of(engine()).ShowMessage(notice);
        notice.clear();
    }
}

// A single room is shown as 0, while 2 or more are shown as they are.
std::string LobbyManager::OnlineText(int players, int rooms) {
    return "Игроков онлайн: " + std::to_string(players) + "\nИгр онлайн: " + std::to_string(rooms == 1 ? 0 : rooms);
}

// ---- the main button -------------------------------------------------------------------------

void LobbyManager::OnMainButtonClicked() {
    AppState& state = AppState::Of(engine());
    if (state.currentUser && state.currentUser->IsBanned()) {
        Dialogs::Of(engine()).ShowMessage(BANNED_TEXT);
        return;
    }
    if (rejoining_) return;
    if (searching) {
        if (shopButton) shopButton->SetActive(true);
        CancelSearch();
    } else {
        // A new battle gives up the old one's seat.
        if (rejoinOffer_) ForgetOffer();
        if (shopButton) shopButton->SetActive(false);
        // A click starts a new wait, so the start time is set here outright. Restarts from
        // RetryIfAlone or TeamStep go straight to StartSearch, which keeps the time already
        // running.
        searchStartedAt = time().time;
        ForgetLinkLoss();
        StartSearch();
    }
}

void LobbyManager::OnExitClicked() {
    // This build shows no advertisement before quitting.
    engine().Quit();
}

void LobbyManager::CloseResult() {
    if (resultWindow) resultWindow->SetActive(false);
}

// Starts the search or starts it over, so it may be called while one is running. Stopping the
// routines has to come before Connect, which returns at once if its routine still counts as
// running.
void LobbyManager::StartSearch() {
    searching = true;
    // Kept across restarts so that the wait for bots adds up. If a search restarts after 20
    // seconds and bots are due after 30, they are asked for 10 seconds later, not 30.
    if (!searchStartedAt) searchStartedAt = time().time;
    TeamRoster::Last(engine()).reset();
    ClearPlayerProperties();
    if (mp::Client* c = client()) c->automaticallySyncScene = true;
    StopRoutines();
    Connect();
    if (startButton) startButton->text = CANCEL_BUTTON_TEXT;
}

void LobbyManager::RefusedForAddress() {
    engine::Log::Info("the room service refused the connection: too many from this address");
    if (rejoining_) return RejoinRefused(ADDRESS_LIMIT_TEXT);
    // Must be cleared before CancelSearch, which does nothing while a level is loading.
    levelLoading = false;
    roomState = RoomState::IDLE;
    if (shopButton) shopButton->SetActive(true);
    CancelSearch();
    Dialogs::Of(engine()).ShowMessage(ADDRESS_LIMIT_TEXT);
}

void LobbyManager::ForgetLinkLoss() {
    connectAttempts_ = 0;
    linkLost_ = false;
    nextConnectAt_ = 0;
}

// Closes the connection and returns the menu to its resting state. Once a level is loading it is
// too late to cancel, and the call is ignored.
void LobbyManager::CancelSearch() {
    if (levelLoading) return;
    connectedToMaster = false;
    if (mp::Client* c = client()) c->Disconnect();
    StopRoutines();
    ++teamGeneration_;
    // Has to come before ShowSearchState: searching is still true at that point, and a linkLost_
    // left set would put the lost link's text back on the screen.
    ForgetLinkLoss();
    ShowSearchState(0);
    if (startButton) startButton->text = SEARCH_BUTTON_TEXT;
    searching = false;
    searchStartedAt.reset();
    botsAskedFor_.clear();
}

// Queued steps compare their own number with the counter. If a step of generation 3 is waiting and
// the counter goes to 4, that step returns without acting, and a routine started next runs as 5.
// The running flags are lowered as well, so a new routine can begin at once.
void LobbyManager::StopRoutines() {
    ++connectGeneration_;
    ++joinGeneration_;
    connectRunning_ = joinRunning_ = false;
}

// ---- connect routine -------------------------------------------------------------------------

// The room service the lobby meets players on, as the game linked it.
mp::ConnectSettings LobbyManager::LobbyConnectSettings() {
    // Works on a copy, so the region and ping interval set here do not change the link's own
    // settings.
    mp::ConnectSettings settings = LobbyLink::Of(engine()).settings;
    settings.fixedRegion = LOBBY_REGION;
    settings.pingIntervalMs = LOBBY_PING_INTERVAL_MS;
    return settings;
}

void LobbyManager::Connect() {
    if (connectRunning_) return;
    engine::Log::Debug(" ConnectAndJoinRoom()");
    // Repeats the clearing done in StartSearch, because the client may have been made only after
    // that one, when there was nothing yet to clear.
    ClearPlayerProperties();
    connectRunning_ = true;
    ConnectStep(++connectGeneration_, 1);
}

// Repeats every CONNECT_RETRY_SECONDS until the client is ready, then hands over to the join
// routine. There is no limit on attempts; it ends through a cancelled search, a missing client or
// a newer generation.
void LobbyManager::ConnectStep(uint64_t generation, int attempt) {
    if (generation != connectGeneration_) return;
    auto end = [this] { connectRunning_ = false; };
    if (!searching) return end();
    mp::Client* c = client();
    if (!c) return end();
    if (IsReadyToMatch()) {
        const bool wasLost = linkLost_;
        connectAttempts_ = 0;
        linkLost_ = false;
        if (wasLost) ShowSearchState(0);
        roomState = RoomState::IDLE;
        const mp::Room* room = c->CurrentRoom();
        const mp::Player* me = c->LocalPlayer();
        // A restarted search leaves a room where this player sits alone and has not reported
        // ready, so that another can be looked for. One-player rooms are exempt, as being alone is
        // their normal state, and so is a room whose battle is already loading.
        if (room && room->PlayerCount() < 2 && PlayersPerRoom() > 1 && !(me && PlayerProps::IsReady(*me)) &&
            !levelLoading) {
            engine::Log::Debug("LEAVE ROOM");
            LeaveRoom();
            ClearPlayerProperties();
        }
        ClearPlayerProperties();
        end();
        // Any join routine still pending is retired and its flag lowered first; otherwise
        // StartJoinRoutine would take it as running and return.
        ++joinGeneration_;
        joinRunning_ = false;
        StartJoinRoutine();
        return;
    }
    // Only a client with no connection starts one; a connection on its way (or a room being
    // left) is waited for. The search goes on until the service answers or the player cancels;
    // the attempts come further apart the longer the service is away, and the player sees them.
    if (c->State() == mp::ClientState::Disconnected && time().time >= nextConnectAt_) {
        ++connectAttempts_;
        // A first attempt is ordinary connecting. From the second on the link counts as lost,
        // which makes ShowSearchState show the text for the attempt number.
        if (connectAttempts_ > 1) linkLost_ = true;
        c->ConnectUsingSettings(LobbyConnectSettings());
        if (linkLost_) ShowSearchState(0);
    }
    engine::Handle<LobbyManager> self(this);
    engine::DelayedCalls::DelayedCall(gameObject(), CONNECT_RETRY_SECONDS, [self, generation, attempt] {
        if (LobbyManager* l = self.Get()) l->ConnectStep(generation, attempt + 1);
    });
}

// ---- join routine ----------------------------------------------------------------------------

void LobbyManager::StartJoinRoutine() {
    if (joinRunning_) return;
    joinRunning_ = true;
    JoinStep(++joinGeneration_, 1);
}

// One step of the search for a room. roomState goes from IDLE to JOIN_ATTEMPT; a failure signal
// sets JOIN_FAILED, which leads to CREATING_ATTEMPT and a room of our own. If the creation fails
// as well, the same signal sets JOIN_FAILED and the next step schedules another.
void LobbyManager::JoinStep(uint64_t generation, int step) {
    if (generation != joinGeneration_) return;
    auto end = [this] { joinRunning_ = false; };
    if (!searching) return end();
    mp::Client* c = client();
    // A room being left no longer counts: the connect routine waits for the way out.
    const bool seated = c && c->InRoom() && c->State() == mp::ClientState::Joined;
    if (seated && c->CurrentRoom()->PlayerCount() < 3 && !botOfRoom_) {
        const int n = c->CurrentRoom()->PlayerCount();
        // The wait grows with the cube of the players present: one player waits 3 to 5 seconds,
        // two wait 10 to 12. The join routine ends here and RetryIfAlone decides what follows.
        const float delay = static_cast<float>(RandomInt(engine(), 2, 4) + n * n * n);
        lastRetryDelay = delay;
        engine::Handle<LobbyManager> self(this);
        engine::DelayedCalls::DelayedCall(gameObject(), delay, [self] {
            if (LobbyManager* l = self.Get()) l->RetryIfAlone();
        });
        return end();
    }
    // A room operation on its way (a join or a creation) is waited for: the connect routine
    // would leave the room it arrives in, the one its bots may have been called to.
    const bool joining = c && c->State() == mp::ClientState::Joining;
    // From here on c is not null: either IsReadyToMatch has checked it or joining has.
    if (!IsReadyToMatch() && !joining) {
        end();
        Connect();
        return;
    }
    if (joining) {
        // The next step looks again.
    } else if (botOfRoom_) {
        // A bot has a single ticket for a single room. It is cleared on use, and if the join
        // fails, or no ticket is there to begin with, the bot cancels its search and marks itself
        // retired instead of looking for other rooms.
        if (roomState == RoomState::IDLE && !botTicket_.empty()) {
            roomState = RoomState::JOIN_ATTEMPT;
            c->JoinAsBot(botTicket_);
            botTicket_.clear();
        } else if (roomState == RoomState::JOIN_FAILED || (roomState == RoomState::IDLE && botTicket_.empty())) {
            engine::Log::Info("bot " + c->NickName() + " could not take its place");
            CancelSearch();
            retired_ = true;
            return end();
        }
    } else if (roomState == RoomState::IDLE && !c->InRoom()) {
        roomState = RoomState::JOIN_ATTEMPT;
        c->JoinRandomRoom(protocol::Table{{MAP_PROP_KEY, protocol::Value(MatchBracket())}}, 0);
    } else if (roomState == RoomState::JOIN_FAILED) {
        roomState = RoomState::CREATING_ATTEMPT;
        engine::Handle<LobbyManager> self(this);
        // The random pause of 0 to 2 whole seconds spreads out creations by lobbies whose joins
        // failed together. searching is tested again afterwards, as the player may have cancelled
        // meanwhile.
        engine::DelayedCalls::DelayedCall(gameObject(), static_cast<float>(RandomInt(engine(), 0, 2)), [self] {
            if (LobbyManager* l = self.Get(); l && l->searching) l->CreateRoom();
        });
    }
    // The last step schedules no successor; it only lowers the running flag one interval later.
    // The generation test keeps it from lowering the flag of a routine started since.
    if (step >= JOIN_STEPS) {
        engine::Handle<LobbyManager> self(this);
        engine::DelayedCalls::DelayedCall(gameObject(), JOIN_STEP_SECONDS, [self, generation] {
            if (LobbyManager* l = self.Get(); l && generation == l->joinGeneration_) l->joinRunning_ = false;
        });
        return;
    }
    engine::Handle<LobbyManager> self(this);
    engine::DelayedCalls::DelayedCall(gameObject(), JOIN_STEP_SECONDS, [self, generation, step] {
        if (LobbyManager* l = self.Get()) l->JoinStep(generation, step + 1);
    });
}

// The way in for a bot. botOfRoom_ has to be set before StartSearch, because the steps it sets off
// choose the ticket over the ordinary search by that flag.
void LobbyManager::JoinWithTicket(const std::string& ticket) {
    botOfRoom_ = true;
    botTicket_ = ticket;
    searchStartedAt = time().time;
    StartSearch();
}

// Despite the name it also acts with two players: the search starts over in both cases.
// ConnectStep then leaves the room if this player is alone, while a room of two is kept.
void LobbyManager::RetryIfAlone() {
    // A bot stays in the room it was called to.
    if (botOfRoom_) return;
    mp::Client* c = client();
    if (!IsReadyToMatch() || !c->InRoom() || c->CurrentRoom()->PlayerCount() > 2) return;
    // Bots are on their way to this room: it is about to fill.
    if (!botsAskedFor_.empty() && botsAskedFor_ == c->CurrentRoom()->name) return;
    StartSearch();
}

void LobbyManager::CreateRoom() {
    mp::Client* c = client();
    if (!c) return;
    mp::RoomOptions options;
    // The limit is stored in one byte, so the configured size is held between 1 and 255 before the
    // cast.
    options.maxPlayers = static_cast<uint8_t>(std::clamp(PlayersPerRoom(), 1, 255));
    // The key and value have to match what JoinStep filters on, or other searching players would
    // not be matched to this room.
    options.customRoomProperties.Set(MAP_PROP_KEY, protocol::Value(MatchBracket()));
    options.customRoomPropertiesForLobby = {MAP_PROP_KEY};
    c->JoinOrCreateRoom("room-" + std::to_string(RandomInt(engine(), 0, 999)), options);
}

void LobbyManager::LeaveRoom() {
    if (mp::Client* c = client()) c->LeaveRoom();
}

// ---- the room --------------------------------------------------------------------------------

void LobbyManager::OnCreatedRoom() {
    if (!searching || PlayersPerRoom() != 1) return;
    DefineTeams([this] { StartBattle(); });
}

// Only the master client acts, so a newcomer is judged and the teams are started once for the
// room.
void LobbyManager::OnPlayerEntered(const mp::Player& player) {
    mp::Client* c = client();
    if (!c || !c->InRoom() || !c->IsMasterClient()) return;
    engine::Log::Debug("OnPlayerEnteredRoom " + player.nickName);
    int sameName = 0;
    // The count includes the newcomer, so 1 is normal and 2 means the name was already present. In
    // that case the newcomer is put out and the earlier player stays.
    for (const mp::Player* p : c->PlayerList()) sameName += p->nickName == player.nickName;
    if (sameName > 1) {
        // The same account cannot be in a room twice.
        if (const mp::Player* newcomer = c->GetPlayer(player.actorNumber)) c->CloseConnection(*newcomer);
        return;
    }
    if (searching && c->CurrentRoom()->PlayerCount() >= PlayersPerRoom()) DefineTeams([this] { StartBattle(); });
}

void LobbyManager::OnRoomEvent(const mp::EventData& event) {
    mp::Client* c = client();
    // Other event codes are ignored, as is a message whose sender is no longer in the room or
    // whose payload is not text.
    if (!c || !c->InRoom() || event.code != NetworkHub::CHAT_MESSAGE_EVENT_CODE) return;
    const mp::Player* sender = c->GetPlayer(event.sender);
    const std::string* text = event.payload.As<std::string>();
    if (!sender || !text || text->empty()) return;
    if (chatMsg* box = ChatBox::Of(engine()).MSGbox.Get()) box->AddMessage(sender->nickName, *text);
}

// Sorts by name and alternates red and blue, so five players give three red and two blue, within
// the difference StartBattle accepts. The same players in the same list order get the same teams
// again, which lets TeamStep repeat the call and send only what differs.
void LobbyManager::AssignTeams() {
    mp::Client* c = client();
    if (!c || !c->InRoom()) return;
    std::vector<const mp::Player*> players = c->PlayerList();
    std::stable_sort(players.begin(), players.end(),
                     [](const mp::Player* a, const mp::Player* b) { return a->nickName < b->nickName; });
    for (size_t i = 0; i < players.size(); ++i) {
        const auto team = static_cast<uint8_t>(i % 2 == 0 ? Team::red : Team::blue);
        if (players[i]->GetTeam() != team) c->SetTeamOf(players[i]->actorNumber, team);
    }
}

bool LobbyManager::AllPlayersReady(const mp::Client& c) {
    const std::vector<const mp::Player*> players = c.PlayerList();
    // Without this an empty list would pass the loop and count as ready.
    if (players.empty()) return false;
    // A room meant for one player needs nobody to be ready (see the header).
    const bool readyNeeded = PlayersPerRoom() > 1;
    for (const mp::Player* p : players) {
        if (p->GetTeam() == 0) return false;
        if (readyNeeded && !PlayerProps::IsReady(*p)) return false;
    }
    return true;
}

// Raising the generation retires an earlier countdown, so if another player enters while teams are
// being settled, only the newest countdown can start the battle.
void LobbyManager::DefineTeamsThen(std::function<void()> then) {
    AssignTeams();
    TeamStep(++teamGeneration_, 1, std::move(then));
}

// Waits until each player has a team and, in larger rooms, has reported ready, then calls then()
// and schedules nothing more. Teams are assigned again at steps 4, 8 and so on, which covers
// changes in the room. At TEAM_STEPS the room is given up and the search starts over.
void LobbyManager::TeamStep(uint64_t generation, int step, std::function<void()> then) {
    if (generation != teamGeneration_) return;
    mp::Client* c = client();
    if (c && c->InRoom() && AllPlayersReady(*c)) {
        then();
        return;
    }
    if (step % 4 == 0) AssignTeams();
    if (step >= TEAM_STEPS) {
        LeaveRoom();
        StartSearch();
        return;
    }
    engine::Handle<LobbyManager> self(this);
    engine::DelayedCalls::DelayedCall(gameObject(), TEAM_STEP_SECONDS, [self, generation, step, then] {
        if (LobbyManager* l = self.Get()) l->TeamStep(generation, step + 1, then);
    });
}

// Each client's half of the handshake: a property update that completes the teams rebuilds the
// roster and reports this player ready, which is what the master's TeamStep waits for.
void LobbyManager::CheckTeamsReady() {
    mp::Client* c = client();
    if (!c || !c->InRoom()) return;
    for (const mp::Player* p : c->PlayerList())
        if (p->GetTeam() == 0) return;
    TeamRoster::Last(engine()) = TeamRoster::FromRoom(c);
    if (PlayersPerRoom() >= 2) {
        const mp::Player* me = c->LocalPlayer();
        // Sent only if not yet set. Setting it is itself a property change, and repeating it on
        // each update would keep the updates going.
        if (!me || !PlayerProps::IsReady(*me))
            c->SetLocalPlayerProperties(protocol::Table{{NetworkHub::READY_PROPERTY, protocol::Value(true)}});
    }
}

void LobbyManager::StartBattle() {
    mp::Client* c = client();
    // The room or the master role may have been lost while the teams were settling; the search
    // then starts over.
    if (!c || !c->InRoom() || !c->IsMasterClient()) {
        StartSearch();
        return;
    }
    AppState& state = AppState::Of(engine());
    const std::vector<std::string> maps = state.RemoteConfig ? state.RemoteConfig->maps : std::vector<std::string>{};
    // The index is drawn only if the list has entries. An empty list leaves the name empty, which
    // the next test treats like a map the engine does not have.
    const std::string map = maps.empty() ? std::string() : maps[RandomInt(engine(), 0, static_cast<int>(maps.size()) - 1)];
    if (map.empty() || !engine().HasScene(map)) {
        Dialogs::Of(engine()).ShowMessage("Карта '" + map + "' отсутствует, обратитесь к разработчику");
        c->SetRoomFlags(false, false);
        LeaveRoom();
        return;
    }
    int red = 0, blue = 0;
    for (const mp::Player* p : c->PlayerList()) {
        red += p->GetTeam() == static_cast<uint8_t>(Team::red);
        blue += p->GetTeam() == static_cast<uint8_t>(Team::blue);
    }
    c->SetRoomFlags(false, false);
    // Players may have left since the teams were assigned. Three against two goes on; three
    // against one differs by 2, so the room is left and the search starts over.
    if (std::abs(red - blue) > 1) {
        LeaveRoom();
        StartSearch();
        return;
    }
    // Set before the load begins, as it blocks a cancel, a request for bots and ConnectStep's
    // leaving of the room while the scene changes.
    levelLoading = true;
    c->LoadLevel(map);
}

// ---- what the menu shows ---------------------------------------------------------------------

void LobbyManager::ShowBattleResult() {
    const std::shared_ptr<TeamRoster> roster = TeamRoster::Last(engine());
    if (!roster) return;
    const BattleOutcome outcome = roster->Outcome();
    if (resultWindow) {
        resultWindow->SetActive(true);
        // A draw is neither side's colour.
        if (auto* image = resultWindow->GetComponent<engine::Image>())
            image->color = outcome == BattleOutcome::Won    ? TeamRoster::blueColor
                           : outcome == BattleOutcome::Lost ? TeamRoster::redColor
                                                            : DRAW_COLOR;
    }
    if (winLoseText)
        winLoseText->text = outcome == BattleOutcome::Won ? VICTORY_TEXT : outcome == BattleOutcome::Lost ? DEFEAT_TEXT : DRAW_TEXT;
    if (scoreText) scoreText->text = std::to_string(roster->myTeamScore) + " : " + std::to_string(roster->otherTeamScore);
    const RosterEntry* me = roster->Me();
    if (rewardText) rewardText->text = std::to_string(me ? FlooredReward(me->reward) : 0);
    const Config* config = AppState::Of(engine()).RemoteConfig.get();
    if (rewardCupsText)
        rewardCupsText->text =
            std::to_string(config ? TeamRoster::CupsFor(outcome, config->winCupsCount, config->loseCupsCount) : 0);

    ResultArray* table = resultArray.Get();
    if (!table) return;
    // These three columns are read without a bounds check in fill, so the shortest one sets the
    // number of rows. Kills and Damage may be shorter or absent, and go through cell() instead.
    const size_t rows = std::min({table->NameUser.size(), table->Silver.size(), table->type.size()});
    // The upper half is for the player's own team. Ten rows give 0 to 4 to mine and 5 to 9 to the
    // others; with eleven, the others get the extra row. Players beyond their half are not listed.
    const size_t half = rows / 2;
    const std::vector<RosterEntry> mine = roster->MyTeam(), others = roster->OtherTeam();
    auto cell = [](const std::vector<engine::Handle<engine::Text>>& column, size_t row) {
        return row < column.size() ? column[row].Get() : nullptr;
    };
    auto fill = [&](size_t row, const RosterEntry* entry, bool myTeam) {
        engine::Text* name = table->NameUser[row].Get();
        engine::Text* silver = table->Silver[row].Get();
        engine::Text* type = table->type[row].Get();
        // A row without a player takes no room: upright, the other team's rows follow mine.
        if (name && name->transform().parent()) name->transform().parent()->gameObject().SetActive(entry != nullptr);
        if (name) name->text = entry ? entry->name + (entry->bot ? BOT_MARK : "") : " ";
        if (silver) silver->text = entry ? std::to_string(FlooredReward(entry->reward)) : " ";
        if (engine::Text* kills = cell(table->Kills, row)) kills->text = entry ? std::to_string(entry->kills) : " ";
        if (engine::Text* damage = cell(table->Damage, row)) damage->text = entry ? std::to_string(entry->damage) : " ";
        if (type) {
            type->text = entry ? TeamRoster::TankTypeLabel(entry->tankType) : " ";
            type->color = myTeam ? TeamRoster::blueColor : TeamRoster::redColor;
        }
    };
    for (size_t i = 0; i < half; ++i) fill(i, i < mine.size() ? &mine[i] : nullptr, true);
    for (size_t i = 0; half + i < rows; ++i) fill(half + i, i < others.size() ? &others[i] : nullptr, false);
}

// Expects ascending thresholds starting at 0. With {0, 100, 300}, 50 cups find 100 at index 1, so
// the rank is 0 and the target 100. Exactly 100 cups give the same, and 101 give rank 1 with
// target 300. Above the last threshold, 500 cups give rank 2 and keep 300 as the target. Zero cups
// match the 0 entry, which is no goal, so the next one, 100, is shown.
LobbyManager::RankAndTarget LobbyManager::RankFor(int cups, const std::vector<int>& thresholds) {
    RankAndTarget out;
    if (thresholds.empty()) return out;
    auto t = std::find_if(thresholds.begin(), thresholds.end(), [cups](int v) { return v >= cups; });
    if (t != thresholds.end() && *t != 0) {
        out.rank = static_cast<int>(t - thresholds.begin()) - 1;
        out.target = *t;
    } else if (cups != 0) {
        out.rank = static_cast<int>(thresholds.size()) - 1;
        out.target = thresholds.back();
    } else {
        out.rank = 0;
        out.target = thresholds.size() > 1 ? thresholds[1] : thresholds[0];
    }
    return out;
}

void LobbyManager::ShowCups(int cups) {
    AppState& state = AppState::Of(engine());
    const std::vector<int> ranks =
        state.RemoteConfig && state.RemoteConfig->ranks ? *state.RemoteConfig->ranks : std::vector<int>{};
    const RankAndTarget r = RankFor(cups, ranks);
    if (cupsText) cupsText->text = std::to_string(cups) + "/" + std::to_string(r.target);
    if (rank) rank->sprite = RANK_SPRITE + std::to_string(r.rank);
    if (state.currentUser) state.currentUser->RankNumber = r.rank;
    PublishRank(r.rank);
}

void LobbyManager::PublishRank(int rankNumber) {
    // Remembered even without a client: ShowCups can run before the first search has made one, and
    // ClearPlayerProperties publishes the number again later.
    rankNumber_ = rankNumber;
    // The overhead badge of the player's tank reads it from the room's player list.
    mp::Client* c = bound_.Get();
    if (!c) return;
    const protocol::Value* current = c->LocalPlayerProperties().Find(mp::RANK_PROPERTY_KEY);
    const int32_t* known = current ? current->As<int32_t>() : nullptr;
    // The rank is published again at each clearing, so it is sent only when the stored value is
    // missing or different.
    if (!known || *known != rankNumber)
        c->SetLocalPlayerProperties(protocol::Table{{mp::RANK_PROPERTY_KEY, protocol::Value(static_cast<int32_t>(rankNumber))}});
}

void LobbyManager::OnLinkDropped(mp::DisconnectCause cause) {
    // Comes before the early returns because a dropped link ends readiness whatever its cause.
    // Otherwise IsReadyToMatch could go by a flag from the old connection.
    connectedToMaster = false;
    if (cause == mp::DisconnectCause::AddressLimit && (searching || rejoining_)) return RefusedForAddress();
    // The lobby's own goodbye (a cancel, leaving for the next room's node) is no loss; a bot
    // whose room is gone has nothing to look for.
    if (!searching || botOfRoom_ || rejoining_ || cause == mp::DisconnectCause::DisconnectByClientLogic) return;
    engine::Log::Info(std::string("the room service's link ended (") + mp::DisconnectCauseName(cause) +
                      "): the search connects again");
    linkLost_ = true;
    levelLoading = false;
    roomState = RoomState::IDLE;
    // Holds back ConnectStep's next attempt. Connect below may start the routine at once, but it
    // only polls until this time has passed.
    nextConnectAt_ = time().time + link_loss::RetryDelaySeconds(connectAttempts_ + 1);
    // The room sat in is gone with the link: the search starts over once the service answers.
    StopRoutines();
    // A team countdown belongs to the lost room; left running, it could leave a room or restart
    // the search in the middle of reconnecting.
    ++teamGeneration_;
    Connect();
    ShowSearchState(0);
}

// n is the number of players in the room. In a room for four, 1 shows the searching text, 2 shows
// "2/4" and 4 the loading text. 1 is tested before the full room, so a one-player room shows the
// searching text. A lost link comes before all of these, and the chat opens from two players on.
void LobbyManager::ShowSearchState(int n) {
    if (!searching) n = 0;
    const int perRoom = PlayersPerRoom();
    std::string text;
    mp::Client* c = bound_.Get();
    if (searching && linkLost_ && !(c && c->IsConnectedAndReady()))
        text = link_loss::Text(connectAttempts_);
    else if (n == 0)
        text = " ";
    else if (n == 1)
        text = SEARCHING_TEXT;
    else if (n == perRoom)
        text = LOADING_TEXT;
    else
        text = "Ожидание игроков " + std::to_string(n) + "/" + std::to_string(perRoom);
    if (connectionStateText) connectionStateText->text = text;
    if (chat) chat->SetActive(n > 1);
}

void LobbyManager::ClearPlayerProperties() {
    mp::Client* c = bound_.Get();
    if (!c) return;
    c->SetLocalPlayerProperties(protocol::Table{{NetworkHub::READY_PROPERTY, protocol::Value()},
                                                {NetworkHub::REWARD_PROPERTY, protocol::Value()}});
    // Inside a room the team is reset through the call AssignTeams also uses; outside one it is
    // written as the player's own property. Either way 0 stands for no team, which AllPlayersReady
    // and CheckTeamsReady test for.
    if (c->InRoom())
        c->SetTeamOf(c->LocalActor(), 0);
    else
        c->SetLocalPlayerProperties(protocol::Table{{mp::TEAM_PROPERTY_KEY, protocol::Value(uint8_t{0})}});
    PublishRank(rankNumber_);
}

// ---- bots ------------------------------------------------------------------------------------

void LobbyManager::AskForBotsWhenWaitedLongEnough() {
    if (botOfRoom_ || !searching || levelLoading || !searchStartedAt) return;
    const int after = BotsAfterSeconds();
    if (after <= 0 || time().time - *searchStartedAt < after) return;
    mp::Client* c = bound_.Get();
    if (!c || !c->InRoom() || !c->IsMasterClient() || c->IsOffline()) return;
    const mp::Room& room = *c->CurrentRoom();
    const int missing = PlayersPerRoom() - room.PlayerCount();
    // The request covers the empty seats: a room for six holding two asks for four. The room's
    // name then marks it as served, so later updates do not ask again.
    if (missing <= 0 || botsAskedFor_ == room.name) return;
    const protocol::Value* bracket = room.customProperties.Find(MAP_PROP_KEY);
    const std::string* level = bracket ? bracket->As<std::string>() : nullptr;
    const std::string wanted = level ? *level : DEFAULT_LEVEL;
    // The bots' tanks come from the room's bracket: the tank levels the balancing puts in it.
    const Config* config = AppState::Of(engine()).RemoteConfig.get();
    std::vector<int32_t> levels = config && config->tank_balancing ? LevelsOf(wanted, *config->tank_balancing) : std::vector<int32_t>{};
    // The name is stored only if the request went out; otherwise the next Update tries again.
    // RetryIfAlone reads it too and stays in the room while the bots are on their way.
    if (c->RequestBots(static_cast<uint8_t>(std::min(missing, 255)), wanted, std::move(levels))) {
        engine::Log::Info("asked for " + std::to_string(missing) + " bots for room " + room.name);
        botsAskedFor_ = room.name;
    }
}

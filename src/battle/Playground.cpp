#include "battle/Playground.h"

#include <algorithm>
#include <cmath>

#include "account/AppState.h"
#include "battle/CapController.h"
#include "battle/ChatBox.h"
#include "battle/ReplayControls.h"
#include "battle/SpectatorView.h"
#include "battle/TeamRoster.h"
#include "battle/chatMsg.h"
#include "battle/killBarController.h"
#include "net/NetworkHub.h"
#include "net/RejoinRecord.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/DelayedCalls.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/Operations.h"
#include "platform/engine/ui/Text.h"
#include "platform/multiplayer/Client.h"
#include "platform/multiplayer/NetworkView.h"
#include "platform/multiplayer/OfflineClient.h"
#include "platform/multiplayer/Player.h"
#include "platform/multiplayer/ReplayClient.h"
#include "platform/rx/Rx.h"
#include "tank/Joysticks.h"
#include "tank/TankController.h"
#include "tank/TouchStick.h"
#include "ui/Dialogs.h"
#include "ui/MenuStreams.h"
#include "ui/PanelStack.h"
#include "tank/cameras/CameraController.h"

TANKS_COMPONENT(Playground) {
    fields.Add("tankPrefab", &Playground::tankPrefab);
    fields.Add("camera", &Playground::camera);
    fields.Add("desktopUI", &Playground::desktopUI);
    fields.Add("androidUI", &Playground::androidUI);
    fields.Add("scoreText", &Playground::scoreText);
    fields.Add("timerText", &Playground::timerText);
    fields.Add("teammatesAliveText", &Playground::teammatesAliveText);
    fields.Add("enemyAliveText", &Playground::enemyAliveText);
    fields.Add("roundResult", &Playground::roundResult);
    fields.Add("settingPanel", &Playground::settingPanel);
    fields.Add("roundResultScore", &Playground::roundResultScore);
    fields.Add("bonusEffect", &Playground::bonusEffect);
    fields.Add("capController", &Playground::capController);
    fields.Add("pingIcon", &Playground::pingIcon);
    fields.Add("killBar", &Playground::killBar);
    fields.Add("ChatUI", &Playground::ChatUI);
    fields.Add("ChatButton", &Playground::ChatButton);
    fields.Add("medicalBonusMiniDeltaHealth", &Playground::medicalBonusMiniDeltaHealth);
    fields.Add("medicalBonusBigDeltaHealth", &Playground::medicalBonusBigDeltaHealth);
    fields.Add("shieldTime", &Playground::shieldTime);
    fields.Add("spawnMyTank", &Playground::spawnMyTank);
}

TANKS_OPERATIONS(Playground) {
    ops.Add("LeaveBattle", &Playground::LeaveBattle);
    ops.Add("OnExitClicked", &Playground::OnExitClicked);
    ops.Add("AskToLeave", &Playground::AskToLeave);
}

int64_t Playground::TIME_LEFT_MS() const {
    const auto& config = AppState::Of(engine()).RemoteConfig;
    // The configuration is loaded before any battle and stays for the run, so every round of
    // a run has the same length; without one (a drill started directly) the default.
    return config ? config->battleDuration : DEFAULT_TIME_LEFT_MS;
}

float Playground::RewardRate() const {
    const auto& config = AppState::Of(engine()).RemoteConfig;
    return config ? static_cast<float>(config->reward_rate) : DEFAULT_REWARD_RATE;
}

int Playground::Rounds() const {
    const auto& config = AppState::Of(engine()).RemoteConfig;
    return config ? config->rounds : DEFAULT_ROUNDS;
}

// ---- the client ------------------------------------------------------------------------------

mp::Client* Playground::client() const {
    if (client_) return client_.Get();
    return mp::Client::Of(engine());
}

bool Playground::InRoom() const {
    mp::Client* c = client();
    return c && c->InRoom();
}

bool Playground::IsMaster() const {
    mp::Client* c = client();
    return c && c->InRoom() && c->IsMasterClient();
}

void Playground::Listen(bool on) {
    mp::Client* c = client_.Get();
    if (!c || on == listening_) return;
    if (on)
        c->AddCallbackTarget(this);
    else
        c->RemoveCallbackTarget(this);
    // A dropped link leaves the battle on screen (FreezeTanks) rather than an empty map.
    c->keepObjectsOnDrop = on;
    listening_ = on;
}

// ---- lifecycle -------------------------------------------------------------------------------

void Playground::Awake() {
    timeLeft = TIME_LEFT_MS();
    lastTimeSync = engine().UnixMillis();
    client_ = client();
    JoinOfflineRoom();
}

// The offline battle is a room of one whose master is this player. Whatever came before (the
// login screen leaves the service, a finished battle leaves its room), the battle starts in
// that room again, so its rounds are timed, scored and ended.
void Playground::JoinOfflineRoom() {
    auto* offline = dynamic_cast<mp::OfflineClient*>(client_.Get());
    if (!offline || offline->InRoom()) return;
    const std::shared_ptr<User>& user = AppState::Of(engine()).currentUser;
    std::string nick = user ? user->name : offline->NickName();
    if (nick.empty()) nick = OFFLINE_NICK_NAME;
    offline->StartOfflineRoom(nick);
}

void Playground::OnEnable() { Listen(true); }
void Playground::OnDisable() { Listen(false); }

void Playground::OnDestroy() {
    subs.Dispose();
    Listen(false);
    // The menus after the battle need the pointer.
    engine().cursorVisible = true;
}

void Playground::Start() {
    FindInterface();
    const bool android = engine().PlatformName() == "Android";
    if (androidUI) androidUI->SetActive(android);
    if (desktopUI) desktopUI->SetActive(!android);
    const std::shared_ptr<User>& user = AppState::Of(engine()).currentUser;
    const bool chatOn = user && user->ChatOn();
    if (ChatUI) ChatUI->SetActive(chatOn);
    if (ChatButton) ChatButton->SetActive(chatOn);
    NetworkHub::RegisterCustomTypes();
    // The control scheme is chosen in the menu, not in the middle of a battle.
    if (settingPanel)
        for (const char* path : {"ControlScheme", "Panel/ControlScheme"})
            if (engine::GameObject* scheme = settingPanel->Find(path)) scheme->SetActive(false);

    engine::Handle<Playground> self(this);
    // The pointer shows while the menu is open or there is no tank of mine to aim; the touch
    // build aims with the sticks, so there the pointer (the mouse standing in for a finger on
    // the desktop) always shows.
    MenuStreams& menu = MenuStreams::Of(engine());
    // A panel or dialog over the battle (the settings, "Покинуть бой?") needs it too.
    auto menuOrPanel = rx::CombineLatest(menu.menuVisibleSubject.AsObservable(),
                                         PanelStack::Of(engine()).AnyOpenSubject().AsObservable(),
                                         [](bool menuVisible, bool panelOpen) { return menuVisible || panelOpen; });
    subs.Add(rx::CombineLatest(myTankAliveSubject.AsObservable(), menuOrPanel,
                               [android](bool alive, bool overlaid) { return android || overlaid || !alive; })
                 .Subscribe([self](const bool& visible) {
                     if (Playground* p = self.Get()) p->engine().cursorVisible = visible;
                 }));
    // While both sticks are in, the transparency setting applies to them (registering the
    // sticks announces it again, so a level published before they came still reaches them).
    subs.Add(rx::CombineLatest(Joysticks::Of(engine()).JoysticksEnableSubject().AsObservable(),
                               menu.transparentSubject.AsObservable(),
                               [](bool enabled, float level) { return enabled ? level : -1.0f; })
                 .Subscribe([self](const float& level) {
                     Playground* p = self.Get();
                     if (p && level >= 0) p->ApplyStickTransparency(level);
                 }));
    // An offline client has no link to lose: the statistics stay as they are.
    mp::Client* c = client();
    if (c && !c->IsOffline()) {
        subs.Add(NetworkHub::PingTicks(engine()).Sample(PING_SAMPLE_SECONDS).Subscribe([self](const int64_t&) {
            Playground* p = self.Get();
            if (p && p->pingIcon)
                p->pingIcon->SetActive(NetworkHub::Ping(p->engine()).averagePing1sec > NetworkHub::MaxPing(p->engine()));
        }));
    }

    // A reloaded round keeps the battle's roster, so rewards add up over the rounds.
    std::shared_ptr<TeamRoster>& last = TeamRoster::Last(engine());
    const bool newBattle = !last || last->accepted;
    if (newBattle) last = TeamRoster::FromRoom(c);
    roster = last;
    // The room of one outlives the drills played in it: a new battle starts from 0 : 0.
    if (newBattle && c && c->IsOffline() && IsMaster()) {
        WriteScores(0, 0);
        c->SetRoomProperties({{ROUNDS_PLAYED_KEY, protocol::Value(int32_t{0})}});
    }

    // A spectator has no tank: it watches the others'. A seat taken over in the running round
    // has its tank already (it arrives with the room's objects).
    if (c && c->IsSpectator()) {
        if (!gameObject().GetComponent<SpectatorView>()) gameObject().AddComponent<SpectatorView>();
        // A recorded battle played back: its viewer pauses it and sets its speed too.
        if (dynamic_cast<mp::ReplayClient*>(c) && !gameObject().GetComponent<ReplayControls>())
            gameObject().AddComponent<ReplayControls>();
    } else if (spawnMyTank && !(c && c->IsResumedSeat())) {
        engine::DelayedCalls::DelayedCall(gameObject(), SPAWN_DELAY, [self] {
            if (Playground* p = self.Get()) p->SpawnMyTank();
        });
    }
    if (IsMaster()) CheckEmptyTeam();
    for (auto* text : {TextOf(teammatesAliveText), TextOf(enemyAliveText)})
        if (text) text->text = " ";
    RefreshScore();
}

void Playground::ApplyStickTransparency(float level) {
    // Only while the left stick is still there (the canvas may be gone before the controller).
    if (!Joysticks::Of(engine()).LeftJoystick().stick) return;
    const float alpha = 1.0f - level / 100.0f;
    for (TouchStick* stick : scene().FindObjectsOfType<TouchStick>()) stick->SetAlpha(alpha);
}

// ---- tanks -----------------------------------------------------------------------------------

TankController* Playground::FindTank(const std::string& nick) const {
    for (auto& handle : tanks) {
        if (TankController* t = handle.Get(); t && t->nickName == nick) return t;
    }
    return nullptr;
}

Team Playground::TeamOfPlayer(const std::string& nick) const {
    // The engine's latest roster: a tank asks before this round's controller has started.
    const std::shared_ptr<TeamRoster>& last = TeamRoster::Last(engine());
    const RosterEntry* entry = last ? last->Find(nick) : nullptr;
    return entry ? entry->team : Team::none;
}

void Playground::ShotResolved(const ShotReport& report, bool told) {
    const TankController* me = myTank.Get();
    const std::string mine = me ? me->nickName : std::string();
    if (!mine.empty() && report.shooter == mine) {
        ShowShot(report.Describe(true));
        if (roster) roster->myShots.push_back(report);
    } else if (!mine.empty() && report.target == mine) {
        ShowShot(report.Describe(false));
    }
    if (told) return;
    // The struck player's client flies only a copy of the shell: it learns the result here.
    TankController* victim = FindTank(report.target);
    if (victim && victim != me && !victim->IsLocallyOwned()) victim->SendShotExplained(report);
}

CapController* Playground::Zone() const {
    if (capController)
        if (auto* zone = capController->GetComponent<CapController>()) return zone;
    return scene().FindObjectOfType<CapController>();
}

killBarController* Playground::KillFeed() const {
    if (killBar)
        if (auto* feed = killBar->GetComponent<killBarController>()) return feed;
    return scene().FindObjectOfType<killBarController>();
}

chatMsg* Playground::Chat() const {
    // The chat box of this scene first: the registry holds whichever box started last.
    if (chatMsg* box = scene().FindObjectOfType<chatMsg>()) return box;
    return ChatBox::Of(engine()).MSGbox.Get();
}

Team Playground::MyTeam() const {
    // A spectator is on no side, even under the name of one of the players it watches (a
    // recording seen by one who fought in it): blue's view, each side in its own colour.
    if (mp::Client* c = client(); c && c->IsSpectator()) return Team::blue;
    // My side is my player's, not my tank's: the tank is missing before the spawn and after
    // its wreck is gone, and the side must not change with it.
    if (roster)
        if (const RosterEntry* me = roster->Me(); me && me->team != Team::none) return me->team;
    if (mp::Client* c = client(); c && c->InRoom())
        if (const mp::Player* local = c->LocalPlayer(); local && local->GetTeam() != 0)
            return static_cast<Team>(local->GetTeam());
    return myTank ? myTank->team : Team::none;
}

void Playground::RegisterTank(TankController* tank) {
    if (!tank) return;
    tanks.emplace_back(tank);
    if (roster)
        if (RosterEntry* entry = roster->Find(tank->nickName)) entry->tankType = tank->TankType;
    if (tank->IsLocallyOwned() && !myTank) {
        myTank = tank;
        myTankAliveSubject.OnNext(true);
        // The seat's tank taken over: the camera follows it as it would a spawned one.
        if (mp::Client* c = client(); c && c->IsResumedSeat()) {
            CameraController* follow = camera ? camera->GetComponent<CameraController>() : nullptr;
            if (!follow) follow = scene().FindObjectOfType<CameraController>();
            if (follow) follow->target = &tank->gameObject();
        }
    }
    RefreshAliveLists();
}

void Playground::ResetCaptureIfInside(TankController* tank) {
    CapController* zone = Zone();
    if (zone && zone->Contains(tank)) capturedStartTime = 0;
}

void Playground::HitRegistered(const std::string& srcName, const std::string& dstName, int damage, int64_t) {
    engine::Log::Debug("src = " + srcName);
    TankController* src = FindTank(srcName);
    TankController* dst = FindTank(dstName);
    engine::Log::Debug(std::string("src tank = ") + (src ? src->gameObject().name : "null"));
    if (!dst) return;
    // A hit is judged by both sides' teams: one whose shooter is not in this round cannot be
    // checked for friendly fire, so it does nothing.
    if (!src) {
        engine::Log::Warning("hit on " + dstName + " by " + srcName + " dropped: no such shooter in this round");
        return;
    }
    // No friendly damage and no reward for it.
    if (src->team == dst->team) {
        engine::Log::Debug(srcName + " hit " + dstName + " of its own side: no damage, no reward");
        return;
    }
    engine::Log::Debug(std::string("shield = ") + (dst->shield ? "True" : "False"));
    if (dst->shield) {
        engine::Log::Debug(dstName + "'s shield takes " + srcName + "'s hit: no damage, no reward");
        return;
    }
    // A wreck has nothing left to take: a second shell on its way when the tank died neither
    // pays nor lists a second killer.
    if (dst->Health <= 0 || dst->IsExploded) {
        engine::Log::Debug(srcName + "'s hit on the wreck of " + dstName + ": nothing to take, no reward");
        return;
    }
    // What the hit takes is at most what the tank had left.
    const int taken = std::min(damage, dst->Health);
    dst->ApplyDamage(damage, false);
    float increment = dst->MaxHealth > 0
                          ? dst->silver * RewardRate() * static_cast<float>(damage) / static_cast<float>(dst->MaxHealth)
                          : 0.0f;
    engine::Log::Debug("add reward " + std::to_string(increment));
    engine::Log::Debug(srcName + " hit " + dstName + " for " + std::to_string(taken) + " damage: " + dstName +
                       (dst->Health <= 0 ? " is destroyed"
                                         : " has " + std::to_string(dst->Health) + " of " +
                                               std::to_string(dst->MaxHealth) + " hit points left") +
                       "; " + srcName + " earns " + std::to_string(increment) + " silver");
    PayReward(*src, increment, taken);
    // On the master the new hit points are already in (the call to all runs here at once).
    if (dst->Health <= 0) SendKillMessage(srcName, src->team == MyTeam(), dstName);
}

void Playground::RamKilled(TankController& rammer, TankController& rammed) {
    // A tank rammed to death is a death like any other: the feed lists it under the rammer.
    if (!IsMaster()) return;
    SendKillMessage(rammer.nickName, rammer.team == MyTeam(), rammed.nickName);
}

void Playground::ListKill(const std::string& killer, bool killerInMyTeam, const std::string& victim) {
    // One death, one line: a tank destroyed once is never listed (or counted) again.
    if (std::find(killsListed_.begin(), killsListed_.end(), victim) != killsListed_.end()) return;
    killsListed_.push_back(victim);
    if (roster) {
        RosterEntry* by = roster->Find(killer);
        const RosterEntry* of = roster->Find(victim);
        // Only an enemy destroyed counts as the killer's.
        if (by && (!of || of->team != by->team)) ++by->kills;
    }
    if (killBarController* feed = KillFeed()) feed->AddKill(killer, killerInMyTeam, victim);
}

void Playground::TankDestroyed(TankController* tank) {
    if (tank && myTank == tank) myTankAliveSubject.OnNext(false);
    if (IsMaster() && !roundIsFinished && IsTeamBattle()) {
        int red = 0, blue = 0;
        for (auto& handle : tanks) {
            const TankController* t = handle.Get();
            // A tank of a player who left explodes with hit points left: it is out as well.
            if (!t || t->Health <= 0 || t->IsExploded) continue;
            if (t->team == Team::red) ++red;
            if (t->team == Team::blue) ++blue;
        }
        if (red == 0 || blue == 0) {
            // The side left standing wins the round; when the last tanks of both sides go at
            // once nobody does (a round is never a point to both).
            WriteScores(ReadScore(false) + (blue == 0 && red > 0 ? 1 : 0), ReadScore(true) + (red == 0 && blue > 0 ? 1 : 0));
            RaiseToAll(NetworkHub::TANKS_DEAD_EVENT_CODE);
            FinishRound();
        }
    }
    RefreshAliveLists();
}

void Playground::PayReward(TankController& shooter, float increment, int damage) {
    mp::Client* c = client();
    if (!c || !c->InRoom()) return;
    protocol::Table properties;
    properties.Set(REWARD_PROPERTY_KEY, protocol::Value(increment));
    properties.Set(DAMAGE_PROPERTY_KEY, protocol::Value(static_cast<int32_t>(damage)));
    // The shooter's own client writes the property (the service lets a client change only its
    // own); the master asks it to.
    int32_t shooterActor = 0;
    for (const mp::Player* p : c->PlayerList()) {
        if (p->nickName == shooter.nickName) shooterActor = p->actorNumber;
    }
    if (shooterActor == 0) {
        // The drill's targets are tanks without a player: nobody to pay.
        engine::Log::Debug("reward of " + shooter.nickName + " not published: no such player in the room");
        return;
    }
    c->SetPlayerPropertiesOf(shooterActor, properties);
}

engine::GameObject* Playground::SpawnMyTank() {
    mp::Client* c = client();
    if (c && c->IsSpectator()) return nullptr;
    // A seat taken over in the running round drives the seat's own tank (it comes with the
    // room's objects), never a second one.
    if (c && c->IsResumedSeat()) return myTank ? &myTank->gameObject() : nullptr;
    const std::shared_ptr<User>& user = AppState::Of(engine()).currentUser;
    std::string name = user ? user->SelectedTank() : std::string();
    if (name.empty()) name = tankPrefab;
    const Team mine = MyTeam();
    auto points = scene().FindGameObjectsWithTag(mine == Team::blue ? BLUE_SPAWN_TAG : RED_SPAWN_TAG);
    // Teammates take the spawn points in the order of their nick names; one without a point of
    // its own starts at the map's origin. A player's side is the roster's, else the room's.
    auto teamOf = [this](const mp::Player& p) {
        if (roster)
            if (const RosterEntry* entry = roster->Find(p.nickName); entry && entry->team != Team::none) return entry->team;
        return static_cast<Team>(p.GetTeam());
    };
    std::vector<const mp::Player*> mates;
    if (c && c->InRoom())
        for (const mp::Player* p : c->PlayerList())
            if (teamOf(*p) == mine) mates.push_back(p);
    std::stable_sort(mates.begin(), mates.end(),
                     [](const mp::Player* a, const mp::Player* b) { return a->nickName < b->nickName; });
    size_t index = points.size();
    for (size_t i = 0; i < mates.size(); ++i)
        if (mates[i]->UserId() == std::to_string(c->LocalActor())) index = i;
    engine::Vector3 at{};
    float rotation = 0;
    if (index < points.size()) {
        at = points[index]->transform().position();
        rotation = points[index]->transform().rotation();
    }
    engine::GameObject* tank =
        c && c->InRoom() ? c->Instantiate(name, {at.xy(), 0}, rotation) : scene().Instantiate(name, {at.xy(), 0}, rotation);
    if (!tank) return nullptr;
    CameraController* follow = camera ? camera->GetComponent<CameraController>() : nullptr;
    if (!follow) follow = scene().FindObjectOfType<CameraController>();
    if (follow) follow->target = tank;
    return tank;
}

void Playground::LeaveBattle() {
    TeamRoster::Last(engine()).reset();
    // Left on purpose: the room service gives the seat up, and so does this device.
    RejoinRecord::Clear(engine());
    mp::Client* c = client();
    // The room of one stays for the next drill; a real room is left (the menu follows).
    if (c && c->InRoom() && !c->IsOffline()) {
        c->LeaveRoom();
        return;
    }
    engine().LoadScene(MAIN_MENU_SCENE);
}

void Playground::OnExitClicked() { engine().Quit(); }

void Playground::AskToLeave() {
    mp::Client* c = client();
    if (c && c->IsSpectator()) {
        LeaveBattle();
        return;
    }
    engine::Handle<Playground> self(this);
    Dialogs::Of(engine()).Confirm(LEAVE_QUESTION, [self] {
        if (Playground* p = self.Get()) p->LeaveBattle();
    });
}

// ---- room callbacks --------------------------------------------------------------------------

void Playground::OnLeftRoom() {
    // Not left on purpose and not over: the link dropped. The service holds the seat for a
    // while; the menu goes straight back into the battle, which pays at its end (not this
    // half of it now).
    // A seat taken by another connection of the player, or a player sent away, has nothing to
    // go back to.
    mp::Client* lost = client();
    // The tanks a drop left on the map stand where they were last seen, driven by nobody,
    // until the scene goes (the way back loads it afresh, giving up loads the menu).
    FreezeTanks();
    const mp::DisconnectCause cause = lost ? lost->LastDisconnectCause() : mp::DisconnectCause::None;
    const bool sentAway = cause == mp::DisconnectCause::SeatTaken || cause == mp::DisconnectCause::ClosedByMaster ||
                          cause == mp::DisconnectCause::Flooding || cause == mp::DisconnectCause::BadVersion;
    if (std::optional<RejoinRecord> record = RejoinRecord::Load(engine()); record && !battleFinished_ && !sentAway) {
        record->automatic = true;
        record->seenAtMs = engine().UnixMillis();
        record->Save(engine());
        TeamRoster::Last(engine()).reset();
        // The battle screen stays and goes back into the seat itself (a game closed meanwhile
        // finds the record and goes back from its menu).
        if (lost && !lost->IsOffline()) return StartReconnecting(*record);
    } else if (sentAway) {
        RejoinRecord::Clear(engine());
    }
    if (mp::Client* c = client()) c->Disconnect();
    engine().LoadScene(MAIN_MENU_SCENE);
}

void Playground::OnPlayerLeftRoom(const mp::Player& player) {
    if (roundIsFinished) return;
    TankController* tank = FindTank(player.nickName);
    if (!tank) return;
    // The wreck stays on this map without a network identity.
    if (mp::NetworkView* view = tank->networkView(); view && client()) client()->LocalCleanView(*view);
    if (tank->Health > 0) tank->Explode();
}

void Playground::KeepRejoinRecord(int64_t now) {
    mp::Client* c = client();
    if (!c || c->IsOffline() || c->IsSpectator() || !c->InRoom() || c->RejoinGraceMs() <= 0 || battleFinished_) return;
    if (rejoinRecordAt_ != 0 && now - rejoinRecordAt_ < REJOIN_RECORD_INTERVAL_MS) return;
    rejoinRecordAt_ = now;
    RejoinRecord record;
    record.room = c->CurrentRoom()->name;
    record.token = c->RejoinToken();
    record.nickName = c->NickName();
    record.seenAtMs = now;
    record.graceMs = c->RejoinGraceMs();
    record.Save(engine());
}

void Playground::OnSeatTaken(const mp::Player& player, bool byBot) {
    engine::Log::Info(player.nickName + (byBot ? ": a stand-in bot drives the tank" : ": back in the battle"));
    if (!IsMaster()) return;
    // The round clock as the master has it.
    if (!roundIsFinished) RaiseToAll(NetworkHub::SYNC_TIME_EVENT_CODE, protocol::Value(timeLeft));
    // The new connection made the tank afresh: its hit points are the master's.
    if (TankController* tank = FindTank(player.nickName); tank && !tank->IsExploded)
        tank->SendSetHpFromMaster(tank->Health, 0);
    if (!roster) return;
    // Each player's [reward, damage, kills] so far.
    protocol::Table rewards;
    for (const RosterEntry& entry : roster->players)
        rewards.Set(entry.name, protocol::Value(protocol::ValueArray{protocol::Value(entry.reward),
                                                                     protocol::Value(static_cast<int32_t>(entry.damage)),
                                                                     protocol::Value(static_cast<int32_t>(entry.kills))}));
    RaiseToAll(NetworkHub::ROSTER_REWARDS_EVENT_CODE, protocol::Value(std::move(rewards)));
}

void Playground::TakeRewards(const protocol::Value& payload) {
    const protocol::Table* rewards = payload.As<protocol::Table>();
    if (!rewards) return;
    // It may come before this round's start took the roster.
    if (!roster) {
        std::shared_ptr<TeamRoster>& last = TeamRoster::Last(engine());
        if (!last || last->accepted) last = TeamRoster::FromRoom(client());
        roster = last;
    }
    if (!roster) return;
    for (const auto& [name, value] : *rewards) {
        RosterEntry* entry = roster->Find(name);
        if (!entry) continue;
        // [reward, damage, kills]; a lone reward is an older master's.
        const protocol::ValueArray* figures = value.As<protocol::ValueArray>();
        const float* amount = figures && !figures->empty() ? (*figures)[0].As<float>() : value.As<float>();
        if (!amount || !std::isfinite(*amount) || *amount < 0) continue;
        entry->reward = *amount;
        if (!figures || figures->size() < 3) continue;
        const int32_t* damage = (*figures)[1].As<int32_t>();
        const int32_t* kills = (*figures)[2].As<int32_t>();
        if (damage && *damage >= 0) entry->damage = *damage;
        if (kills && *kills >= 0) entry->kills = *kills;
    }
}

void Playground::OnRoomPropertiesUpdate(const protocol::Table& changed) {
    if (changed.Empty() || !(changed.Contains(RED_SCORE_KEY) || changed.Contains(BLUE_SCORE_KEY))) return;
    RefreshScore();
}

void Playground::OnPlayerPropertiesUpdate(const mp::Player& player, const protocol::Table& changed) {
    const protocol::Value* damage = changed.Find(DAMAGE_PROPERTY_KEY);
    if (damage && roster) {
        // Published with the reward, on the master's word like it.
        mp::Client* c = client();
        const mp::Player* master = c ? c->MasterClient() : nullptr;
        const bool fromMaster = master && master->actorNumber == player.actorNumber;
        const int32_t* amount = damage->As<int32_t>();
        if (!fromMaster && !(c && c->TakeMasterRequest(player.actorNumber, DAMAGE_PROPERTY_KEY, *damage)))
            engine::Log::Warning("damage of " + player.nickName + " dropped: the master did not ask for it");
        else if (amount && *amount > 0)
            if (RosterEntry* entry = roster->Find(player.nickName)) entry->damage += *amount;
    }
    const protocol::Value* reward = changed.Find(REWARD_PROPERTY_KEY);
    if (!reward || !roster) return;
    float value = 0;
    if (const float* f = reward->As<float>())
        value = *f;
    else if (const double* d = reward->As<double>())
        value = static_cast<float>(*d);
    else if (const int32_t* i = reward->As<int32_t>())
        value = static_cast<float>(*i);
    else
        return;
    // A reward is the master's to give: the master's own, or one the master asked this player
    // to publish. Whatever else a player writes into its "reward" is not counted.
    mp::Client* c = client();
    const mp::Player* master = c ? c->MasterClient() : nullptr;
    const bool fromMaster = master && master->actorNumber == player.actorNumber;
    if (!fromMaster && !(c && c->TakeMasterRequest(player.actorNumber, REWARD_PROPERTY_KEY, *reward))) {
        engine::Log::Warning("reward of " + player.nickName + " dropped: the master did not ask for it");
        return;
    }
    // The master computes a reward from the victim's price, at most the whole of it; what
    // arrives must at least be a payable amount.
    if (!std::isfinite(value) || value < 0) {
        engine::Log::Warning("reward of " + player.nickName + " dropped: " + std::to_string(value) +
                             " is not an amount of silver");
        return;
    }
    roster->AddReward(value, player.nickName);
}

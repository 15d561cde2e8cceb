// The rules of a battle across two online clients on a real room server on loopback: the
// master (red) and a second player (blue), each with an engine of its own, both in one room
// and on one battle map. The master alone applies hits, pays rewards and ends rounds; what it
// decides has to reach the other client through the service.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tank/ArmorController.h"
#include "battle/Playground.h"
#include "battle/SpectatorView.h"
#include "platform/engine/Log.h"
#include "net/TankStateStream.h"
#include "battle/killBarController.h"
#include "tank/ShellController.h"
#include "battle/TeamRoster.h"
#include "net/NetworkHub.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/physics/Collider2D.h"
#include "platform/engine/physics/Collision2D.h"
#include "platform/engine/physics/Rigidbody2D.h"
#include "platform/engine/ui/Text.h"
#include "platform/multiplayer/ClientListener.h"
#include "platform/multiplayer/NetworkView.h"
#include "platform/multiplayer/OnlineClient.h"
#include "server/accounts/AccountServer.h"
#include "server/rooms/RoomServer.h"
#include "tests/accounts/AccountTestServer.h"
#include "tank/ScriptedTankInput.h"
#include "tank/TankController.h"
#include "tests/battle/BattleEngines.h"
#include "ui/ConfirmBox.h"
#include "ui/Dialogs.h"

namespace {

using battle_test::BATTLE_SCENE;
using battle_test::DT;
using battle_test::EventLog;

struct BattlePeer {
    std::string nick;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<mp::OnlineClient> client;
    EventLog events;
    engine::Handle<Playground> playground;
};

class OnlineBattleTest : public battle_test::LoopbackBattle<BattlePeer> {
protected:
    OnlineBattleTest() : LoopbackBattle(4) {}

    void SetUp() override {
        server = std::make_unique<rooms::RoomServer>(rooms::RoomServerOptions{});
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
    }
    void TearDown() override {
        peers.clear();
        if (server) server->Stop();
    }

    BattlePeer& Connect(const std::string& nick, Team team) {
        auto p = std::make_unique<BattlePeer>();
        p->nick = nick;
        p->engine = battle_test::MakeBattleEngine(clock);
        p->client = std::make_unique<mp::OnlineClient>(*p->engine);
        p->client->AddCallbackTarget(&p->events);
        p->client->SetNickName(nick);
        // Each client reloads the round itself on the master's event.
        p->client->automaticallySyncScene = false;
        p->client->SetLocalPlayerProperties(
            {{mp::TEAM_PROPERTY_KEY, protocol::Value(static_cast<int32_t>(team))}});
        return Join(std::move(p), "test");
    }

    // Red master "A" and blue "B" in one room, each on the battle map with a tank of its own
    // that the other client sees.
    void StartBattle(const std::string& roomName) {
        master = &Connect("A", Team::red);
        other = &Connect("B", Team::blue);
        ASSERT_NO_FATAL_FAILURE(MeetInRoom(*master, *other, roomName));
        ASSERT_TRUE(master->client->IsMasterClient());
        // Each client takes its own roster when its battle scene starts.
        for (BattlePeer* p : {master, other}) {
            p->engine->LoadSceneNow(BATTLE_SCENE);
            p->engine->RunFrame(DT);
            p->playground = p->engine->scene().FindObjectOfType<Playground>();
            ASSERT_TRUE(p->playground);
            ASSERT_TRUE(p->playground->roster);
            ASSERT_EQ(p->playground->roster->localNickName, p->nick);
        }
        Spawn(*master, {0, -10});
        Spawn(*other, {0, 10});
        ASSERT_TRUE(PumpUntil([&] {
            for (BattlePeer* p : {master, other})
                if (!p->playground->FindTank("A") || !p->playground->FindTank("B")) return false;
            return true;
        }));
        for (BattlePeer* p : {master, other}) {
            ASSERT_EQ(p->playground->FindTank("A")->team, Team::red);
            ASSERT_EQ(p->playground->FindTank("B")->team, Team::blue);
        }
        master->events.codes.clear();
        other->events.codes.clear();
    }

    // A room service on the battles' clock that pays a battle fought for a short while, its
    // players taken for who they say (no tickets here).
    static constexpr float PAID_BATTLE_SECONDS = 2.5f;
    rooms::RoomServerOptions PayingRoomService() const {
        rooms::RoomServerOptions options;
        options.clock = [clock = clock] { return static_cast<uint64_t>(clock->UnixMillis()); };
        options.minBattleMs = 2000;
        options.payUnverifiedNames = true;
        return options;
    }

    BattlePeer& JoinThird(const std::string& roomName) {
        // A late joiner is on the battle map when the room's cached tanks reach it.
        BattlePeer& third = Connect("C", Team::red);
        third.engine->LoadSceneNow(BATTLE_SCENE);
        third.playground = third.engine->scene().FindObjectOfType<Playground>();
        EXPECT_TRUE(third.playground);
        EXPECT_TRUE(third.client->JoinRoom(roomName));
        EXPECT_TRUE(PumpUntil([&] { return third.client->InRoom() && third.client->PlayerList().size() == 3; }));
        Spawn(third, {10, -10});
        EXPECT_TRUE(PumpUntil([&] {
            for (auto& p : peers)
                if (!p->playground || !p->playground->FindTank("C") || !p->playground->FindTank("A") ||
                    !p->playground->FindTank("B"))
                    return false;
            return true;
        }));
        third.events.codes.clear();
        return third;
    }

    void Spawn(BattlePeer& p, engine::Vector2 at) {
        engine::GameObject* tank = p.client->Instantiate("T-50", {at, 0}, 0);
        ASSERT_NE(tank, nullptr);
        p.engine->RunFrame(DT);
        // Parked: the keyboard of a headless engine reads nothing, a script says so plainly.
        auto* controller = tank->GetComponent<TankController>();
        controller->SetInput(std::make_unique<ScriptedTankInput>(*controller));
    }

    static int Score(const BattlePeer& p, const char* key) {
        const mp::Room* room = p.client->CurrentRoom();
        if (room && std::string(key) == Playground::ROUNDS_PLAYED_KEY) {
            const protocol::Value* v = room->customProperties.Find(key);
            return v && v->As<int32_t>() ? *v->As<int32_t>() : -1;
        }
        return room ? Playground::ReadScore(&room->customProperties, std::string(key) == "b") : -1;
    }

    BattlePeer* master = nullptr;
    BattlePeer* other = nullptr;
};

// B's shell penetrates its copy of A's tank; B's client only reports the hit. The master
// applies it, the new hit points reach both clients, and the reward it pays B arrives in the
// roster of both, once.
TEST_F(OnlineBattleTest, HitOfTheSecondPlayerIsAppliedByTheMasterAndPaidToTheShooter) {
    ASSERT_NO_FATAL_FAILURE(StartBattle("hit"));
    TankController* victimOnMaster = master->playground->FindTank("A");
    TankController* victimOnOther = other->playground->FindTank("A");
    const int full = victimOnMaster->MaxHealth;
    ASSERT_GT(full, 0);
    ASSERT_EQ(victimOnOther->Health, full);
    // The reward of a hit is the victim's price (on the master) by the share of hit points taken.
    victimOnMaster->silver = full * 10;

    engine::GameObject* shellObject =
        other->engine->scene().Instantiate("2D Tank Controller/Shells/AP45", {0, -50, 0}, 0);
    ASSERT_NE(shellObject, nullptr);
    ShellController& shell = *shellObject->GetComponent<ShellController>();
    shell.shellType = ShellType::AP;
    shell.Caliber = 90;  // overmatches the plate: penetrates without a roll
    shell.Penetration = 200;
    shell.Damage = 100;
    shell.name = "B";
    shell.team = Team::blue;
    other->engine->RunFrame(DT);
    ArmorController plate;
    plate.ArmorThickness = 10;
    shell.HitArmor(victimOnOther, &plate, -shell.bulletTransformUp);
    ASSERT_EQ(shell.lastOutcome, ShellOutcome::Penetrated);
    const int damage = shell.rngDmg;
    ASSERT_GT(damage, 0);
    EXPECT_EQ(victimOnOther->Health, full) << "the shooter's client changes no hit points itself";

    const float reward = static_cast<float>(full * 10) * Playground::DEFAULT_REWARD_RATE * damage / full;
    auto rewardOf = [](BattlePeer* p) {
        RosterEntry* entry = p->playground->roster->Find("B");
        return entry ? entry->reward : -1.0f;
    };
    EXPECT_TRUE(PumpUntil([&] {
        return victimOnMaster->Health == full - damage && victimOnOther->Health == full - damage &&
               rewardOf(master) > 0 && rewardOf(other) > 0;
    })) << "hit points " << victimOnMaster->Health << " / " << victimOnOther->Health << ", rewards "
        << rewardOf(master) << " / " << rewardOf(other);
    PumpSeconds(0.3f);
    // Both players are told what the shell did: the shooter from its own shell, the struck
    // player from the shooter's client; the shot is the shooter's to count at the battle end.
    ASSERT_EQ(other->playground->shotLines.size(), 1u);
    EXPECT_EQ(other->playground->shotLines[0].rfind("Вы → A: ", 0), 0u) << other->playground->shotLines[0];
    EXPECT_NE(other->playground->shotLines[0].find("пробитие, урон " + std::to_string(damage)), std::string::npos)
        << other->playground->shotLines[0];
    ASSERT_EQ(master->playground->shotLines.size(), 1u);
    EXPECT_EQ(master->playground->shotLines[0].rfind("B → вы: ", 0), 0u) << master->playground->shotLines[0];
    ASSERT_EQ(other->playground->roster->myShots.size(), 1u);
    EXPECT_TRUE(master->playground->roster->myShots.empty());
    EXPECT_EQ(other->playground->roster->ShotSummary(),
              "Выстрелы: 1, пробитий 1, рикошетов 0, не пробил 0, по гусеницам 0, урон " + std::to_string(damage));
    for (BattlePeer* p : {master, other}) {
        EXPECT_FLOAT_EQ(rewardOf(p), reward) << p->nick;
        EXPECT_EQ(p->playground->FindTank("A")->Health, full - damage) << p->nick;
        EXPECT_EQ(p->playground->FindTank("B")->Health, full) << p->nick;
        RosterEntry* victimEntry = p->playground->roster->Find("A");
        ASSERT_NE(victimEntry, nullptr);
        EXPECT_FLOAT_EQ(victimEntry->reward, 0) << p->nick;
        EXPECT_FALSE(p->playground->roundIsFinished) << p->nick;
    }
}

// The master's clock runs out: both clients see the scores it writes (both teams take the
// round) and its time-out event; 3 s later the master raises the next round, or the end of
// the battle once a team has all the rounds.
TEST_F(OnlineBattleTest, TimeOutScoresReachBothAndTheMasterEndsTheRound) {
    // Both tanks unhurt: a round that runs out is nobody's; the fifth round played ends the battle.
    struct Case {
        int red, blue, played;
        uint8_t next;
    } cases[] = {{0, 0, 0, NetworkHub::RELOAD_PLAYGROUND_EVENT_CODE}, {2, 2, 4, NetworkHub::FINISH_BATTLE_EVENT_CODE}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.red) + ":" + std::to_string(c.blue));
        peers.clear();
        ASSERT_NO_FATAL_FAILURE(StartBattle("timeout-" + std::to_string(n++)));
        if (c.red || c.blue) {
            master->client->SetRoomProperties({{Playground::RED_SCORE_KEY, protocol::Value(int32_t{c.red})},
                                               {Playground::BLUE_SCORE_KEY, protocol::Value(int32_t{c.blue})},
                                               {Playground::ROUNDS_PLAYED_KEY, protocol::Value(int32_t{c.played})}});
            ASSERT_TRUE(PumpUntil([&] { return Score(*other, "r") == c.red && Score(*other, "b") == c.blue; }));
        }
        // The master's clock is the round's: a due sync sets the other's.
        ASSERT_GT(other->playground->timeLeft, 100000);
        master->playground->timeLeft = 60000;
        master->playground->lastTimeSync = 0;
        ASSERT_TRUE(PumpUntil([&] { return other->playground->timeLeft <= 60000; }));
        EXPECT_GT(other->playground->timeLeft, 59000);
        EXPECT_FALSE(other->playground->roundIsFinished);

        // Only the master's clock ends a round.
        other->playground->timeLeft = 10;
        PumpSeconds(0.2f);
        EXPECT_FALSE(master->playground->roundIsFinished);
        EXPECT_EQ(Score(*master, "r"), c.red);
        master->playground->timeLeft = 30;
        other->playground->timeLeft = 60000;
        auto played = [](const BattlePeer& p) {
            const protocol::Value* v = p.client->CurrentRoom()->customProperties.Find(Playground::ROUNDS_PLAYED_KEY);
            return v && v->As<int32_t>() ? *v->As<int32_t>() : -1;
        };
        ASSERT_TRUE(PumpUntil([&] {
            return other->events.Has(NetworkHub::TIME_IS_OVER_EVENT_CODE) && played(*other) == c.played + 1;
        })) << "rounds played on the other " << played(*other);
        for (BattlePeer* p : {master, other}) {
            EXPECT_EQ(Score(*p, "r"), c.red) << p->nick;
            EXPECT_EQ(Score(*p, "b"), c.blue) << p->nick;
            EXPECT_TRUE(p->events.Has(NetworkHub::TIME_IS_OVER_EVENT_CODE)) << p->nick;
            EXPECT_TRUE(p->playground->roundIsFinished) << p->nick;
            EXPECT_FALSE(p->events.Has(c.next)) << "the pause lasts 3 s";
        }
        // Each roster counts its own team's rounds first.
        EXPECT_EQ(master->playground->roster->myTeamScore, c.red);
        EXPECT_EQ(other->playground->roster->myTeamScore, c.blue);

        PumpSeconds(2.6f);
        for (BattlePeer* p : {master, other}) EXPECT_FALSE(p->events.Has(c.next)) << p->nick << " before 3 s";
        PumpSeconds(0.6f);
        ASSERT_TRUE(PumpUntil([&] { return master->events.Has(c.next) && other->events.Has(c.next); }));
        for (BattlePeer* p : {master, other}) {
            const uint8_t other_end = c.next == NetworkHub::RELOAD_PLAYGROUND_EVENT_CODE
                                          ? NetworkHub::FINISH_BATTLE_EVENT_CODE
                                          : NetworkHub::RELOAD_PLAYGROUND_EVENT_CODE;
            EXPECT_FALSE(p->events.Has(other_end)) << p->nick;
        }
        if (c.next == NetworkHub::RELOAD_PLAYGROUND_EVENT_CODE) {
            // Both reload the map; the next round starts from the room's scores.
            ASSERT_TRUE(PumpUntil([&] { return !master->playground && !other->playground; }));
            for (BattlePeer* p : {master, other}) {
                Pump();
                EXPECT_EQ(p->engine->scene().name(), BATTLE_SCENE) << p->nick;
                Playground* next = p->engine->scene().FindObjectOfType<Playground>();
                ASSERT_NE(next, nullptr) << p->nick;
                EXPECT_FALSE(next->roundIsFinished) << p->nick;
            }
        } else {
            // The end of the battle takes both out of the room to the menu.
            ASSERT_TRUE(PumpUntil([&] { return !master->client->InRoom() && !other->client->InRoom(); }));
            PumpSeconds(0.1f);
            for (BattlePeer* p : {master, other})
                EXPECT_EQ(p->engine->scene().name(), Playground::MAIN_MENU_SCENE) << p->nick;
        }
    }
}

// B plays foul through the real room: it raises the master's events, writes its own reward,
// forges a kill line and types one into the chat, reports a healing hit, sends a shell and a
// state of its tank that are not places on the map. Each is dropped with a log line; the
// honest battle goes on as before.
TEST_F(OnlineBattleTest, ForgedDecisionsAndBadValuesFromAnotherPlayerChangeNothing) {
    ASSERT_NO_FATAL_FAILURE(StartBattle("foul"));
    engine::LogCapture log;
    const int64_t timeLeft = master->playground->timeLeft;
    const int full = master->playground->FindTank("A")->MaxHealth;
    for (uint8_t code : {NetworkHub::TIME_IS_OVER_EVENT_CODE, NetworkHub::BASE_CAPTURED_EVENT_CODE,
                         NetworkHub::TANKS_DEAD_EVENT_CODE, NetworkHub::RELOAD_PLAYGROUND_EVENT_CODE,
                         NetworkHub::FINISH_BATTLE_EVENT_CODE})
        ASSERT_TRUE(other->client->RaiseEvent(code, {}, {mp::Receivers::All, true}));
    ASSERT_TRUE(other->client->RaiseEvent(NetworkHub::SYNC_TIME_EVENT_CODE, protocol::Value(int64_t{1}),
                                          {mp::Receivers::All, true}));
    ASSERT_TRUE(other->client->SetLocalPlayerProperties(
        {{Playground::REWARD_PROPERTY_KEY, protocol::Value(1.0e9f)}}));
    ASSERT_TRUE(other->client->RaiseEvent(NetworkHub::CHAT_MESSAGE_EVENT_CODE, protocol::Value(std::string("killInfo;B;A")),
                                          {mp::Receivers::All, true}));
    // Typed by the master itself, the same text goes as chat.
    ASSERT_TRUE(master->client->RaiseEvent(NetworkHub::CHAT_MESSAGE_EVENT_CODE,
                                           protocol::Value(NetworkHub::ChatText("killInfo;B;A")),
                                           {mp::Receivers::All, true}));
    TankController* victimSeenByOther = other->playground->FindTank("A");
    victimSeenByOther->networkView()->RPC("RegisterHit", mp::RpcTarget::MasterClient, std::string("B"),
                                          std::string("A"), int32_t{-500});
    victimSeenByOther->networkView()->RPC("OnHpChanged", mp::RpcTarget::MasterClient, int32_t{-500});
    // A loss of hit points called in, as a ram once was, and the master's answer forged.
    victimSeenByOther->networkView()->RPC("OnHpChanged", mp::RpcTarget::MasterClient, int32_t{5000});
    victimSeenByOther->networkView()->RPC("SetHpFromMaster", mp::RpcTarget::All, protocol::IntArray{1, 5000});
    // A broken track called in for a tank of the caller's own side (no enemy's shell broke it).
    other->playground->FindTank("B")->networkView()->RPC("OnTrackDestroyedRPC", mp::RpcTarget::MasterClient,
                                                         std::string("l"), std::string("fl"));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TankController* foulTank = other->playground->FindTank("B");
    foulTank->networkView()->RPC("InitFakeShell", mp::RpcTarget::Others, protocol::Vector4{nan, 0, 0, 0});
    // An explanation of a shot by somebody else, and one with figures of no hit.
    victimSeenByOther->networkView()->RPC("ShotExplained", mp::RpcTarget::Others, std::string("C"),
                                          protocol::IntArray{1, 10, 20, 30, 40, 50});
    victimSeenByOther->networkView()->RPC("ShotExplained", mp::RpcTarget::Others, std::string("B"),
                                          protocol::IntArray{5, 10, 20, 30, 40, -50});
    PumpSeconds(0.5f);
    EXPECT_TRUE(master->playground->shotLines.empty());
    EXPECT_TRUE(log.Contains("ShotExplained dropped: shooter \"C\" sent by \"B\"")) << log.Text();
    EXPECT_TRUE(log.Contains("not the figures of a hit")) << log.Text();

    for (BattlePeer* p : {master, other}) {
        Playground* pg = p->playground.Get();
        ASSERT_TRUE(pg) << p->nick << " was sent away";
        EXPECT_FALSE(pg->roundIsFinished) << p->nick;
        EXPECT_FLOAT_EQ(pg->roster->Find("B")->reward, 0) << p->nick;
        EXPECT_EQ(pg->FindTank("A")->Health, full) << p->nick;
        EXPECT_FALSE(pg->FindTank("B")->tracked) << p->nick;
        EXPECT_GT(pg->timeLeft, timeLeft - 1000) << p->nick;
    }
    auto* feed = master->engine->scene().FindObjectOfType<killBarController>();
    ASSERT_TRUE(feed);
    EXPECT_TRUE(feed->MsgList.empty()) << "no kill line";
    EXPECT_EQ(Score(*master, "r"), 0);
    EXPECT_TRUE(log.Contains("not the master, dropped")) << log.Text();
    EXPECT_TRUE(log.Contains("OnHpChanged of \"A\" dropped: sent by actor")) << log.Text();
    EXPECT_TRUE(log.Contains("SetHpFromMaster dropped: not sent by the master client")) << log.Text();
    EXPECT_TRUE(log.Contains("OnTrackDestroyedRPC of \"B\" dropped")) << log.Text();
    EXPECT_TRUE(log.Contains("the master did not ask for it")) << log.Text();
    EXPECT_TRUE(log.Contains("negative damage")) << log.Text();
    EXPECT_TRUE(log.Contains("InitFakeShell")) << log.Text();

    // A state of a tank that is nowhere: dropped, the copy keeps its place.
    TankStateStream stream;
    protocol::ByteArray bytes;
    TankStateStream::Encode({nan, 1}, 0, 0, 0, bytes);
    TankNetworkState state;
    EXPECT_FALSE(TankStateStream::Decode(bytes, state));
    TankStateStream::Encode({1e30f, 1}, 0, 0, 0, bytes);
    EXPECT_FALSE(TankStateStream::Decode(bytes, state));
    TankStateStream::Encode({12.5f, -3}, 90, 0, 0, bytes);
    EXPECT_TRUE(TankStateStream::Decode(bytes, state));

    // The master's own word still counts: a time-out it decides ends the round for both.
    master->playground->timeLeft = 10;
    ASSERT_TRUE(PumpUntil([&] { return other->playground->roundIsFinished; }));
}

// A track breaks under a shell of the other side: the shooter's client counts the track's
// damage, the master breaks it on every client, whether the shell was the master's own or
// another player's. A teammate's call to break a track is dropped.
TEST_F(OnlineBattleTest, ATrackBreaksUnderAnEnemysShellAndNeverAtATeammatesCall) {
    ASSERT_NO_FATAL_FAILURE(StartBattle("tracks"));
    BattlePeer& third = JoinThird("tracks");  // "C", red as the master "A"
    engine::LogCapture log;
    auto everywhere = [&](const char* nick, bool TankController::*track) {
        for (auto& p : peers)
            if (!(p->playground->FindTank(nick)->*track)) return false;
        return true;
    };
    third.playground->FindTank("A")->networkView()->RPC("OnTrackDestroyedRPC", mp::RpcTarget::MasterClient,
                                                        std::string("l"), std::string("fl"));
    PumpSeconds(0.5f);
    for (auto& p : peers) EXPECT_FALSE(p->playground->FindTank("A")->tracked) << p->nick;
    EXPECT_TRUE(log.Contains("OnTrackDestroyedRPC of \"A\" dropped")) << log.Text();

    // Blue B's shell, counted on B's copy of A.
    TankController* struckByB = other->playground->FindTank("A");
    struckByB->DamageTrack(struckByB->MaxTrackHealth, "r", "rr");
    EXPECT_TRUE(PumpUntil([&] { return everywhere("A", &TankController::rTrackTracked); }));
    // The master's own shell on B.
    TankController* struckByA = master->playground->FindTank("B");
    struckByA->DamageTrack(struckByA->MaxTrackHealth, "l", "rl");
    EXPECT_TRUE(PumpUntil([&] { return everywhere("B", &TankController::lTrackTracked); }));
    for (auto& p : peers) {
        EXPECT_FALSE(p->playground->FindTank("A")->lTrackTracked) << p->nick;
        EXPECT_FALSE(p->playground->FindTank("C")->tracked) << p->nick;
    }
}

// The master leaves in the middle of a round: the room's next master carries the round on
// from what it holds. Nothing resets: the clock keeps running, the scores stay, nobody is sent
// away; the round it then ends by time is scored once and followed by exactly one next round.
TEST_F(OnlineBattleTest, TheMasterLeavingMidRoundHandsTheRoundToTheNextMaster) {
    ASSERT_NO_FATAL_FAILURE(StartBattle("handover"));
    BattlePeer* third = nullptr;
    ASSERT_NO_FATAL_FAILURE(third = &JoinThird("handover"));
    PumpSeconds(2);
    const int64_t before = other->playground->timeLeft;
    ASSERT_LT(before, Playground::DEFAULT_TIME_LEFT_MS);

    master->client->Disconnect();
    std::erase_if(peers, [&](const auto& p) { return p.get() == master; });
    master = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return other->client->IsMasterClient() || third->client->IsMasterClient(); }));
    BattlePeer* next = other->client->IsMasterClient() ? other : third;
    PumpSeconds(1);
    for (BattlePeer* p : {other, third}) {
        ASSERT_TRUE(p->playground) << p->nick << " was sent away";
        EXPECT_FALSE(p->playground->roundIsFinished) << p->nick;
        EXPECT_LT(p->playground->timeLeft, before) << p->nick << ": the clock went on";
        EXPECT_GT(p->playground->timeLeft, before - 2000) << p->nick;
        EXPECT_EQ(Score(*p, "r"), 0);
        EXPECT_EQ(Score(*p, "b"), 0);
        p->events.codes.clear();
    }

    next->playground->timeLeft = 10;
    ASSERT_TRUE(PumpUntil([&] { return other->playground->roundIsFinished && third->playground->roundIsFinished; }));
    PumpSeconds(Playground::ROUND_END_PAUSE + 1);
    for (BattlePeer* p : {other, third}) {
        // The round that ran out goes to blue, scored once: the tank of red's player who left is
        // a wreck, so red kept half its hit points and blue all of its.
        EXPECT_EQ(Score(*p, "r"), 0) << p->nick;
        EXPECT_EQ(Score(*p, "b"), 1) << p->nick;
        EXPECT_EQ(Score(*p, Playground::ROUNDS_PLAYED_KEY), 1) << p->nick;
        EXPECT_EQ(std::count(p->events.codes.begin(), p->events.codes.end(), NetworkHub::RELOAD_PLAYGROUND_EVENT_CODE), 1)
            << p->nick;
    }
}

// The master ends a round and leaves during the pause before the next one: the next master
// raises the next round, once.
TEST_F(OnlineBattleTest, TheMasterLeavingDuringTheRoundEndPauseStillGetsOneNextRound) {
    ASSERT_NO_FATAL_FAILURE(StartBattle("handover-pause"));
    BattlePeer* third = nullptr;
    ASSERT_NO_FATAL_FAILURE(third = &JoinThird("handover-pause"));
    master->playground->timeLeft = 10;
    ASSERT_TRUE(PumpUntil([&] { return other->playground->roundIsFinished && third->playground->roundIsFinished; }));
    for (BattlePeer* p : {other, third}) p->events.codes.clear();
    master->client->Disconnect();
    std::erase_if(peers, [&](const auto& p) { return p.get() == master; });
    master = nullptr;
    PumpSeconds(Playground::ROUND_END_PAUSE + 1);
    for (BattlePeer* p : {other, third}) {
        EXPECT_EQ(std::count(p->events.codes.begin(), p->events.codes.end(), NetworkHub::RELOAD_PLAYGROUND_EVENT_CODE), 1)
            << p->nick;
        EXPECT_EQ(Score(*p, Playground::ROUNDS_PLAYED_KEY), 1) << p->nick;
    }
}

// A spectator of the battle of A and B sees both tanks and follows one, has no tank of its
// own, is in nobody's roster or player list, and of what it sends only its chat arrives.
TEST_F(OnlineBattleTest, ASpectatorSeesTheBattleAndIsInNoTeam) {
    ASSERT_NO_FATAL_FAILURE(StartBattle("watched"));
    BattlePeer& watcher = Connect("W", Team::none);
    watcher.engine->LoadSceneNow(BATTLE_SCENE);
    watcher.playground = watcher.engine->scene().FindObjectOfType<Playground>();
    ASSERT_TRUE(watcher.client->SpectateRoom("watched"));
    ASSERT_TRUE(PumpUntil([&] {
        return watcher.client->InRoom() && watcher.playground->FindTank("A") && watcher.playground->FindTank("B");
    }));
    PumpSeconds(Playground::SPAWN_DELAY + 0.5f);
    EXPECT_TRUE(watcher.client->IsSpectator());
    EXPECT_FALSE(watcher.playground->myTank);
    EXPECT_EQ(watcher.playground->tanks.size(), 2u);
    auto* view = watcher.engine->scene().FindObjectOfType<SpectatorView>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->watched, "A");
    view->FollowNext();
    EXPECT_EQ(view->Caption(), "Наблюдение: B");
    for (BattlePeer* p : {master, other}) {
        EXPECT_EQ(p->client->PlayerList().size(), 2u) << p->nick;
        EXPECT_EQ(p->playground->roster->Find("W"), nullptr) << p->nick;
        EXPECT_EQ(p->playground->tanks.size(), 2u) << p->nick;
    }

    master->events.codes.clear();
    watcher.client->RaiseEvent(NetworkHub::TIME_IS_OVER_EVENT_CODE, {}, {mp::Receivers::All, true});
    watcher.client->RaiseEvent(NetworkHub::CHAT_MESSAGE_EVENT_CODE, protocol::Value(std::string("смотрю")),
                               {mp::Receivers::All, true});
    ASSERT_TRUE(PumpUntil([&] { return master->events.Has(NetworkHub::CHAT_MESSAGE_EVENT_CODE); }));
    PumpSeconds(0.3f);
    EXPECT_FALSE(master->events.Has(NetworkHub::TIME_IS_OVER_EVENT_CODE));
    EXPECT_FALSE(master->playground->roundIsFinished);
    EXPECT_GE(server->Stats().spectatorRefusals, 1u);
}

// A battle's pay goes from the master through the room service to the accounts service: each
// player is paid once, the winner three times its reward and the winning cups, and a replayed
// report pays nothing.
TEST_F(OnlineBattleTest, TheBattleIsPaidOnceToEachPlayerThroughTheRoomService) {
    accounts::testing::TempDir dir;
    accounts::AccountServerOptions accountOptions = accounts::testing::FastOptions(dir.Path());
    accounts::AccountServer accountsServer(accountOptions);
    std::string error;
    ASSERT_TRUE(accountsServer.Start(&error)) << error;
    accounts::testing::Client admin(accountsServer.Port());
    nlohmann::ordered_json config = admin.Get("/v1/config").body;
    config["winCupsCount"] = 25;
    config["loseCupsCount"] = 5;
    ASSERT_EQ(admin.Put("/v1/admin/config", config, accounts::testing::ADMIN_TOKEN).status, 200);
    for (const char* name : {"A", "B"}) ASSERT_EQ(admin.Signup(name, "secret-pw").status, 201) << name;
    auto stored = [&](const char* name, const char* key) {
        return admin.Get(std::string("/v1/admin/users/") + name, accounts::testing::ADMIN_TOKEN).body.value(key, -1);
    };
    const int silverBefore = stored("A", "_silver");

    server->Stop();
    rooms::RoomServerOptions roomOptions = PayingRoomService();
    int reports = 0;
    roomOptions.payBattle = [&](const std::string& name, std::int64_t silver, protocol::BattleOutcome outcome) {
        ++reports;
        return accountsServer.PayBattle(name, silver, outcome);
    };
    server = std::make_unique<rooms::RoomServer>(roomOptions);
    ASSERT_TRUE(server->Start(&error)) << error;
    ASSERT_NO_FATAL_FAILURE(StartBattle("paid"));
    // The room hears of its map as the lobby's master loads it (the service pays only a battle
    // fought on a map).
    ASSERT_TRUE(master->client->SendRaw(protocol::LoadScene{BATTLE_SCENE}));
    master->playground->roster->Find("A")->reward = 100.5f;
    master->playground->roster->Find("B")->reward = 40;
    // Red (A) leads 2 : 1 after four rounds; the fifth runs out level and the lead stands.
    master->client->SetRoomProperties({{Playground::RED_SCORE_KEY, protocol::Value(int32_t{2})},
                                       {Playground::BLUE_SCORE_KEY, protocol::Value(int32_t{1})},
                                       {Playground::ROUNDS_PLAYED_KEY, protocol::Value(int32_t{4})}});
    ASSERT_TRUE(PumpUntil([&] { return Score(*other, "r") == 2; }));
    PumpSeconds(PAID_BATTLE_SECONDS);
    master->playground->timeLeft = 10;
    ASSERT_TRUE(PumpUntil([&] { return reports == 2; }, 8));
    PumpSeconds(0.5f);
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(stored("A", "_silver"), silverBefore + 300);
    EXPECT_EQ(stored("A", "_cups"), 25);
    EXPECT_EQ(stored("B", "_silver"), silverBefore + 40);
    EXPECT_EQ(stored("B", "_cups"), 5);

    // The same report again, and one from the other player: refused, nothing paid.
    if (master->client->InRoom())
        master->client->ReportBattle({{"A", protocol::Value(protocol::IntArray{5000, 1})}});
    if (other->client->InRoom())
        other->client->ReportBattle({{"B", protocol::Value(protocol::IntArray{5000, 1})}});
    PumpSeconds(0.5f);
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(stored("A", "_silver"), silverBefore + 300);
    server->Stop();
    accountsServer.Stop();
}

// A payout the accounts service cannot take yet (the player had a battle paid a moment ago:
// 429) waits in the room service and is tried again further apart until it is taken, once. A
// payout it refuses by its rules (the player's battles of the day are paid: 403) is final:
// logged, never tried again, nothing paid.
TEST_F(OnlineBattleTest, APayoutRefusedForNowIsPaidOnceLaterAndOneRefusedForGoodIsNeverTriedAgain) {
    accounts::testing::TempDir dir;
    accounts::AccountServerOptions accountOptions = accounts::testing::FastOptions(dir.Path());
    accountOptions.battlesPaidPerDay = 2;
    accountOptions.clock = [clock = clock] { return clock->UnixMillis(); };
    accounts::AccountServer accountsServer(accountOptions);
    std::string error;
    ASSERT_TRUE(accountsServer.Start(&error)) << error;
    accounts::testing::Client admin(accountsServer.Port());
    for (const char* name : {"A", "B"}) ASSERT_EQ(admin.Signup(name, "secret-pw").status, 201) << name;
    auto stored = [&](const char* name, const char* key) {
        return admin.Get(std::string("/v1/admin/users/") + name, accounts::testing::ADMIN_TOKEN).body.value(key, -1);
    };
    auto battlesPaid = [&](const char* name) {
        return admin.Get(std::string("/v1/admin/users/") + name + "/operations", accounts::testing::ADMIN_TOKEN)
            .body["operations"].size();
    };
    // B's two battles of the day, half a minute apart, are paid before this one; A's one is
    // paid just before this battle ends.
    ASSERT_EQ(accountsServer.PayBattle("B", 10, protocol::BattleOutcome::Won), 200);
    clock->Advance(30000);
    ASSERT_EQ(accountsServer.PayBattle("B", 10, protocol::BattleOutcome::Won), 200);
    clock->Advance(30000);
    ASSERT_EQ(accountsServer.PayBattle("A", 1000, protocol::BattleOutcome::Won), 200);
    const int silverOfA = stored("A", "_silver"), silverOfB = stored("B", "_silver");

    server->Stop();
    rooms::RoomServerOptions roomOptions = PayingRoomService();
    std::map<std::string, std::vector<int>> answers;
    roomOptions.payBattle = [&](const std::string& name, std::int64_t silver, protocol::BattleOutcome outcome) {
        const int status = accountsServer.PayBattle(name, silver, outcome);
        answers[name].push_back(status);
        return status;
    };
    std::vector<std::string> roomLog;
    roomOptions.log = [&](const std::string& line) { roomLog.push_back(line); };
    auto logged = [&](const std::string& text) {
        return std::any_of(roomLog.begin(), roomLog.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    server = std::make_unique<rooms::RoomServer>(roomOptions);
    ASSERT_TRUE(server->Start(&error)) << error;
    ASSERT_NO_FATAL_FAILURE(StartBattle("retried"));
    ASSERT_TRUE(master->client->SendRaw(protocol::LoadScene{BATTLE_SCENE}));
    master->playground->roster->Find("A")->reward = 100;
    master->playground->roster->Find("B")->reward = 40;
    master->client->SetRoomProperties({{Playground::RED_SCORE_KEY, protocol::Value(int32_t{2})},
                                       {Playground::BLUE_SCORE_KEY, protocol::Value(int32_t{1})},
                                       {Playground::ROUNDS_PLAYED_KEY, protocol::Value(int32_t{4})}});
    ASSERT_TRUE(PumpUntil([&] { return Score(*other, "r") == 2; }));
    PumpSeconds(PAID_BATTLE_SECONDS);
    master->playground->timeLeft = 10;
    ASSERT_TRUE(PumpUntil([&] { return answers["A"].size() == 1 && answers["B"].size() == 1; }, 8));
    EXPECT_EQ(answers["A"], std::vector<int>{429});
    EXPECT_EQ(answers["B"], std::vector<int>{403});
    EXPECT_EQ(stored("A", "_silver"), silverOfA) << "not paid yet";

    // Past the accounts service's moment between two battles, the kept payout is taken; the
    // one refused for good is not asked again.
    ASSERT_TRUE(PumpUntil([&] { return answers["A"].back() == 200; }, 40));
    PumpSeconds(70);
    EXPECT_EQ(answers["A"].back(), 200);
    EXPECT_EQ(std::count(answers["A"].begin(), answers["A"].end(), 200), 1) << "taken once";
    EXPECT_TRUE(std::all_of(answers["A"].begin(), answers["A"].end() - 1, [](int s) { return s == 429; }));
    EXPECT_EQ(stored("A", "_silver"), silverOfA + 300);
    EXPECT_EQ(battlesPaid("A"), 2u);
    EXPECT_EQ(answers["B"], std::vector<int>{403});
    EXPECT_EQ(stored("B", "_silver"), silverOfB);
    EXPECT_EQ(battlesPaid("B"), 2u);
    EXPECT_TRUE(logged("battle pay of B (40 silver) refused by the accounts service (403): not paid"));
    EXPECT_TRUE(logged("battle pay of A (300 silver) not taken (429): kept, next try in 1000 ms"));
    EXPECT_TRUE(logged("battle pay of A (300 silver) taken at attempt"));
    server->Stop();
    accountsServer.Stop();
}

// A battle that ends level is a draw for both: the room service passes the outcome on, and the
// accounts service pays each player the silver of its hits, not tripled, and no cups.
TEST_F(OnlineBattleTest, ALevelBattleIsPaidAsADrawToBothThroughTheRoomService) {
    accounts::testing::TempDir dir;
    accounts::AccountServer accountsServer(accounts::testing::FastOptions(dir.Path()));
    std::string error;
    ASSERT_TRUE(accountsServer.Start(&error)) << error;
    accounts::testing::Client admin(accountsServer.Port());
    nlohmann::ordered_json config = admin.Get("/v1/config").body;
    config["winCupsCount"] = 25;
    config["loseCupsCount"] = 5;  // a defeat that brings cups, so that it would show
    ASSERT_EQ(admin.Put("/v1/admin/config", config, accounts::testing::ADMIN_TOKEN).status, 200);
    for (const char* name : {"A", "B"}) ASSERT_EQ(admin.Signup(name, "secret-pw").status, 201) << name;
    auto stored = [&](const char* name, const char* key) {
        return admin.Get(std::string("/v1/admin/users/") + name, accounts::testing::ADMIN_TOKEN).body.value(key, -1);
    };
    const int silverBefore = stored("A", "_silver"), cupsBefore = stored("A", "_cups");

    server->Stop();
    rooms::RoomServerOptions roomOptions = PayingRoomService();
    std::vector<protocol::BattleOutcome> outcomes;
    roomOptions.payBattle = [&](const std::string& name, std::int64_t silver, protocol::BattleOutcome outcome) {
        outcomes.push_back(outcome);
        return accountsServer.PayBattle(name, silver, outcome);
    };
    server = std::make_unique<rooms::RoomServer>(roomOptions);
    ASSERT_TRUE(server->Start(&error)) << error;
    ASSERT_NO_FATAL_FAILURE(StartBattle("level"));
    // The room hears of its map as the lobby's master loads it (the service pays only a battle
    // fought on a map).
    ASSERT_TRUE(master->client->SendRaw(protocol::LoadScene{BATTLE_SCENE}));
    master->playground->roster->Find("A")->reward = 100.5f;
    master->playground->roster->Find("B")->reward = 40;
    master->client->SetRoomProperties({{Playground::RED_SCORE_KEY, protocol::Value(int32_t{2})},
                                       {Playground::BLUE_SCORE_KEY, protocol::Value(int32_t{2})},
                                       {Playground::ROUNDS_PLAYED_KEY, protocol::Value(int32_t{4})}});
    ASSERT_TRUE(PumpUntil([&] { return Score(*other, "b") == 2; }));
    PumpSeconds(PAID_BATTLE_SECONDS);
    master->playground->timeLeft = 10;
    ASSERT_TRUE(PumpUntil([&] { return outcomes.size() == 2; }, 8));
    EXPECT_EQ(outcomes, (std::vector<protocol::BattleOutcome>{protocol::BattleOutcome::Draw, protocol::BattleOutcome::Draw}));
    EXPECT_EQ(stored("A", "_silver"), silverBefore + 100);
    EXPECT_EQ(stored("B", "_silver"), silverBefore + 40);
    EXPECT_EQ(stored("A", "_cups"), cupsBefore);
    EXPECT_EQ(stored("B", "_cups"), cupsBefore);
    // Each client's roster calls it a draw too, and keeps its reward as it was.
    for (BattlePeer* p : {master, other}) {
        ASSERT_TRUE(p->playground) << p->nick;
        EXPECT_EQ(p->playground->roster->Outcome(), protocol::BattleOutcome::Draw) << p->nick;
    }
    EXPECT_FLOAT_EQ(master->playground->roster->Find("A")->reward, 100.5f);
    server->Stop();
    accountsServer.Stop();
}

// Three clients see one crash between A's and B's tanks; each calls the crash in on its own
// copies, as the physics does. The master alone decides it: each tank loses its share once,
// the same on every client, not once for every client that saw it.
TEST_F(OnlineBattleTest, ARamSeenByEveryClientCostsEachTankItsShareOnce) {
    ASSERT_NO_FATAL_FAILURE(StartBattle("ram"));
    BattlePeer& third = JoinThird("ram");
    TankController* a = master->playground->FindTank("A");
    TankController* b = master->playground->FindTank("B");
    const int full = a->MaxHealth;
    ASSERT_EQ(b->MaxHealth, full) << "two tanks of one model";
    auto crash = [&](BattlePeer& p, float speed) {
        TankController* mine = p.playground->FindTank("A");
        TankController* theirs = p.playground->FindTank("B");
        for (auto [self, other] : {std::pair{mine, theirs}, std::pair{theirs, mine}}) {
            engine::Collision2D hit;
            hit.otherCollider = self->gameObject().GetComponent<engine::Collider2D>();
            hit.collider = other->gameObject().GetComponent<engine::Collider2D>();
            hit.gameObject = &other->gameObject();
            hit.rigidbody = other->Rigidbody();
            hit.relativeVelocity = {0, speed};
            self->OnCollisionEnter2D(hit);
        }
    };
    const float mass = a->Rigidbody()->Mass();
    ASSERT_GT(mass, 0);
    // Equal masses share the force evenly: speed x 2 m x 0.0001 / 2, times 0.8 to 1.2.
    const float speed = 40;
    const float share = speed * mass * 0.0001f;
    ASSERT_GE(static_cast<int>(share * 0.8f), 4) << "a share large enough to tell once from thrice";
    for (auto& p : peers) crash(*p, speed);
    PumpSeconds(0.5f);
    for (auto& p : peers) {
        for (const char* nick : {"A", "B"}) {
            const int lost = full - p->playground->FindTank(nick)->Health;
            EXPECT_GE(lost, static_cast<int>(share * 0.8f)) << p->nick << " sees " << nick;
            EXPECT_LE(lost, static_cast<int>(share * 1.2f)) << p->nick << " sees " << nick;
        }
        EXPECT_EQ(p->playground->FindTank("A")->Health, a->Health) << p->nick << ": the master's figure";
        EXPECT_EQ(p->playground->FindTank("C")->Health, full) << p->nick;
    }

    // A ram that takes the last hit points is a death, listed once under the rammer.
    PumpSeconds(2.1f);  // the pair's cool-down
    b->SendSetHpFromMaster(1, 0);
    ASSERT_TRUE(PumpUntil([&] { return third.playground->FindTank("B")->Health == 1; }));
    for (auto& p : peers) crash(*p, speed);
    ASSERT_TRUE(PumpUntil([&] {
        for (auto& p : peers)
            if (!p->playground->KillFeed() || p->playground->KillFeed()->MsgList.empty()) return false;
        return true;
    }));
    PumpSeconds(0.5f);
    for (auto& p : peers) EXPECT_EQ(p->playground->KillFeed()->MsgList.size(), 1u) << p->nick;
}

// Two shells of B strike A; the first takes its last hit points, the second arrives at the wreck.
// Every client lists the one death once, under B, and counts B one kill and the damage dealt.
TEST_F(OnlineBattleTest, ADeathIsListedOnceAndCountsOnceForTheKiller) {
    ASSERT_NO_FATAL_FAILURE(StartBattle("death"));
    TankController* victimOnOther = other->playground->FindTank("A");
    const int full = victimOnOther->MaxHealth;
    victimOnOther->ReportHit(200, false, Team::blue, "B");
    victimOnOther->ReportHit(full, false, Team::blue, "B");
    victimOnOther->ReportHit(100, false, Team::blue, "B");
    ASSERT_TRUE(PumpUntil([&] {
        for (BattlePeer* p : {master, other})
            if (!p->playground->KillFeed() || p->playground->KillFeed()->MsgList.empty()) return false;
        return true;
    }));
    PumpSeconds(0.5f);
    for (BattlePeer* p : {master, other}) {
        EXPECT_EQ(p->playground->KillFeed()->MsgList.size(), 1u) << p->nick;
        const RosterEntry* b = p->playground->roster->Find("B");
        ASSERT_TRUE(b);
        EXPECT_EQ(b->kills, 1) << p->nick;
        EXPECT_EQ(b->damage, full) << p->nick << ": the hit points A had, no more";
        EXPECT_EQ(p->playground->roster->Find("A")->kills, 0) << p->nick;
    }
}

// Both players on red: the master ends the battle at its start for want of opponents, and
// every player sees why before the battle closes and the client goes back to the menu.
TEST_F(OnlineBattleTest, BattleWithoutOpponentsSaysSoBeforeItEnds) {
    master = &Connect("A", Team::red);
    other = &Connect("B", Team::red);
    ASSERT_TRUE(master->client->CreateRoom("alone", {}));
    ASSERT_TRUE(PumpUntil([&] { return master->client->InRoom(); }));
    ASSERT_TRUE(other->client->JoinRoom("alone"));
    ASSERT_TRUE(PumpUntil([&] {
        for (BattlePeer* p : {master, other})
            if (p->client->PlayerList().size() != 2) return false;
        return true;
    }));
    for (BattlePeer* p : {master, other}) {
        p->engine->LoadSceneNow(BATTLE_SCENE);
        p->engine->RunFrame(DT);
        p->playground = p->engine->scene().FindObjectOfType<Playground>();
        ASSERT_TRUE(p->playground);
    }
    ASSERT_TRUE(PumpUntil([&] { return other->events.Has(NetworkHub::FINISH_BATTLE_EVENT_CODE); }, 6));
    for (BattlePeer* p : {master, other}) {
        ASSERT_TRUE(p->playground) << p->nick;
        ASSERT_TRUE(p->playground->roundResult) << p->nick;
        EXPECT_TRUE(p->playground->roundResult->activeInHierarchy()) << p->nick;
        auto* text = p->playground->roundResult->GetComponent<engine::Text>();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text, Playground::NO_OPPONENTS_TEXT) << p->nick;
    }
    EXPECT_TRUE(PumpUntil([&] { return other->engine->scene().name() == Playground::MAIN_MENU_SCENE; }));
}

// Escape in an online battle asks first: the player stays in the room and the battle runs on
// for as long as the question is open or answered no; "Да" leaves the room for the menu, and
// the other player sees it.
TEST_F(OnlineBattleTest, EscapeAsksBeforeLeavingTheRoom) {
    ASSERT_NO_FATAL_FAILURE(StartBattle("escape"));
    engine::Engine& e = *other->engine;
    auto escape = [&] {
        e.input().SetKey(engine::Key::Escape, true);
        e.input().SetKey(engine::Key::Escape, false);
        PumpSeconds(0.1f);
    };
    auto question = [&]() -> ConfirmBox* { return Dialogs::Of(e).OpenConfirm(); };
    escape();
    ASSERT_NE(question(), nullptr);
    EXPECT_EQ(question()->Text(), "Покинуть бой?");
    PumpSeconds(2);
    EXPECT_TRUE(other->client->InRoom()) << "nothing left before the answer";
    EXPECT_EQ(e.scene().name(), BATTLE_SCENE);
    escape();  // Escape on the question answers no
    EXPECT_EQ(question(), nullptr);
    PumpSeconds(1);
    EXPECT_TRUE(other->client->InRoom());
    EXPECT_EQ(master->client->PlayerList().size(), 2u);

    escape();
    ASSERT_NE(question(), nullptr);
    question()->Yes();
    ASSERT_TRUE(PumpUntil([&] { return e.scene().name() == Playground::MAIN_MENU_SCENE; }));
    EXPECT_FALSE(other->client->InRoom());
    EXPECT_TRUE(PumpUntil([&] { return master->client->PlayerList().size() == 1; }));
}

}  // namespace

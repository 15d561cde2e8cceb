// The README's duel: two players join the room "duel" by name through a real room server on
// loopback, each with an engine of its own. The room's master gives the sides as the lobby
// does (nick-name order: red, blue) and starts the training map only once both sides have a
// player, so the two fight each other instead of the battle ending for want of opponents.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/NetworkSession.h"
#include "battle/BattleScenes.h"
#include "battle/Playground.h"
#include "battle/TeamRoster.h"
#include "net/NetworkHub.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/multiplayer/Client.h"
#include "platform/multiplayer/Player.h"
#include "platform/rx/MainThread.h"
#include "platform/rx/Sources.h"
#include "server/rooms/RoomServer.h"
#include "tank/TankController.h"

namespace {

constexpr float FRAME = 0.02f;

struct Window {
    std::string nick;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<app::NetworkSession> network;

    Playground* playground() { return engine->scene().FindObjectOfType<Playground>(); }
    uint8_t TeamOf(const std::string& name) {
        for (const mp::Player* p : network->client()->PlayerList())
            if (p->nickName == name) return p->GetTeam();
        return 0;
    }
};

class DuelTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = std::make_unique<rooms::RoomServer>(rooms::RoomServerOptions{});
        std::string error;
        ASSERT_TRUE(server_->Start(&error)) << error;
    }
    void TearDown() override {
        windows_.clear();
        server_->Stop();
    }

    Window& Open(const std::string& nick, bool rejoinAfterBattle = false) {
        auto w = std::make_unique<Window>();
        w->nick = nick;
        engine::EngineOptions options;
        options.headless = true;
        options.randomSeed = 3;
        w->engine = std::make_unique<engine::Engine>(options);
        RegisterBattleScenes(*w->engine);
        w->network = std::make_unique<app::NetworkSession>(*w->engine);
        app::NetworkOptions net;
        net.server = "127.0.0.1:" + std::to_string(server_->Port());
        net.room = "duel";
        net.nickName = nick;
        net.scene = "training";
        net.gameVersion = "test";
        net.rejoinAfterBattle = rejoinAfterBattle;
        std::string error;
        EXPECT_TRUE(w->network->Start(net, error)) << error;
        windows_.push_back(std::move(w));
        return *windows_.back();
    }

    // One frame of every window, each through its own client, the server around them. No
    // window is the process's "current" client: each game reaches its room through its engine.
    void Pump() {
        server_->Service(0);
        for (auto& w : windows_) w->engine->RunFrame(FRAME);
        server_->Service(0);
    }
    // Frames until `done` holds; false after `maxSeconds` of game time. Loopback delivers
    // within a service call, so no wall time needs to pass.
    bool PumpUntil(const std::function<bool()>& done, float maxSeconds = 6) {
        for (int frame = 0; frame < static_cast<int>(maxSeconds / FRAME); ++frame) {
            if (done()) return true;
            Pump();
        }
        return done();
    }
    void PumpSeconds(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / FRAME); ++i) Pump();
    }

    std::unique_ptr<rooms::RoomServer> server_;
    std::vector<std::unique_ptr<Window>> windows_;
};

TEST_F(DuelTest, TwoWindowsMeetOnOppositeSidesAndFight) {
    Window& ivan = Open("Ivan");
    ASSERT_TRUE(PumpUntil([&] { return ivan.network->client()->InRoom(); }));
    // Alone, the master waits: a battle without opponents would be over at once.
    PumpSeconds(1.5f);
    EXPECT_NE(ivan.engine->scene().name(), "training");

    Window& anna = Open("Anna");
    ASSERT_TRUE(PumpUntil([&] {
        return ivan.engine->scene().name() == "training" && anna.engine->scene().name() == "training" &&
               ivan.playground() && anna.playground() && ivan.playground()->myTank && anna.playground()->myTank;
    }));
    // Sides by nick-name order: "Anna" red, "Ivan" blue, the same on both clients.
    for (Window* w : {&ivan, &anna}) {
        EXPECT_EQ(w->TeamOf("Anna"), static_cast<uint8_t>(Team::red)) << w->nick;
        EXPECT_EQ(w->TeamOf("Ivan"), static_cast<uint8_t>(Team::blue)) << w->nick;
    }
    EXPECT_EQ(anna.playground()->MyTeam(), Team::red);
    EXPECT_EQ(ivan.playground()->MyTeam(), Team::blue);
    // Each window has the roster of its own battle.
    for (Window* w : {&ivan, &anna}) {
        const auto& roster = TeamRoster::Last(*w->engine);
        ASSERT_TRUE(roster) << w->nick;
        EXPECT_EQ(roster->localNickName, w->nick);
        EXPECT_EQ(roster->Me()->team, w->playground()->MyTeam()) << w->nick;
    }

    // The battle goes on: nobody is sent back to the menu, and each sees the other's tank
    // among its enemies.
    PumpSeconds(4);
    for (Window* w : {&ivan, &anna}) {
        EXPECT_EQ(w->engine->scene().name(), "training") << w->nick;
        Playground* p = w->playground();
        ASSERT_TRUE(p);
        EXPECT_FALSE(p->roundIsFinished) << w->nick;
        // Two players fight each other: the drill's targets stay out.
        EXPECT_EQ(p->tanks.size(), 2u) << w->nick;
        TankController* foe = p->FindTank(w == &ivan ? "Anna" : "Ivan");
        ASSERT_TRUE(foe) << w->nick;
        EXPECT_NE(foe->team, p->MyTeam()) << w->nick;
    }
}

// Two games in one process, as a bot host runs them: each keeps its own roster, its own ping
// figure (which caps its own tank's speed) and its own timers, which tick with its own frames.
TEST_F(DuelTest, TwoGamesInOneProcessKeepTheirOwnRosterPingAndTimers) {
    Window& ivan = Open("Ivan");
    Window& anna = Open("Anna");
    ASSERT_TRUE(PumpUntil([&] {
        return ivan.playground() && anna.playground() && ivan.playground()->myTank && anna.playground()->myTank;
    }));
    EXPECT_EQ(TeamRoster::Last(*ivan.engine)->Me()->name, "Ivan");
    EXPECT_EQ(TeamRoster::Last(*anna.engine)->Me()->name, "Anna");
    EXPECT_NE(TeamRoster::Last(*ivan.engine), TeamRoster::Last(*anna.engine));

    // A bad link on Ivan's side slows Ivan's tank only.
    TankController* ivanTank = ivan.playground()->myTank.Get();
    TankController* annaTank = anna.playground()->myTank.Get();
    const int fullSpeed = annaTank->EffectiveTopSpeed();
    NetworkHub::Ping(*ivan.engine).averagePing1sec = 900;
    NetworkHub::Ping(*anna.engine).averagePing1sec = 0;
    EXPECT_EQ(ivanTank->EffectiveTopSpeed(), 5);
    EXPECT_EQ(annaTank->EffectiveTopSpeed(), fullSpeed);
    EXPECT_GT(fullSpeed, 5);

    // A 0.1 s timer of each game: 0.24 s of Ivan's frames alone fire only Ivan's, twice.
    int ivanTicks = 0, annaTicks = 0;
    auto ivanTimer = rx::Interval(0.1, ivan.engine->mainThread().Timers()).Subscribe([&](int64_t) { ++ivanTicks; });
    auto annaTimer = rx::Interval(0.1, anna.engine->mainThread().Timers()).Subscribe([&](int64_t) { ++annaTicks; });
    for (int i = 0; i < 12; ++i) ivan.engine->RunFrame(FRAME);
    EXPECT_EQ(ivanTicks, 2);
    EXPECT_EQ(annaTicks, 0);
    // Both games' frames together: each timer still at its own pace, not twice as fast.
    for (int i = 0; i < 12; ++i) Pump();
    EXPECT_EQ(ivanTicks, 4);
    EXPECT_EQ(annaTicks, 2);
    ivanTimer.Dispose();
    annaTimer.Dispose();
}

// Bots leave the room and the service when a battle is over, as every player does, and come
// back for the next one: the master of the new room loads the battle afresh.
TEST_F(DuelTest, BotsComeBackForTheNextBattle) {
    Window& a = Open("Anna", true);
    Window& b = Open("Boris", true);
    int loads[2] = {0, 0};
    a.engine->AddSceneLoadedListener([&](engine::Scene&) { ++loads[0]; });
    b.engine->AddSceneLoadedListener([&](engine::Scene&) { ++loads[1]; });
    auto fighting = [&](Window& w) { return w.network->client()->InRoom() && w.playground() && w.playground()->myTank; };
    ASSERT_TRUE(PumpUntil([&] { return fighting(a) && fighting(b); }));
    const int before[2] = {loads[0], loads[1]};

    // What the battle's end does on every client: leave the room, then the service.
    ASSERT_TRUE(a.network->client()->LeaveRoom());
    ASSERT_TRUE(b.network->client()->LeaveRoom());
    auto facing = [&](Window& w) { return fighting(w) && w.playground()->tanks.size() == 2; };
    EXPECT_TRUE(PumpUntil([&] { return loads[0] > before[0] && loads[1] > before[1] && facing(a) && facing(b); }))
        << "back in the room, each in a new battle with the other's tank";
    EXPECT_EQ(a.engine->scene().name(), "training");
}

}  // namespace

// The computer's tank in a headless battle with real physics and a fixed frame time: it hunts
// down a parked enemy, holds fire while a wall stands between them, and backs out of a spot
// where it cannot drive on.

#include <algorithm>
#include <cmath>

#include "TankFixture.h"
#include "battle/BattleScenes.h"
#include "battle/TrainingRange.h"
#include "platform/engine/Log.h"
#include "platform/engine/physics/Collider2D.h"
#include "platform/engine/physics/PhysicsWorld.h"
#include "tank/BotTankInput.h"

namespace {

class BotTankInputTest : public TankFixture {
protected:
    BotTankInput& MakeBot(TankController& tank, float difficulty = 0.5f) {
        auto input = std::make_unique<BotTankInput>(tank, difficulty);
        BotTankInput& bot = *input;
        tank.SetInput(std::move(input));
        return bot;
    }
    TankController& Side(TankController& tank, Team team, const char* nick) {
        tank.team = team;
        tank.nickName = nick;
        return tank;
    }
    // A map wall (layer Wall) of the given size.
    engine::GameObject* Wall(engine::Vector2 center, engine::Vector2 size) {
        engine::GameObject* wall = scene().Instantiate("Map/Wall", {center, 0}, 0);
        wall->transform().SetLocalScale(size);
        wall->GetComponent<engine::BoxCollider2D>()->Refresh();  // shapes were made at unit scale
        return wall;
    }
    // A solid block the bot's probes do not look for (the Default layer): only the bot's own
    // standstill can tell it is stuck.
    void UnseenBlock(engine::Vector2 center, engine::Vector2 size) {
        engine::GameObject& block = scene().CreateObject("Block");
        block.transform().SetPosition({center, 0});
        block.transform().SetLocalScale(size);
        block.AddComponent<engine::BoxCollider2D>();
    }
};

TEST_F(BotTankInputTest, DrivesUpToAParkedEnemyAndDestroysIt) {
    // The bot's tank carries the name of its client ("Player"): hits count only in the sender's name.
    TankController& me = Side(Spawn("M24", {-20, -15}, 0), Team::blue, "Player");
    TankController& enemy = Side(Spawn("T-50", {20, 20}, 90), Team::red, "Target");
    Side(Spawn("T-50", {-20, -5}, 0), Team::blue, "Friend");  // nearer, but on our side
    BotTankInput& bot = MakeBot(me);
    float startDistance = engine::Vector2::Distance(me.transform().position().xy(), enemy.transform().position().xy());
    float closest = startDistance;
    int seconds = 0;
    for (; seconds < 90 && !enemy.IsExploded; ++seconds) {
        Seconds(1);
        closest = std::min(closest, engine::Vector2::Distance(me.transform().position().xy(),
                                                              enemy.transform().position().xy()));
        EXPECT_TRUE(!bot.target() || bot.target() == &enemy) << "only the enemy is a target";
    }
    EXPECT_TRUE(enemy.IsExploded) << "health left " << enemy.Health << " of " << enemy.MaxHealth;
    EXPECT_LT(closest, bot.firingDistance + 3) << "closed in from " << startDistance;
    EXPECT_GT(closest, bot.minDistance - 2) << "kept its distance";
    EXPECT_FALSE(me.IsExploded);
    // With the enemy gone there is nothing left to do.
    Seconds(2);
    EXPECT_EQ(bot.target(), nullptr);
    EXPECT_EQ(bot.mode, BotTankInput::Mode::Idle);
}

TEST_F(BotTankInputTest, HoldsFireWhileAWallIsInTheWayAndFiresOnceItIsGone) {
    TankController& me = Side(Spawn("T-50", {0, 0}, 0), Team::blue, "Player");
    Side(Spawn("T-50", {0, 16}, 180), Team::red, "Target");
    engine::GameObject* wall = Wall({0, 8}, {80, 1});
    BotTankInput& bot = MakeBot(me, 1);
    bool aimed = false;
    for (int f = 0; f < 200; ++f) {  // 4 s: far too short to drive round an 80-unit wall
        Frames(1);
        aimed = aimed || me.aimOnTarget;
        ASSERT_TRUE(me.reloaded) << "fired through the wall at frame " << f;
    }
    EXPECT_TRUE(aimed) << "the turret was on the enemy all along";
    EXPECT_FALSE(bot.lineOfFireClear);
    scene().Destroy(wall);
    bool fired = false;
    for (int f = 0; f < 100 && !fired; ++f) {
        Frames(1);
        fired = !me.reloaded;
    }
    EXPECT_TRUE(fired) << "a clear line of fire, and the gun is loaded";
}

struct StuckCase {
    const char* name;
    bool seenWalls;  // walls the probes see, or a block only the standstill gives away
};

class BotStuckTest : public BotTankInputTest, public ::testing::WithParamInterface<StuckCase> {};

TEST_P(BotStuckTest, BacksOutOfADeadEnd) {
    // Nose into a dead end: blocked ahead and on both sides, the enemy beyond.
    TankController& me = Side(Spawn("T-50", {0, 0}, 0), Team::blue, "Player");
    Side(Spawn("T-50", {0, 40}, 180), Team::red, "Target");
    if (GetParam().seenWalls) {
        Wall({0, 3.3f}, {7, 1});
        Wall({-2.6f, 1}, {1, 6});
        Wall({2.6f, 1}, {1, 6});
    } else {
        UnseenBlock({0, 3.3f}, {7, 1});
    }
    BotTankInput& bot = MakeBot(me);
    bool backedOff = false;
    float lowest = 0;
    for (int f = 0; f < 250; ++f) {  // 5 s
        Frames(1);
        backedOff = backedOff || bot.mode == BotTankInput::Mode::BackOff;
        lowest = std::min(lowest, me.transform().position().y);
    }
    EXPECT_TRUE(backedOff);
    EXPECT_LT(lowest, -2) << "reversed out of the dead end";
    EXPECT_FALSE(me.IsExploded);
}

INSTANTIATE_TEST_SUITE_P(Cases, BotStuckTest,
                         ::testing::Values(StuckCase{"WallsAhead", true}, StuckCase{"UnseenBlock", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The training drill: its targets are bots on the red team that find their way round the
// map's walls to the player standing at the spawn point, and their hits count.
TEST_F(BotTankInputTest, TrainingTargetsComeForThePlayerAndHurtHim) {
    engine::LogCapture log;
    RegisterBattleScenes(engine);
    ASSERT_TRUE(engine.LoadSceneNow("training"));
    Frames(3);
    Playground* pg = scene().FindObjectOfType<Playground>();
    ASSERT_NE(pg, nullptr);
    TankController* me = pg->myTank.Get();
    ASSERT_NE(me, nullptr);
    int bots = 0;
    for (auto& t : pg->tanks) {
        if (t.Get() == me) continue;
        EXPECT_EQ(t->team, Team::red);
        bots += dynamic_cast<BotTankInput*>(t->tankInput()) != nullptr;
    }
    EXPECT_EQ(bots, 2);
    for (int s = 0; s < 60 && me->Health == me->MaxHealth; ++s) Seconds(1);
    EXPECT_LT(me->Health, me->MaxHealth) << "no bot hit the player in a minute";
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0) << log.Text();
    EXPECT_FALSE(log.Contains("RegisterHit dropped")) << log.Text();
}

}  // namespace

// The training scene builds from its Tiled map: walls, spawn points, bonuses and the two
// parked targets, which a player can shoot until they explode.

#include "TankFixture.h"
#include "battle/BattleScenes.h"
#include "battle/TrainingRange.h"
#include "platform/engine/Log.h"
#include "platform/engine/tiled/TiledMap.h"

namespace {

class TrainingMapTest : public TankFixture {};

TEST_F(TrainingMapTest, BuildsTheMapWithThePlayerAndTwoTargets) {
    engine::LogCapture log;
    RegisterBattleScenes(engine);
    ASSERT_TRUE(engine.LoadSceneNow("training"));
    // Parked, for this look at the layout (by default the targets fight as bots).
    scene().FindObjectOfType<TrainingRange>()->targetsAreBots = false;
    Frames(3);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0) << log.Text();
    EXPECT_EQ(scene().FindGameObjectsWithTag("BlueSpawn").size(), 6u);
    EXPECT_EQ(scene().FindGameObjectsWithTag("RedSpawn").size(), 6u);
    EXPECT_EQ(scene().FindGameObjectsWithTag("Wall").size(), 8u);
    EXPECT_NE(scene().FindWithTag("ShieldBonus"), nullptr);
    Playground* pg = scene().FindObjectOfType<Playground>();
    ASSERT_NE(pg, nullptr);
    ASSERT_EQ(pg->tanks.size(), 3u);
    TankController* me = pg->myTank.Get();
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->team, Team::blue);
    for (auto& t : pg->tanks) {
        if (t.Get() == me) continue;
        EXPECT_EQ(t->team, Team::red);
        EXPECT_NE(t->nickName, me->nickName);
    }
    // Parked targets do not follow the player's keys.
    engine.input().SetAxisOverride("Vertical", 1);
    engine::Vector2 before = pg->tanks[1]->transform().position().xy();
    Frames(50);
    EXPECT_NEAR(engine::Vector2::Distance(before, pg->tanks[1]->transform().position().xy()), 0, 0.05f);
    EXPECT_GT(std::fabs(me->currentSpeed), 1);
}

TEST_F(TrainingMapTest, TiledObjectsTurnIntoWorldPlacements) {
    std::string error;
    auto map = engine::tiled::TiledMap::Parse(
        R"({"width": 10, "height": 4, "tilewidth": 32, "tileheight": 32, "layers": [
            {"type": "objectgroup", "name": "o", "objects": [
              {"id": 1, "type": "Wall", "x": 0, "y": 0, "width": 64, "height": 32},
              {"id": 2, "class": "BlueSpawn", "x": 160, "y": 64, "point": true, "rotation": 90},
              {"id": 3, "type": "Wall", "x": 32, "y": 32, "width": 64, "height": 32, "rotation": 90}]}]})",
        "inline", error);
    ASSERT_TRUE(map) << error;
    auto& objects = map->layers[0].objects;
    auto wall = map->ToWorld(objects[0]);
    EXPECT_NEAR(wall.center.x, -4, 1e-5);  // left edge of a 10-unit map, 2 wide
    EXPECT_NEAR(wall.center.y, 1.5f, 1e-5);
    EXPECT_EQ(wall.size, (engine::Vector2{2, 1}));
    auto spawn = map->ToWorld(objects[1]);
    EXPECT_EQ(objects[1].type, "BlueSpawn");
    EXPECT_NEAR(spawn.center.x, 0, 1e-5);
    EXPECT_NEAR(spawn.rotation, -90, 1e-5);
    auto turned = map->ToWorld(objects[2]);  // turned clockwise about its top-left corner
    EXPECT_NEAR(turned.center.x, 1 - 0.5f - 5, 1e-4);
    EXPECT_NEAR(turned.center.y, 2 - 1 - 1, 1e-4);
    for (const char* bad : {"[]", R"({"width": -3, "layers": []})",
                            R"({"layers": [{"type": "objectgroup", "objects": [{"x": "left"}]}]})"}) {
        EXPECT_FALSE(engine::tiled::TiledMap::Parse(bad, "bad", error)) << bad;
        EXPECT_NE(error.find("bad"), std::string::npos);
    }
}

// A full side at its spawn points: the longest tank of the game at every point, nobody
// touches anybody, so nobody loses hit points by ramming a teammate at the start.
TEST_F(TrainingMapTest, EverySpawnPointLeavesRoomForATank) {
    RegisterBattleScenes(engine);
    ASSERT_TRUE(engine.LoadSceneNow("training"));
    Frames(1);
    std::vector<TankController*> placed;
    for (const char* tag : {Playground::BLUE_SPAWN_TAG, Playground::RED_SPAWN_TAG}) {
        for (engine::GameObject* point : scene().FindGameObjectsWithTag(tag)) {
            TankController& tank = Spawn("M24", point->transform().position().xy(), point->transform().rotation());
            Script(tank);
            placed.push_back(&tank);
        }
    }
    ASSERT_EQ(placed.size(), 12u);
    Seconds(1.5f);
    for (TankController* tank : placed) EXPECT_EQ(tank->Health, tank->MaxHealth) << tank->nickName;
}

}  // namespace

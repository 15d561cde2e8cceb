// Every map the configuration can send a room to builds as a scene from its Tiled file and is
// fit for a battle of two sides of six: six spawn points a side, each with room for the
// longest tank away from walls, houses and the other spawn points, a capture zone, the
// scenery of a battle, and a way from every spawn point to the capture zone.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TankFixture.h"
#include "battle/BattleScenes.h"
#include "battle/CapController.h"
#include "platform/engine/Camera.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Log.h"
#include "platform/engine/physics/PhysicsWorld.h"
#include "platform/engine/render/Window.h"
#include "platform/engine/tiled/TiledMap.h"

namespace {

// The longest hull of the game (M24), half its size, and the room kept around it.
constexpr float HALF_WIDTH = 1.5f, HALF_LENGTH = 2.75f, MARGIN = 0.2f;
constexpr float STEP = 0.25f;
// Coarse way-finding: cells of a unit; a cell is open when a circle as wide as a hull (with a
// little room) touches no wall or house there.
constexpr float CELL = 1.0f, PASSAGE_RADIUS = HALF_WIDTH + 0.1f;

struct Footprint {
    engine::Vector2 center;
    float rotation;  // degrees counter-clockwise; a tank's length runs along its local y
    engine::Vector2 ToWorld(float u, float v) const {
        const float a = rotation * 3.14159265f / 180;
        return {center.x + u * std::cos(a) - v * std::sin(a), center.y + u * std::sin(a) + v * std::cos(a)};
    }
    bool Contains(engine::Vector2 p) const {
        const float a = -rotation * 3.14159265f / 180;
        const float dx = p.x - center.x, dy = p.y - center.y;
        const float u = dx * std::cos(a) - dy * std::sin(a), v = dx * std::sin(a) + dy * std::cos(a);
        return std::fabs(u) <= HALF_WIDTH + MARGIN && std::fabs(v) <= HALF_LENGTH + MARGIN;
    }
    template <typename F>
    void ForEachPoint(F&& f) const {
        for (float u = -HALF_WIDTH - MARGIN; u <= HALF_WIDTH + MARGIN + 1e-4f; u += STEP)
            for (float v = -HALF_LENGTH - MARGIN; v <= HALF_LENGTH + MARGIN + 1e-4f; v += STEP) f(ToWorld(u, v));
    }
};

// The maps of the game's configuration file.
std::vector<std::string> ConfiguredMaps() {
    std::ifstream in(engine::Engine::DefaultAssetDir() / "config.json");
    std::vector<std::string> maps;
    auto config = nlohmann::json::parse(in, nullptr, false);
    if (config.is_object() && config.contains("maps"))
        for (const auto& m : config["maps"])
            if (m.is_string()) maps.push_back(m.get<std::string>());
    return maps;
}

class BattleMapsConfigTest : public TankFixture {};

class BattleMapsTest : public TankFixture, public ::testing::WithParamInterface<std::string> {
protected:
    engine::LayerMask Mask(std::initializer_list<const char*> names) {
        engine::LayerMask mask;
        for (const char* name : names) mask.value |= 1u << engine.physicsSettings().LayerByName(name);
        return mask;
    }
};

// A room's master picks one of these at random; one without a scene ends the battle before it
// starts.
TEST_F(BattleMapsConfigTest, EveryConfiguredMapIsAScene) {
    RegisterBattleScenes(engine);
    const auto maps = ConfiguredMaps();
    EXPECT_GE(maps.size(), 3u);
    for (const std::string& name : maps) EXPECT_TRUE(engine.HasScene(name)) << name;
}

TEST_P(BattleMapsTest, SixSpawnPointsASideWithRoomAndAWayToTheBase) {
    const std::string name = GetParam();
    engine::LogCapture log;
    RegisterBattleScenes(engine);
    ASSERT_TRUE(engine.LoadSceneNow(name)) << name;
    Frames(1);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0) << log.Text();
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0) << log.Text();

    // The scenery of a battle.
    EXPECT_EQ(scene().FindObjectsOfType<CapController>().size(), 1u);
    for (const char* tag : {"Wall", "Building", "Bush"}) EXPECT_FALSE(scene().FindGameObjectsWithTag(tag).empty()) << tag;
    size_t bonuses = 0;
    for (const char* tag : {"MedicalBonusMini", "MedicalBonusBig", "ShieldBonus"})
        bonuses += scene().FindGameObjectsWithTag(tag).size();
    EXPECT_GE(bonuses, 3u);

    const engine::LayerMask solid = Mask({"Wall", "Building"});
    const engine::LayerMask base = Mask({"CapZone"});
    engine::PhysicsWorld& physics = scene().physics();
    std::vector<Footprint> spawns;
    for (const char* tag : {Playground::BLUE_SPAWN_TAG, Playground::RED_SPAWN_TAG}) {
        auto points = scene().FindGameObjectsWithTag(tag);
        EXPECT_EQ(points.size(), 6u) << tag;
        for (engine::GameObject* p : points) spawns.push_back({p->transform().position().xy(), p->transform().rotation()});
    }
    // Free ground under a tank at every point, and no tank on another.
    for (size_t i = 0; i < spawns.size(); ++i) {
        int blocked = 0, crowded = 0;
        spawns[i].ForEachPoint([&](engine::Vector2 p) {
            blocked += physics.OverlapPoint(p, solid) != nullptr;
            for (size_t j = 0; j < spawns.size(); ++j) crowded += j != i && spawns[j].Contains(p);
        });
        EXPECT_EQ(blocked, 0) << name << ": a wall or house under the tank at spawn point " << i << " ("
                              << spawns[i].center.x << ", " << spawns[i].center.y << ")";
        EXPECT_EQ(crowded, 0) << name << ": spawn point " << i << " overlaps another";
    }

    // A grid over the map: every spawn point's cell leads through open cells to the base.
    auto text = engine.resources().ReadAssetText("maps/" + name + ".json");
    ASSERT_TRUE(text);
    std::string error;
    auto map = engine::tiled::TiledMap::Parse(*text, name, error);
    ASSERT_TRUE(map) << error;
    const engine::Vector2 size = map->WorldSize();
    const int nx = static_cast<int>(size.x / CELL), ny = static_cast<int>(size.y / CELL);
    auto centre = [&](int x, int y) {
        return engine::Vector2{-size.x / 2 + (x + 0.5f) * CELL, -size.y / 2 + (y + 0.5f) * CELL};
    };
    std::vector<char> open(static_cast<size_t>(nx * ny)), goal(open.size());
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            open[y * nx + x] = physics.OverlapCircleAll(centre(x, y), PASSAGE_RADIUS, solid).empty();
            goal[y * nx + x] = physics.OverlapPoint(centre(x, y), base) != nullptr;
        }
    for (size_t i = 0; i < spawns.size(); ++i) {
        const int sx = static_cast<int>((spawns[i].center.x + size.x / 2) / CELL);
        const int sy = static_cast<int>((spawns[i].center.y + size.y / 2) / CELL);
        ASSERT_TRUE(sx >= 0 && sx < nx && sy >= 0 && sy < ny) << name << ": spawn point " << i << " off the map";
        std::vector<char> seen(open.size());
        std::deque<int> queue{sy * nx + sx};
        seen[queue.front()] = 1;
        bool reached = false;
        while (!queue.empty() && !reached) {
            const int c = queue.front();
            queue.pop_front();
            reached = goal[c];
            const int cx = c % nx, cy = c / nx;
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int x = cx + dx, y = cy + dy;
                if (x < 0 || x >= nx || y < 0 || y >= ny || seen[y * nx + x] || !open[y * nx + x]) continue;
                seen[y * nx + x] = 1;
                queue.push_back(y * nx + x);
            }
        }
        EXPECT_TRUE(reached) << name << ": no way for a tank from spawn point " << i << " to the capture zone";
    }
}

// Drawn off-screen: the player's tank comes by the battle's rule, a second after the start, at
// the first spawn point of the player's side (blue for a player without one), on the map's own
// ground; the minimap has drawn the whole map by then, and every sprite of it was found.
struct GroundCase {
    const char* map;
    bool (*looksRight)(int r, int g, int b);
};

class BattleSceneTest : public TankFixture, public ::testing::WithParamInterface<GroundCase> {};

TEST_P(BattleSceneTest, ThePlayersTankStartsAtItsSidesSpawnPointOnTheMapsGround) {
    const std::string name = GetParam().map;
    engine::OffscreenView view(640, 360);
    ASSERT_TRUE(view.ok());
    engine.AddSystem(&view);
    engine::LogCapture log;
    RegisterBattleScenes(engine);
    ASSERT_TRUE(engine.LoadSceneNow(name));
    Seconds(1.5f);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0) << log.Text();
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0) << log.Text();
    Playground* pg = scene().FindObjectOfType<Playground>();
    ASSERT_NE(pg, nullptr);
    TankController* me = pg->myTank.Get();
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->team, Team::blue);
    auto points = scene().FindGameObjectsWithTag(Playground::BLUE_SPAWN_TAG);
    ASSERT_FALSE(points.empty());
    EXPECT_LT(engine::Vector2::Distance(me->transform().position().xy(), points[0]->transform().position().xy()), 0.5f);
    // The ground beside the tank (the overhead display is above it).
    engine::Camera* camera = engine::Camera::main(scene());
    ASSERT_NE(camera, nullptr);
    engine::Vector2 at = camera->WorldToScreenPoint(me->transform().position().xy() + engine::Vector2{0, -3});
    const uint32_t p = view.PixelAt(static_cast<int>(at.x), static_cast<int>(at.y));
    const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    EXPECT_TRUE(GetParam().looksRight(r, g, b)) << name << ": ground " << r << ", " << g << ", " << b;
    engine.RemoveSystem(&view);
}

INSTANTIATE_TEST_SUITE_P(Maps, BattleMapsTest, ::testing::ValuesIn(ConfiguredMaps()),
                         [](const auto& info) { return info.param; });
// The training range places the player itself.
INSTANTIATE_TEST_SUITE_P(Maps, BattleSceneTest,
                         ::testing::Values(GroundCase{"desert", [](int r, int, int b) { return r > b + 40; }},
                                           GroundCase{"city", [](int r, int g, int b) {
                                               return std::abs(r - b) < 15 && std::abs(g - b) < 15 && r < 120;
                                           }}),
                         [](const auto& info) { return std::string(info.param.map); });

}  // namespace

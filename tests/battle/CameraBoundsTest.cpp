// The battle camera stops at the map's edge: with the tank in the middle it is over the tank;
// at a wall or in a corner the view stays inside the map (the tank leaves the middle of the
// screen) on every map, in landscape and held upright; on an axis where the map is smaller
// than the view the map sits in the middle. The spectator's whole-map view shows the whole
// map and nothing beyond it on its longer side.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "TankFixture.h"
#include "battle/BattleScenes.h"
#include "battle/SpectatorView.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Resources.h"
#include "tank/cameras/CameraController.h"

namespace {

// The map's rectangle as its Tiled file gives it (centred on the origin), read apart from
// the scene's own builder.
engine::Vector2 MapSize(engine::Engine& engine, const std::string& map) {
    auto text = engine.resources().ReadAssetText("maps/" + map + ".json");
    if (!text) return {};
    auto json = nlohmann::json::parse(*text);
    float pixelsPerUnit = 32;
    for (const auto& p : json["properties"])
        if (p["name"] == "pixelsPerUnit") pixelsPerUnit = p["value"].get<float>();
    return {json["width"].get<float>() * json["tilewidth"].get<float>() / pixelsPerUnit,
            json["height"].get<float>() * json["tileheight"].get<float>() / pixelsPerUnit};
}

struct Screen {
    int width, height;
};

class CameraBoundsTest : public TankFixture {
protected:
    // The map loaded on a screen of that size, without the battle's own spawn (the test
    // places the tank).
    void LoadMap(const std::string& map, Screen screen) {
        engine.SetScreenSize(screen.width, screen.height);
        RegisterBattleScenes(engine);
        ASSERT_TRUE(engine.LoadSceneNow(map));
        Playground* battle = scene().FindObjectOfType<Playground>();
        ASSERT_NE(battle, nullptr);
        battle->spawnMyTank = false;
        camera = engine::Camera::main(scene());
        ASSERT_NE(camera, nullptr);
        follow = camera->gameObject().GetComponent<CameraController>();
        ASSERT_NE(follow, nullptr);
        size = MapSize(engine, map);
        ASSERT_GT(size.x, 0);
    }

    // What is wrong with the view, per axis: beyond the map where the map is the larger, off
    // the map's middle where the view is; empty when it is right.
    std::string ViewFault() const {
        std::ostringstream fault;
        const engine::Vector2 centre = camera->transform().position().xy(), half = camera->HalfExtents();
        const float mapHalf[2] = {size.x * 0.5f, size.y * 0.5f};
        const float at[2] = {centre.x, centre.y}, view[2] = {half.x, half.y};
        const char* names[2] = {"x", "y"};
        for (int axis = 0; axis < 2; ++axis) {
            constexpr float EPS = 1e-3f;
            if (view[axis] <= mapHalf[axis]) {
                if (at[axis] - view[axis] < -mapHalf[axis] - EPS || at[axis] + view[axis] > mapHalf[axis] + EPS)
                    fault << names[axis] << ": view " << at[axis] - view[axis] << ".." << at[axis] + view[axis]
                          << " past the map's " << -mapHalf[axis] << ".." << mapHalf[axis] << "; ";
            } else if (std::fabs(at[axis]) > EPS) {
                fault << names[axis] << ": the map is smaller than the view but the view is centred at " << at[axis]
                      << "; ";
            }
        }
        return fault.str();
    }

    bool Shows(engine::Vector2 point) const {
        const engine::Vector2 centre = camera->transform().position().xy(), half = camera->HalfExtents();
        return std::fabs(point.x - centre.x) <= half.x + 1e-3f && std::fabs(point.y - centre.y) <= half.y + 1e-3f;
    }

    engine::Camera* camera = nullptr;
    CameraController* follow = nullptr;
    engine::Vector2 size;
};

struct Place {
    const char* what;
    float u, v;  // in halves of the map's size: -1 the left or bottom edge, 1 the right or top
};

constexpr Place PLACES[] = {
    {"middle", 0, 0},         {"left wall", -1, 0},         {"right wall", 1, 0},
    {"bottom wall", 0, -1},   {"top wall", 0, 1},           {"bottom left corner", -1, -1},
    {"top right corner", 1, 1}, {"top left corner", -1, 1}, {"bottom right corner", 1, -1},
};

// The player's follow camera: a light tank (the shortest view) and a heavy one (the longest)
// at every wall and corner of every map, on a landscape and an upright screen.
TEST_F(CameraBoundsTest, TheFollowCameraStopsAtTheMapsEdge) {
    const char* maps[] = {"training", "desert", "city"};
    const Screen screens[] = {{1280, 720}, {720, 1280}};
    const char* tanks[] = {"T-50", "KV-1"};
    for (const char* map : maps)
        for (Screen screen : screens)
            for (const char* model : tanks)
                for (const Place& place : PLACES) {
                    SCOPED_TRACE(std::string(map) + " " + std::to_string(screen.width) + "x" +
                                 std::to_string(screen.height) + " " + model + " at the " + place.what);
                    ASSERT_NO_FATAL_FAILURE(LoadMap(map, screen));
                    // A hull's length from the edge: as close as a tank gets to the outer wall.
                    const engine::Vector2 at{place.u * (size.x * 0.5f - 3), place.v * (size.y * 0.5f - 3)};
                    TankController& tank = Spawn(model, at);
                    follow->target = &tank.gameObject();
                    Frames(3);
                    const engine::Vector2 tankAt = tank.transform().position().xy();
                    EXPECT_EQ(ViewFault(), "");
                    EXPECT_TRUE(Shows(tankAt)) << "the tank at " << tankAt.x << "," << tankAt.y << " is on screen";
                    if (place.u == 0 && place.v == 0 && camera->HalfExtents().x < size.x * 0.5f &&
                        camera->HalfExtents().y < size.y * 0.5f) {
                        EXPECT_NEAR(camera->transform().position().x, tankAt.x, 1e-3f) << "over the tank in the middle";
                        EXPECT_NEAR(camera->transform().position().y, tankAt.y, 1e-3f);
                    }
                }
}

// The view rectangle's arithmetic on its own: clamped on each axis, the middle where the view
// is wider than the rectangle, untouched inside.
TEST(KeepViewInsideTest, ClampsEachAxisOrCentresTheSmallerMap) {
    struct Case {
        engine::Vector2 centre, half, expected;
    };
    const engine::Vector2 min{-45, -28}, max{45, 28};  // the desert
    const Case cases[] = {
        {{0, 0}, {32, 18}, {0, 0}},          // inside: untouched
        {{44, 0}, {32, 18}, {13, 0}},        // at the right wall
        {{-44, -27}, {32, 18}, {-13, -10}},  // the bottom left corner
        {{10, 27}, {11.8f, 21}, {10, 7}},    // upright screen at the top wall
        {{40, 20}, {60, 30}, {0, 0}},        // a view larger than the map on both axes
        {{40, 20}, {60, 18}, {0, 10}},       // wider than the map only
    };
    for (const Case& c : cases) {
        const engine::Vector2 kept = engine::Camera::KeepViewInside(c.centre, c.half, min, max);
        EXPECT_NEAR(kept.x, c.expected.x, 1e-4f) << c.centre.x << "," << c.centre.y;
        EXPECT_NEAR(kept.y, c.expected.y, 1e-4f) << c.centre.x << "," << c.centre.y;
    }
}

// The spectator's views: following a tank at a corner stays inside as the player's does; the
// whole-map view shows all of the map, centred, with its longer side filling the screen, in
// both orientations.
TEST_F(CameraBoundsTest, TheSpectatorsViewsStayOverTheMap) {
    const Screen screens[] = {{1280, 720}, {720, 1280}};
    for (const char* map : {"desert", "city"})
        for (Screen screen : screens) {
            SCOPED_TRACE(std::string(map) + " " + std::to_string(screen.width) + "x" + std::to_string(screen.height));
            ASSERT_NO_FATAL_FAILURE(LoadMap(map, screen));
            TankController& tank = Spawn("T-50", {size.x * 0.5f - 3, -(size.y * 0.5f - 3)}, 0, "Watched");
            MakeRemote(tank);  // somebody else's: the spectator owns no tank
            auto& view = scene().FindObjectOfType<Playground>()->gameObject().AddComponent<SpectatorView>();
            Frames(3);
            EXPECT_EQ(view.watched, "Watched");
            EXPECT_EQ(ViewFault(), "");
            EXPECT_TRUE(Shows(tank.transform().position().xy()));

            view.ShowWholeMap(true);
            Frames(2);
            EXPECT_EQ(ViewFault(), "");
            for (float u : {-1.0f, 1.0f})
                for (float v : {-1.0f, 1.0f})
                    EXPECT_TRUE(Shows({u * size.x * 0.5f, v * size.y * 0.5f})) << "the map's corner " << u << "," << v;
            const engine::Vector2 half = camera->HalfExtents();
            EXPECT_NEAR(std::min(half.x / (size.x * 0.5f), half.y / (size.y * 0.5f)), 1.0f, 1e-3f)
                << "no more than the map on its longer side";

            view.ShowWholeMap(false);
            Frames(2);
            EXPECT_EQ(ViewFault(), "");
            EXPECT_TRUE(Shows(tank.transform().position().xy()));
        }
}

}  // namespace

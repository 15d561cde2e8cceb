/*
 * Steps the camera components and the fading track mark through engine frames and checks what they
 * leave in the transform, the camera or the sprite. Each test builds its own Engine and creates
 * its objects by hand, so no scene is loaded and nothing carries over between tests. Fields are
 * set before the first frame, because that frame is where the components first act on them. The
 * frame length is passed in, so time is counted in frames: 250 frames of 0.02 make 5 s, whatever
 * the machine's speed.
 */
#include <gtest/gtest.h>

#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "tank/cameras/CameraConstantWidth.h"
#include "tank/cameras/CameraController.h"
#include "tank/cameras/CameraFollow2D.h"
#include "tank/cameras/MapCameraController.h"

using engine::Engine;
using engine::GameObject;

namespace {
engine::EngineOptions Headless(int w, int h) {
    engine::EngineOptions o;
    o.screenWidth = w;
    o.screenHeight = h;
    return o;
}
}  // namespace

TEST(CameraConstantWidthTest, KeepsTheWidthAcrossScreenShapes) {
    struct Case {
        int w, h;
        float widthOrHeight, expectedScale;
    };
    // WidthOrHeight blends between keeping the width (0) and keeping the height (1). The reference
    // aspect is 720/1280 = 0.5625 and the narrow screen's is 1080/2400 = 0.45, so keeping the
    // width needs 0.5625 / 0.45 = 1.25. Halfway between 1.25 and 1 lies 1.125.
    const Case cases[] = {
        {1080, 1920, 0, 1.0f},   // same aspect as the reference
        {1080, 2400, 0, 1.25f},  // narrower: (720/1280) / (1080/2400)
        {1080, 2400, 1, 1.0f},   // keep the height instead
        {1080, 2400, 0.5f, 1.125f},
    };
    for (const Case& c : cases) {
        Engine engine(Headless(c.w, c.h));
        GameObject& o = engine.scene().CreateObject("Main Camera");
        auto& cam = o.AddComponent<engine::Camera>();
        // This is the size that gets scaled, so it must be in place before the first frame: at
        // 1.25 it becomes 12.5.
        cam.orthographicSize = 10;
        o.AddComponent<CameraConstantWidth>().WidthOrHeight = c.widthOrHeight;
        engine.RunFrame(0.02f);
        EXPECT_NEAR(cam.orthographicSize, 10 * c.expectedScale, 1e-3) << c.w << "x" << c.h << " " << c.widthOrHeight;
    }
}

TEST(MapCameraControllerTest, RendersAtStartThenAtMostOncePerSecond) {
    Engine engine;
    GameObject& o = engine.scene().CreateObject("Map Camera");
    auto& cam = o.AddComponent<engine::Camera>();
    o.AddComponent<MapCameraController>();
    engine.RunFrame(0.001f);
    EXPECT_FALSE(cam.enabled()) << "the minimap camera never draws by itself";
    EXPECT_EQ(cam.renderCount, 1) << "its first image is asked for at start, not after a second";
    // The count includes the image from the start. Drawing on each frame would bring it to about
    // ten thousand.
    engine.RunFrames(10000, 0.001f);  // 10 s at 1000 frames per second
    EXPECT_GE(cam.renderCount, 9);
    EXPECT_LE(cam.renderCount, 10);
}

TEST(CameraControllerTest, FollowsTheTargetAndStaysWhenItIsDestroyed) {
    Engine engine;
    GameObject& camObject = engine.scene().CreateObject("Main Camera");
    camObject.transform().SetPosition({0, 0, -10});
    auto& controller = camObject.AddComponent<CameraController>();
    GameObject& tank = engine.scene().CreateObject("Tank");
    tank.transform().SetPosition({5, 7, 0});
    controller.target = &tank;
    engine.RunFrame(0.02f);
    EXPECT_EQ(camObject.transform().position(), (engine::Vector3{5, 7, -10})) << "keeps its own z";
    engine.scene().Destroy(&tank);
    // These frames run the controller with its target gone: the camera must keep its last place,
    // not jump to the origin or read the destroyed tank.
    engine.RunFrames(3, 0.02f);
    EXPECT_EQ(camObject.transform().position(), (engine::Vector3{5, 7, -10}));
}

TEST(CameraFollow2DTest, LeadsTheObjectInTheDirectionItLastMoved) {
    Engine engine;
    GameObject& player = engine.scene().CreateObject("Player");
    // The camera is never handed this object; it has to find the player by itself.
    player.tag = "Player";
    GameObject& camObject = engine.scene().CreateObject("Main Camera");
    camObject.transform().SetPosition({0, 0, -10});
    auto& follow = camObject.AddComponent<CameraFollow2D>();
    follow.offset = {-2, 1};
    engine.RunFrame(0.02f);
    EXPECT_EQ(camObject.transform().position(), (engine::Vector3{2, 1, -10})) << "offset x made positive, placed at once";
    player.transform().SetPosition({-3, 0, 0});
    // 8 s, enough for the smoothed motion to settle. The player at x = -3 moved left, so the lead
    // of 2 is now subtracted: -3 - 2 = -5.
    engine.RunFrames(400, 0.02f);
    EXPECT_TRUE(follow.faceLeft);
    EXPECT_NEAR(camObject.transform().position().x, -5, 0.01) << "leads to the left now";
    engine.scene().Destroy(&player);
    engine.RunFrames(5, 0.02f);  // the followed object is gone: the camera stops, nothing breaks
}

#include "platform/engine/render/SpriteRenderer.h"
#include "tank/TrackMarkController.h"

TEST(TrackMarkControllerTest, FadesOutOverTenSecondsThenGoes) {
    Engine engine;
    GameObject& mark = engine.scene().CreateObject("Track Mark");
    auto& sprite = mark.AddComponent<engine::SpriteRenderer>();
    sprite.color = {0.2f, 0.2f, 0.2f, 0.8f};
    mark.AddComponent<TrackMarkController>();
    // The handle can be asked whether the mark still exists, where a plain pointer would dangle
    // once the mark has removed itself.
    engine::Handle<GameObject> handle(&mark);
    engine.RunFrames(250, 0.02f);  // 5 s
    ASSERT_TRUE(handle);
    // Alpha follows the time left, 1 - 5/10 = 0.5, and not the starting value: fading down from
    // 0.8 would give 0.4 here.
    EXPECT_NEAR(sprite.color.a, 0.5f, 0.01f);
    EXPECT_FLOAT_EQ(sprite.color.r, 0.2f) << "only the alpha fades";
    // 501 frames in all, 10.02 s: the odd one carries the mark past its limit. The sprite goes
    // with it, so it must not be read from here on.
    engine.RunFrames(251, 0.02f);
    EXPECT_FALSE(handle) << "gone after 10 s";
}

// The overhead display over real tanks in a headless battle: the reload and track-repair
// countdowns, the placement box, fading where displays or tanks overlap, the damage text and
// clip counter; track-mark spacing; a display template without some of its children.

#include <algorithm>
#include <cmath>

#include "TankFixture.h"
#include "battle/BattleScenes.h"
#include "battle/TeamRoster.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Log.h"
#include "platform/engine/physics/Collider2D.h"
#include "platform/engine/physics/PhysicsWorld.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/CanvasGroup.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Slider.h"
#include "platform/engine/ui/Text.h"
#include "tank/TrackMarkController.h"
#include "tank/cameras/MapCameraController.h"

namespace {

using engine::Vector3;

class TankDisplayTest : public TankFixture {
protected:
    TankDisplayTest() {
        // The displays sit over their tanks as the battle camera sees them.
        engine::GameObject& cam = scene().CreateObject("Main Camera");
        cam.tag = "MainCamera";
        cam.transform().SetPosition({0, 0, -10});
        cam.AddComponent<engine::Camera>().orthographicSize = 21;
    }
    static float Alpha(TankController& tank) { return tank.TankUI->GetComponent<engine::CanvasGroup>()->alpha; }
};

TEST_F(TankDisplayTest, ReloadCountdownAndFillAfterAShot) {
    EXPECT_EQ(TankController::ReloadText(3.9f, 0.5f), "3");
    EXPECT_EQ(TankController::ReloadText(3.9f, 1.2f), "2");

    TankController& tank = Spawn("T-50", {0, 0});
    ASSERT_TRUE(tank.TankUI);
    EXPECT_EQ(tank.TankReloadCG->alpha, 0);
    tank.ReloadTime = 3.9f;
    tank.TryFire();
    EXPECT_EQ(tank.TankReloadCG->alpha, 1) << "a shot shows the reload indicator";
    Seconds(0.5f);
    EXPECT_EQ(tank.TankReloadText->text, "3");
    Seconds(0.7f);
    EXPECT_EQ(tank.TankReloadText->text, "2");
    EXPECT_NEAR(tank.TankReloadImage->fillAmount, 1.2f / 3.9f, 0.02f);
    Seconds(2.8f);
    EXPECT_TRUE(tank.reloaded);
    EXPECT_EQ(tank.TankReloadCG->alpha, 0) << "a finished reload hides it";
}

TEST_F(TankDisplayTest, RepairCountsDownTheLaterBreak) {
    struct Case {
        bool l, r;
        float lt, rt;
        float remaining;
    } cases[] = {
        {true, true, 2, 0, 5},      // the right side broke 2 s after the left
        {true, true, 1, 3, 4},      // the left broke last
        {true, false, 1.5f, 0, 3.5f},
        {false, true, 0, 4, 1},
        {true, true, 2, 2, 3},
        {false, false, 0, 0, -1},   // nothing to repair
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(TankController::TrackRepairRemaining(c.l, c.r, c.lt, c.rt, 5), c.remaining)
            << c.l << c.r << " " << c.lt << " " << c.rt;

    TankController& tank = Spawn("T-50", {0, 0});  // TrackRepairTime 5
    tank.SetTrackRPC("l", "fl", true);
    EXPECT_EQ(tank.TrackRepairCG->alpha, 1);
    EXPECT_EQ(tank.TrackRepairText->text, "") << "shown with an empty text at the break";
    Seconds(2);
    tank.SetTrackRPC("r", "fr", true);
    Seconds(0.5f);
    EXPECT_EQ(tank.TrackRepairText->text, "4") << "5 s for the right side, which broke 0.5 s ago";
    Seconds(2.7f);  // the left side is repaired, the right counts on
    EXPECT_FALSE(tank.lTrackTracked);
    EXPECT_EQ(tank.TrackRepairText->text, "1");
    Seconds(2);
    EXPECT_FALSE(tank.tracked);
    EXPECT_EQ(tank.TrackRepairCG->alpha, 0);
}

TEST(TankDisplayPlacement, LimitsTheDisplayToTheMapBox) {
    const Vector3 old{7, 7, -5};
    struct Case {
        const char* what;
        Vector3 p;
        bool limit, busy;
        Vector3 expected;
    } cases[] = {
        {"no limit", {40, 30, 0}, false, false, {40, 30, -5}},
        {"inside", {3, 4, 0}, true, false, {3, 4, -5}},
        {"right edge", {31.5f, 2, 0}, true, false, {31, 2, -5}},
        {"left edge", {-33, -4, 0}, true, false, {-31, -4, -5}},
        {"top", {5, 19.5f, 0}, true, false, {5, 19, -5}},
        {"top while busy", {5, 17.6f, 0}, true, true, {5, 17.3f, -5}},
        {"bottom", {5, -19.5f, 0}, true, false, {5, -19, -5}},
        {"low while busy stays free", {5, -18.5f, 0}, true, true, {5, -18.5f, -5}},
        {"below the busy bottom", {5, -19.5f, 0}, true, true, {5, -19, -5}},
        {"high while busy", {5, 17.5f, 0}, true, true, {5, 17.3f, -5}},
        {"a corner keeps the last place", {35, 25, 0}, true, false, old},
    };
    for (const Case& c : cases) {
        Vector3 got = TankController::PlaceUi(c.p, old, c.limit, 31, 19, c.busy);
        EXPECT_NEAR(got.x, c.expected.x, 1e-4) << c.what;
        EXPECT_NEAR(got.y, c.expected.y, 1e-4) << c.what << " got " << got.x << "," << got.y;
        EXPECT_EQ(got.z, c.expected.z) << c.what;
    }
}

TEST_F(TankDisplayTest, DisplayAtTheMapEdgeAndDropWhileReloading) {
    TankController& tank = Spawn("T-50", {30, 0});
    tank.LimitUiPosition = true;
    tank.transform().SetPosition({40, 0, 0});
    Frames(1);
    EXPECT_NEAR(tank.TankUI->transform().position().x, tank.UiXMax, 1e-4);
    tank.transform().SetPosition({0, 18, 0});  // the display point is above the top
    Frames(1);
    EXPECT_NEAR(tank.TankUI->transform().position().y, 19, 1e-4);
    tank.TryFire();
    Frames(1);
    EXPECT_NEAR(tank.UiYMax, 19 - 1.7f, 1e-4);
    EXPECT_NEAR(tank.TankUI->transform().position().y, 19 - 1.7f, 1e-4);
}

// The hit-point bar is drawn centred over its tank and clear above the hull, whichever way the
// hull faces, wherever the tank and the camera are, at any window size (the canvas scales from
// its reference resolution), for the own tank and another player's, standing or driving.
TEST_F(TankDisplayTest, DisplaySitsCentredAboveItsTankOnScreen) {
    struct Case {
        const char* what;
        float rotation;
        engine::Vector2 tank, camera;
        int width, height;
        bool remote;
        engine::Vector2 velocity;
    } cases[] = {
        {"facing up", 0, {0, 0}, {0, 0}, 1280, 720, false, {}},
        {"facing left", 90, {0, 0}, {0, 0}, 1280, 720, false, {}},
        {"facing right, camera following", 270, {12, -6}, {10, -5}, 1280, 720, false, {}},
        {"facing down, off centre", 180, {-15, 8}, {-12, 10}, 1280, 720, false, {}},
        {"turned 45, large window", 45, {5, 5}, {0, 0}, 1920, 1080, false, {}},
        {"turned 135, wide window", 135, {-8, -10}, {-5, -5}, 1600, 720, false, {}},
        {"another player's, facing left", 90, {20, 3}, {16, 0}, 1280, 720, true, {}},
        {"another player's, turned 300, small window", 300, {-20, -3}, {-18, 2}, 640, 360, true, {}},
        {"facing up, sliding right", 0, {14, -14}, {14, -14}, 1280, 720, false, {15, 0}},
        {"driving right", 270, {6, 12}, {6, 12}, 1280, 720, false, {15, 0}},
        {"driving up and left", 30, {-6, 12}, {-4, 10}, 1280, 720, false, {-7, 12}},
    };
    engine::Camera* camera = engine::Camera::main(scene());
    ASSERT_NE(camera, nullptr);
    for (const Case& c : cases) {
        engine.SetScreenSize(c.width, c.height);
        TankController& tank = Spawn("T-50", c.tank, c.rotation);
        if (c.remote) MakeRemote(tank);
        camera->transform().SetPosition({c.camera, -10});
        tank.Rigidbody()->SetVelocity(c.velocity);
        Frames(1);
        ASSERT_TRUE(tank.TankUI && tank.TankHpSlider) << c.what;
        // Where the hull is drawn: its centre and its highest corner on screen (y grows down).
        engine::Vector2 centre = camera->WorldToScreenPoint(tank.transform().position().xy());
        float hullTop = centre.y;
        for (engine::Vector2 corner : {engine::Vector2{-1.3f, -2.3f}, {1.3f, -2.3f}, {1.3f, 2.3f}, {-1.3f, 2.3f}})
            hullTop = std::min(hullTop, camera->WorldToScreenPoint(tank.transform().TransformPoint(corner)).y);
        engine::Canvas* canvas = engine::ui::CanvasOf(*tank.TankUI);
        ASSERT_NE(canvas, nullptr);
        engine::UiRect bar = engine::ui::RectOf(tank.TankHpSlider->gameObject());
        engine::Vector2 topLeft = canvas->CanvasToScreen({bar.x, bar.y + bar.h});
        engine::Vector2 bottomRight = canvas->CanvasToScreen({bar.x + bar.w, bar.y});
        EXPECT_NEAR((topLeft.x + bottomRight.x) / 2, centre.x, 0.5f) << c.what;
        EXPECT_LT(bottomRight.y, hullTop) << c.what << ": the bar's lower edge is above the hull";
        EXPECT_GT(topLeft.y, centre.y - c.height / 4.0f) << c.what << ": and close to it";
        scene().Destroy(tank.TankUI.Get());
        scene().Destroy(&tank.gameObject());
        Frames(1);
    }
}

TEST_F(TankDisplayTest, OverlapFadesTheLaterDisplayAndATankUnderADisplayFadesIt) {
    TankController& a = Spawn("T-50", {-10, 0});
    TankController& b = Spawn("Panzer III", {10, 0});
    Frames(2);
    EXPECT_EQ(Alpha(a), 1);
    EXPECT_EQ(Alpha(b), 1);

    // An enemy hull under a's display point (3.5 above a's centre).
    b.transform().SetPosition({-10, 4.5f, 0});
    Frames(2);
    EXPECT_FLOAT_EQ(Alpha(a), 0.4f);
    b.transform().SetPosition({10, -10, 0});
    Frames(2);
    EXPECT_EQ(Alpha(a), 1) << "a clear spot restores it";

    // Two displays side by side: the one drawn later fades and stays just after the other.
    b.transform().SetPosition({-8.5f, 0, 0});
    Frames(3);
    int ia = a.TankUI->transform().GetSiblingIndex(), ib = b.TankUI->transform().GetSiblingIndex();
    TankController& later = ia > ib ? a : b;
    TankController& earlier = ia > ib ? b : a;
    EXPECT_FLOAT_EQ(Alpha(later), 0.4f);
    EXPECT_TRUE(later.tankUiHitHitting);
    EXPECT_EQ(Alpha(earlier), 1);
    EXPECT_EQ(later.TankUI->transform().GetSiblingIndex(), earlier.TankUI->transform().GetSiblingIndex() + 1);
    Frames(5);
    EXPECT_FLOAT_EQ(Alpha(later), 0.4f) << "stable from frame to frame";

    a.Explode();
    Frames(1);
    EXPECT_EQ(Alpha(a), 0);
}

TEST_F(TankDisplayTest, MovesADisplayJustAfterTheOneItOverlaps) {
    TankController& a = Spawn("T-50", {0, 0});
    TankController& c = Spawn("M24", {0, -15});
    // Beside a, hull clear of a's: its display lands level with a's and within a's bar.
    TankController& b = Spawn("Panzer III", {2.8f, -0.4f});
    engine::Transform& canvas = *a.TankUI->transform().parent();
    // Created in the order a, c, b: b overlaps a and moves in right after it, before c.
    Frames(2);
    EXPECT_EQ(b.TankUI->transform().GetSiblingIndex(), a.TankUI->transform().GetSiblingIndex() + 1);
    EXPECT_GT(c.TankUI->transform().GetSiblingIndex(), b.TankUI->transform().GetSiblingIndex());
    // The setter clamps and leaves the child list whole.
    int count = canvas.childCount();
    c.TankUI->transform().SetSiblingIndex(1000);
    EXPECT_EQ(c.TankUI->transform().GetSiblingIndex(), count - 1);
    c.TankUI->transform().SetSiblingIndex(-3);
    EXPECT_EQ(c.TankUI->transform().GetSiblingIndex(), 0);
    EXPECT_EQ(canvas.childCount(), count);
}

// The battle's own interface (here a minimap made before any tank) draws over every tank's
// display, and the displays keep the order they were made in.
TEST_F(TankDisplayTest, DisplaysDrawUnderTheBattleInterface) {
    engine::GameObject* canvas = scene().Find("Canvas");
    ASSERT_NE(canvas, nullptr);
    engine::GameObject& minimap = scene().CreateObject("Minimap", &canvas->transform());
    TankController& first = Spawn("T-50", {-20, 0});
    TankController& second = Spawn("M24", {20, 0});
    TankController& third = Spawn("Panzer III", {0, 25});
    Frames(1);
    const int hud = minimap.transform().GetSiblingIndex();
    EXPECT_LT(first.TankUI->transform().GetSiblingIndex(), second.TankUI->transform().GetSiblingIndex());
    EXPECT_LT(second.TankUI->transform().GetSiblingIndex(), third.TankUI->transform().GetSiblingIndex());
    EXPECT_LT(third.TankUI->transform().GetSiblingIndex(), hud);
}

TEST_F(TankDisplayTest, ShowsClassNameHitPointsDamageAndClip) {
    TankController& clip = Spawn("AMX_40", {0, 0}, 0, "Миша");
    TankController& single = Spawn("T-50", {15, 0});
    Frames(1);
    EXPECT_EQ(clip.TankTypeText->text, TankClassGlyph(clip.TankType));
    EXPECT_EQ(clip.TankNameText->text, "Миша");
    EXPECT_EQ(clip.TankHpText->text, std::to_string(clip.MaxHealth) + "/" + std::to_string(clip.MaxHealth));
    EXPECT_TRUE(clip.ShellsCountText->gameObject().activeSelf());
    EXPECT_EQ(clip.ShellsCountText->text, "3");
    EXPECT_FALSE(single.ShellsCountText->gameObject().activeSelf()) << "one shell: no clip counter";
    EXPECT_EQ(clip.TankUI->name, "TankUI " + clip.ShortName + " (" + std::to_string(clip.tankID) + ")");
    clip.TryFire();
    Frames(1);
    EXPECT_EQ(clip.ShellsCountText->text, "2");

    clip.ApplyDamage(75, false);  // this client is the master
    Frames(1);
    EXPECT_EQ(clip.Health, clip.MaxHealth - 75);
    auto* damage = clip.TankDamageTextUI->GetComponent<engine::Text>();
    EXPECT_EQ(damage->text, "-75");
    EXPECT_EQ(clip.TankHpText->text, std::to_string(clip.MaxHealth - 75) + "/" + std::to_string(clip.MaxHealth));
    // Colours: the local side is blue; the slider background is the colour at 60 %.
    EXPECT_EQ(clip.UiColor, TeamRoster::blueColor);
    EXPECT_FLOAT_EQ(clip.TankHpSliderBG->color.a, 0.6f);
    // Rank 0 (the offline player) has a badge.
    EXPECT_TRUE(clip.RankImage->gameObject().activeSelf());
    EXPECT_EQ(clip.RankImage->sprite, "Ranks\\Ранг-0");
}

TEST_F(TankDisplayTest, MarksEvery064UnitsPerTrack) {
    TankController& tank = Spawn("T-50", {0, 0});
    MakeRemote(tank);  // its speed is what the stream says: 5 units/s
    for (int i = 0; i < 100; ++i) {  // 2 s
        tank.currentSpeed = 5;
        Frames(1);
    }
    size_t marks = scene().FindObjectsOfType<TrackMarkController>().size();
    // 0.128 s per mark and track ideally; a counter checked once per 0.02 s frame lays one
    // every 7 frames.
    EXPECT_GE(marks, 2u * 14);
    EXPECT_LE(marks, 2u * 16);
    auto* left = tank.leftTrackMarkPosition.Get();
    auto* right = tank.rightTrackMarkPosition.Get();
    ASSERT_TRUE(left && right);
    EXPECT_LT(left->transform().localPosition().x, 0);
    EXPECT_GT(right->transform().localPosition().x, 0);
    tank.currentSpeed = 0;
    Seconds(10.2f);
    EXPECT_TRUE(scene().FindObjectsOfType<TrackMarkController>().empty()) << "each mark fades out in 10 s";
}

TEST_F(TankDisplayTest, DustFollowsSpeedAndExhaustThrottle) {
    TankController& tank = Spawn("T-50", {0, 0});
    ASSERT_EQ(tank.dustEffects().size(), 4u);
    ASSERT_EQ(tank.exhaustEffects().size(), 1u);
    Script(tank).vertical = 1;
    Seconds(2);
    auto* dust = tank.dustEffects()[0]->GetComponentInChildren<engine::ParticleSystem>();
    float expected = std::clamp(std::fabs(tank.currentSpeed) * 40 / tank.EffectiveTopSpeed(), 2.0f, 12.0f);
    EXPECT_NEAR(dust->startSize, expected, 0.5f);
    EXPECT_GT(dust->particleCount(), 0);
    auto* exhaust = tank.exhaustEffects()[0]->GetComponentInChildren<engine::ParticleSystem>();
    EXPECT_FLOAT_EQ(exhaust->startSpeed, 3);
    EXPECT_FLOAT_EQ(exhaust->startSize, 1.2f);
    Script(tank).vertical = 0;
    Seconds(4);
    EXPECT_EQ(dust->startSize, 0) << "standing still raises no dust";
}

TEST_F(TankDisplayTest, TrainingDrillRunsCleanWithMinimap) {
    engine::LogCapture log;
    RegisterBattleScenes(engine);
    ASSERT_TRUE(engine.LoadSceneNow("training-drill"));
    Frames(150);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0) << log.Text();
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0) << log.Text();
    auto* minimap = scene().FindObjectOfType<MapCameraController>();
    ASSERT_NE(minimap, nullptr);
    EXPECT_GE(minimap->cam->renderCount, 2);
    EXPECT_LE(minimap->cam->renderCount, 3);
    Playground* pg = scene().FindObjectOfType<Playground>();
    ASSERT_NE(pg, nullptr);
    int displays = 0;
    for (auto& t : pg->tanks) displays += t && t->TankUI ? 1 : 0;
    EXPECT_EQ(displays, 4);
    EXPECT_FALSE(scene().FindObjectsOfType<TrackMarkController>().empty());
}

// A display template made by hand without some of the named children, and no rank badges:
// the display comes up, says which children it lacks and leaves those indicators out.
TEST(TankDisplayTemplate, MissingChildrenAreNamedAndLeftOut) {
    engine::EngineOptions options;
    options.assetDir = TANKS_TEST_DATA_DIR;
    options.randomSeed = 3;
    engine::Engine engine(options);
    engine.RegisterSceneBuilder("bare", [](engine::Scene& s) {
        s.CreateObject("Canvas").AddComponent<engine::Canvas>().renderMode = "ScreenSpaceCamera";
    });
    ASSERT_TRUE(engine.LoadSceneNow("bare"));
    engine::LogCapture log;
    engine::GameObject* object = engine.scene().Instantiate("Bare", {0, 0, 0}, 0);
    ASSERT_NE(object, nullptr);
    engine.RunFrames(30, 0.02f);
    auto* tank = object->GetComponent<TankController>();
    ASSERT_TRUE(tank->TankUI);
    EXPECT_TRUE(log.Contains("\"Slider/TankReload/TankReloadText\"")) << log.Text();
    EXPECT_TRUE(log.Contains("\"Slider/TrackRepair\"")) << log.Text();
    EXPECT_TRUE(log.Contains("\"Slider/TrackRepair/TrackRepairText\"")) << log.Text();
    EXPECT_FALSE(log.Contains("\"Slider/TankHPText\"")) << log.Text();
    EXPECT_FALSE(tank->TankReloadText);
    EXPECT_FALSE(tank->TrackRepairCG);
    EXPECT_EQ(tank->TankHpText->text, "300/300");
    EXPECT_FALSE(tank->RankImage->gameObject().activeSelf()) << "no badge picture, no badge";
    EXPECT_EQ(tank->RankImage->sprite, "");
    // The indicators that are there keep working; the missing ones are skipped.
    tank->SetTrackRPC("l", "fl", true);
    tank->Fire();
    engine.RunFrames(10, 0.02f);
    tank->SetHpFromMaster({250, 50}, true);
    engine.RunFrames(2, 0.02f);
    EXPECT_EQ(tank->TankHpText->text, "250/300");
    EXPECT_EQ(tank->TankDamageTextUI->GetComponent<engine::Text>()->text, "-50");
}

}  // namespace

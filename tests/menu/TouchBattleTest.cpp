// The touch build's battle screen: the battle canvas carries both on-screen sticks, registered
// with the engine's stick registry, and a battle on the training map is driven, aimed and fired
// by fingers fed through the engine's input (and by the mouse standing in for a finger). The
// same canvas carries the settings: its chat switch shows the battle chat and the
// transparency level reaches the sticks.

#include <cmath>

#include "MenuFixture.h"
#include "battle/Playground.h"
#include "battle/TrainingRange.h"
#include "hangar/SettingPanel.h"
#include "platform/engine/Math.h"
#include "platform/engine/ui/Image.h"
#include "tank/Joysticks.h"
#include "tank/ShellController.h"
#include "tank/TankController.h"
#include "tank/TouchStick.h"
#include "ui/MenuStreams.h"

namespace {

constexpr const char* LEFT = "Canvas/AndroidUI/JoyStickLeft";
constexpr const char* RIGHT = "Canvas/AndroidUI/JoyStickRight";

class TouchBattleTest : public MenuFixture {
protected:
    void StartBattle(bool touch, bool isSecondControl = false, bool chatOn = false) {
        Boot(touch);
        LogIn(chatOn, isSecondControl);
        engine().AddSceneLoadedListener([](engine::Scene& s) {
            if (auto* range = s.FindObjectOfType<TrainingRange>()) range->targetsAreBots = false;
        });
        Load("training");
        Frames(3);
        playground = scene().FindObjectOfType<Playground>();
        ASSERT_NE(playground, nullptr);
        me = playground->myTank.Get();
        ASSERT_NE(me, nullptr);
    }
    int Shells() { return static_cast<int>(scene().FindObjectsOfType<ShellController>().size()); }
    float TurretAngle() { return me->Turret->transform().rotation(); }
    // A finger on a stick, pushed by (dx, dy) of its radius (dy up).
    void Push(int finger, const char* stick, float dx, float dy) {
        engine().input().SetTouch(finger,
                                  ScreenPoint(At(stick), 0.5f + dx * 0.5f, 0.5f + dy * 0.5f), true);
    }
    void Lift(int finger, const char* stick) {
        engine().input().SetTouch(finger, ScreenPoint(At(stick)), false);
    }

    Playground* playground = nullptr;
    TankController* me = nullptr;
};

TEST_F(TouchBattleTest, FingersOnTheSticksDriveAimAndFire) {
    for (bool secondScheme : {false, true}) {
        SCOPED_TRACE(secondScheme ? "throttle-and-steer scheme" : "heading scheme");
        StartBattle(/*touch=*/true, secondScheme);
        EXPECT_TRUE(Shown(LEFT));
        EXPECT_FALSE(Shown("Canvas/DesktopUI"));
        EXPECT_TRUE(engine().cursorVisible) << "the mouse may stand in for a finger";
        Joysticks& sticks = Joysticks::Of(engine());
        EXPECT_EQ(sticks.LeftJoystick().stick, At(LEFT).GetComponent<TouchStick>());
        EXPECT_EQ(sticks.RightJoystick().stick, At(RIGHT).GetComponent<TouchStick>());

        // The left thumb pushes forward: the tank drives off.
        const engine::Vector2 start = me->transform().position().xy();
        const int shellsBefore = Shells();
        engine().input().SetTouch(1, ScreenPoint(At(LEFT)), true);
        Frames(1);
        Push(1, LEFT, 0, 0.9f);
        Frames(60);
        EXPECT_GT(engine::Vector2::Distance(start, me->transform().position().xy()), 1.0f);

        // The right thumb, held at the same time, turns the turret to the left of the screen
        // (the blue side starts facing right).
        const float turretBefore = TurretAngle();
        engine().input().SetTouch(2, ScreenPoint(At(RIGHT)), true);
        Frames(1);
        Push(2, RIGHT, -0.9f, 0);
        Frames(60);
        EXPECT_NEAR(me->turretTargetAngle, 90, 1);
        EXPECT_GT(std::fabs(engine::math::DeltaAngle(turretBefore, TurretAngle())), 20);
        EXPECT_EQ(Shells(), shellsBefore) << "no shot while the right stick is held";

        // Lifting the right thumb fires.
        Lift(2, RIGHT);
        Frames(2);
        EXPECT_GT(Shells(), shellsBefore);
        Lift(1, LEFT);
        Frames(1);
        EXPECT_EQ(sticks.LeftJoystick().Magnitude(), 0);
    }
}

TEST_F(TouchBattleTest, TheMouseStandsInForAFinger) {
    StartBattle(/*touch=*/true);
    const int shellsBefore = Shells();
    // Pressed on the right stick and released at its centre: a shot.
    Click(ScreenPoint(At(RIGHT)));
    Frames(2);
    EXPECT_GT(Shells(), shellsBefore);
}

TEST_F(TouchBattleTest, TransparencyReachesTheSticks) {
    Boot(/*touch=*/true);
    engine().preferences().SetFloat("transparent", 30);
    LogIn();
    Load("training");
    Frames(1);
    auto alpha = [&](const char* stick) {
        return At(stick).GetComponent<engine::Image>()->color.a;
    };
    auto handleAlpha = [&](const char* stick) {
        return At(std::string(stick) + "/Handle").GetComponent<engine::Image>()->color.a;
    };
    // The stored level: alpha 1 - 30 / 100 on both sticks and their handles.
    for (const char* stick : {LEFT, RIGHT}) {
        EXPECT_FLOAT_EQ(alpha(stick), 0.7f) << stick;
        EXPECT_FLOAT_EQ(handleAlpha(stick), 0.7f) << stick;
    }
    Click("Canvas/AndroidUI/MenuButton");
    EXPECT_TRUE(engine().cursorVisible) << "the pointer shows while the menu is open";
    Click("Canvas/MenuPanel/Panel/SettingsButton");
    Frames(1);
    // The player slides the transparency all the way: the sticks vanish, and it is stored.
    Click(ScreenPoint(At("Canvas/Settings/Panel/Transparency/Slider"), 1.0f));
    EXPECT_EQ(engine().preferences().GetFloat("transparent", -1), 100);
    EXPECT_FLOAT_EQ(alpha(LEFT), 0.0f);
    EXPECT_FLOAT_EQ(handleAlpha(RIGHT), 0.0f);
    EXPECT_FALSE(Shown("Canvas/Settings/Panel/ControlScheme"))
        << "no scheme change in the middle of a battle";
}

TEST_F(TouchBattleTest, ChatSwitchShowsAndHidesTheBattleChat) {
    StartBattle(/*touch=*/false, false, /*chatOn=*/false);
    EXPECT_TRUE(Shown("Canvas/DesktopUI"));
    EXPECT_FALSE(Shown("Canvas/AndroidUI"));
    EXPECT_FALSE(Shown("Canvas/Chat"));
    EXPECT_FALSE(engine().cursorVisible) << "the desktop aims with the pointer's own picture";
    Click("Canvas/DesktopUI/MenuButton");
    EXPECT_TRUE(engine().cursorVisible) << "the pointer shows while the menu is open";
    Click("Canvas/MenuPanel/Panel/SettingsButton");
    Frames(1);
    EXPECT_FALSE(Shown("Canvas/MenuPanel"));
    EXPECT_TRUE(engine().cursorVisible) << "and while the settings are open";
    Click("Canvas/Settings/Panel/Chat/On");
    EXPECT_TRUE(Shown("Canvas/Chat"));
    EXPECT_TRUE(Shown("Canvas/ChatButton"));
    EXPECT_FALSE(Shown("Canvas/ChatInput")) << "the input waits until the chat is opened";
    EXPECT_TRUE(AppState::Of(engine()).currentUser->ChatOn());
    Click("Canvas/Settings/Panel/Chat/Off");
    EXPECT_FALSE(Shown("Canvas/Chat"));
    EXPECT_FALSE(Shown("Canvas/ChatButton"));
    EXPECT_FALSE(AppState::Of(engine()).currentUser->ChatOn());
}

}  // namespace

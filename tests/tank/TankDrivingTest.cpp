// Throttle phases, the ping speed cap, the keyboard's slight push, the touch scheme-1
// hysteresis and the aim point, on a real tank in a real scene.

#include <cmath>

#include "TankFixture.h"
#include "account/AppState.h"
#include "net/NetworkHub.h"
#include "platform/engine/render/SpriteRenderer.h"
#include "tank/Joysticks.h"
#include "tank/KeyboardTankInput.h"
#include "tank/TouchTankInput.h"

namespace {

class TankDrivingTest : public TankFixture {
protected:
};

// One row of the throttle table: speed goes into currentSpeed and before into
// accelerationMultiplier ahead of a single DriveForward(1).
struct ThrottleCase {
    const char* what;
    float speed;
    float before;
    float expected;  // NAN: grows by the log build-up
};

TEST_F(TankDrivingTest, DriveForwardBrakesHoldsAndBuildsUpBySpeed) {
    TankController& tank = Spawn("T-50", {0, 0});
    const float dt = DT, brake = tank.BrakeForce;
    // The rows sit on both sides of the speed limits. At -2 the multiplier climbs from -0.5 by 1.5
    // x BrakeForce x 0.02, at -0.7 it is forced to 0, and -1 itself falls in neither range, so it
    // keeps -0.3.
    const ThrottleCase cases[] = {
        {"still reversing fast: brakes at 1.5 x BrakeForce", -2.0f, -0.5f, -0.5f + 1.5f * brake * dt},
        {"slow reverse: held at 0", -0.7f, -0.5f, 0.0f},
        {"exactly -1: unchanged", -1.0f, -0.3f, -0.3f},
        {"from -0.4 on: builds up", -0.4f, 0.2f, NAN},
        {"standing: builds up", 0.0f, 0.0f, NAN},
    };
    // All four fields are set again for each row, because DriveForward changes the multiplier and
    // one row's result must not leak into the next.
    for (const auto& c : cases) {
        tank.currentSpeed = c.speed;
        tank.speedRatio = 0.01f;
        tank.accelerationMultiplier = c.before;
        tank.isColliding = false;
        tank.DriveForward(1);
        if (std::isnan(c.expected)) {
            // The 0.01 repeats the speedRatio set above. Both logarithms are negative while
            // AccelerationForce is above 0.01, so the growth is positive; with a force of 1 it
            // would be 2/3 x 0.02, about 0.0133 a frame.
            float growth = std::log(0.01f / tank.AccelerationForce) / std::log(0.001f) * dt;
            EXPECT_NEAR(tank.accelerationMultiplier, c.before + growth, 1e-5) << c.what;
            EXPECT_GT(growth, 0) << c.what;
        } else {
            EXPECT_NEAR(tank.accelerationMultiplier, c.expected, 1e-5) << c.what;
        }
    }
}

// Coast has two ways down: below 0.1 units/s the multiplier drops from 0.8 straight to 0, while at
// 3 units/s it loses only one frame's worth of BrakeForce.
TEST_F(TankDrivingTest, CoastingBelowTenthOfAUnitStopsTheThrottleAtOnce) {
    TankController& tank = Spawn("T-50", {0, 0});
    tank.currentSpeed = 0.05f;
    tank.accelerationMultiplier = 0.8f;
    tank.Coast();
    EXPECT_EQ(tank.accelerationMultiplier, 0);
    tank.currentSpeed = 3;
    tank.accelerationMultiplier = 0.8f;
    tank.Coast();
    EXPECT_NEAR(tank.accelerationMultiplier, 0.8f - tank.BrakeForce * DT, 1e-6);
}

TEST_F(TankDrivingTest, PingCapsTheOwnTankOnlyFrom60ms) {
    TankController& tank = Spawn("T-50", {0, 0});  // 60 km/h forward, 20 back
    TankController& remote = Spawn("T-50", {10, 0});
    MakeRemote(remote);
    auto config = std::make_shared<Config>();
    // Fixes the upper ping limit, so that the 249 and 250 rows land on either side of it.
    config->max_ping = 250;
    AppState::Of(engine).RemoteConfig = config;
    // At 60 ms the top speed falls from 60 to 40 while reverse stays at 20, which is already
    // lower. From 250 ms both become 5, and -1 caps nothing.
    struct { int64_t ping; int top, reverse, remoteTop; } cases[] = {
        {-1, 60, 20, 60}, {59, 60, 20, 60}, {60, 40, 20, 60}, {249, 40, 20, 60}, {250, 5, 5, 60}, {900, 5, 5, 60},
    };
    for (auto& c : cases) {
        // Both tanks live in this engine and see the same ping, so the remote tank keeping its 60
        // shows that ownership decides who is capped.
        NetworkHub::Ping(engine).averagePing1sec = c.ping;
        EXPECT_EQ(tank.EffectiveTopSpeed(), c.top) << c.ping;
        EXPECT_EQ(tank.EffectiveReverseSpeed(), c.reverse) << c.ping;
        EXPECT_EQ(remote.EffectiveTopSpeed(), c.remoteTop) << c.ping;
    }
    // Above the cap the throttle no longer builds up.
    tank.currentSpeed = 45 / 3.6f;
    // Set by hand to go with 45 km/h out of 60, about 0.75. That speed is over the 40 cap but
    // under the tank's own top speed.
    tank.speedRatio = 0.76f;
    NetworkHub::Ping(engine).averagePing1sec = 60;
    tank.accelerationMultiplier = 0.3f;
    tank.DriveForward(1);
    EXPECT_FLOAT_EQ(tank.accelerationMultiplier, 0.3f);
    // One millisecond less lifts the cap. The same call at the same speed now builds up, so it was
    // the cap that held the multiplier at 0.3.
    NetworkHub::Ping(engine).averagePing1sec = 59;
    tank.DriveForward(1);
    EXPECT_GT(tank.accelerationMultiplier, 0.3f);
}

TEST_F(TankDrivingTest, FullThrottleReachesAboutTopSpeedAndStops) {
    TankController& tank = Spawn("T-50", {0, 0});
    Script(tank).vertical = 1;
    Seconds(6);
    // currentSpeed is in units per second and TopSpeed in km/h, hence the 3.6. The margin of 6 is
    // a tenth of this tank's 60 km/h.
    EXPECT_NEAR(tank.currentSpeed * 3.6f, tank.TopSpeed, 6);
    // At 60 km/h, about 16.7 units/s, six seconds would cover some 100 units, so 30 leaves ample
    // room for the build-up.
    EXPECT_GT(tank.transform().position().y, 30);  // facing up, it drove up
    Script(tank).vertical = 0;
    Seconds(6);
    EXPECT_LT(std::fabs(tank.currentSpeed), 0.2f);
}

TEST_F(TankDrivingTest, KeyboardSlightPushCallsNoThrottleButStillTurnsAndPushes) {
    TankController& tank = Spawn("T-50", {0, 0});
    // Takes the place of the script that Spawn installed; the axis overrides below reach the tank
    // through this input.
    tank.SetInput(std::make_unique<KeyboardTankInput>(tank));
    engine.input().SetAxisOverride("Vertical", 0.05f);
    engine.input().SetAxisOverride("Horizontal", 1);
    // A value in mid-range shows either call: DriveForward would raise it and Coast would lower
    // it.
    tank.accelerationMultiplier = 0.5f;
    Frames(1);
    EXPECT_FLOAT_EQ(tank.accelerationMultiplier, 0.5f);  // neither DriveForward nor Coast ran
    EXPECT_FALSE(tank.isDriving);
    EXPECT_TRUE(tank.isRotating);  // Turn ran
    Frames(1);
    EXPECT_GT(tank.currentSpeed, 0);  // ApplyEngineForce(0.05) pushed
}

TEST_F(TankDrivingTest, TurningKeyAgainstAWallDoesNotWindUpTheTarget) {
    TankController& tank = Spawn("T-50", {0, 0});
    tank.turning = true;
    // A stale target far from the hull. Blocked by a wall and not rotating, Turn must pull it back
    // to the hull's real rotation, or the tank would swing round by the stored angle once free.
    tank.targetHullRotation = 123;
    tank.deltaRotation = 0;
    tank.isColliding = true;
    tank.Turn(1, 0);
    EXPECT_NEAR(tank.targetHullRotation, tank.transform().rotation(), 1e-4);
    tank.isColliding = false;
    tank.Turn(1, 0);
    // Without a collision the target leads the hull by one frame of traverse only: at 40 degrees a
    // second that would be 0.8 degrees. A push to the right lowers the angle.
    EXPECT_NEAR(tank.targetHullRotation, tank.transform().rotation() - DT * tank.TraverseSpeed, 1e-3);
}

struct FakeStick : IStickControl {
    float h = 0, v = 0;
    std::string type = "left";
    float Horizontal() const override { return h; }
    float Vertical() const override { return v; }
    std::string StickType() const override { return type; }
    // Points the stick `degrees` clockwise from straight up, fully pushed.
    void Point(float degrees) {
        // Sine goes to the horizontal axis because the angle is measured from up: 0 gives (0, 1),
        // 90 gives (1, 0) and 180 gives (0, -1).
        h = std::sin(degrees * engine::DEG2RAD);
        v = std::cos(degrees * engine::DEG2RAD);
    }
};

// The order of the drive calls matters, since each answer depends on the direction kept from the
// one before: 120 degrees gives forward at first, but reverse after 140.
TEST_F(TankDrivingTest, SchemeOneKeepsDrivingForwardUntil135AndTurnsForwardWithin45) {
    TankController& tank = Spawn("T-50", {0, 0});
    FakeStick left, right;
    right.type = "right";
    // The sticks are registered by pointer, so what the test writes into them later is what the
    // input reads, and they must stay alive while it does.
    Joysticks::Of(engine).RegisterLeft(&left);
    Joysticks::Of(engine).RegisterRight(&right);
    TouchTankInput touch(tank, false);
    auto drive = [&](float degrees) {
        left.Point(degrees);
        touch.Drive();
        return touch.forward;
    };
    EXPECT_TRUE(drive(0));
    EXPECT_TRUE(drive(120));   // still forward, turning
    EXPECT_TRUE(touch.rotating);
    EXPECT_FALSE(drive(140));  // beyond 135: reverses
    EXPECT_FALSE(drive(120));
    EXPECT_FALSE(drive(50));   // a reversing tank needs the stick within 45
    EXPECT_TRUE(drive(40));
    // A stick at (0.2, 0.1) has magnitude 0.3 and counts as centred.
    left.h = 0.2f;
    left.v = 0.1f;
    // The magnitude is the sum of both axes, 0.2 + 0.1, and not the length of the vector, which
    // would be about 0.22.
    EXPECT_NEAR(Joysticks::Of(engine).LeftJoystick().Magnitude(), 0.3f, 1e-6);
    // Standing still makes the check sharper: Coast would zero the multiplier at this speed, so an
    // unchanged 0.4 rules it out as well.
    tank.currentSpeed = 0;
    tank.accelerationMultiplier = 0.4f;
    touch.Drive();
    EXPECT_FLOAT_EQ(tank.accelerationMultiplier, 0.4f);  // DriveForward(0): no build-up
}

TEST_F(TankDrivingTest, TouchFiresOnReleaseOfTheRightStickOnly) {
    TankController& tank = Spawn("T-50", {0, 0});
    FakeStick left, right;
    right.type = "right";
    Joysticks::Of(engine).RegisterLeft(&left);
    Joysticks::Of(engine).RegisterRight(&right);
    tank.SetInput(std::make_unique<TouchTankInput>(tank, false));
    Frames(1);
    EXPECT_TRUE(tank.reloaded);
    // The left stick is released first, while the gun is loaded; otherwise a gun that is still
    // loaded would prove nothing.
    Joysticks::Of(engine).OnStickReleased(left);
    EXPECT_TRUE(tank.reloaded);
    Joysticks::Of(engine).OnStickReleased(right);
    EXPECT_FALSE(tank.reloaded);  // fired
}

// The aim point draws its own picture while the turret is still turning and its "Aimed" picture
// once the turret is on target: one of the two, never both.
TEST_F(TankDrivingTest, AimPointDrawsOnePictureAtATime) {
    TankController& tank = Spawn("T-50", {0, 0});  // turret 50 degrees a second
    Frames(1);
    ASSERT_TRUE(tank.Aimpoint);
    engine::GameObject* point = tank.Aimpoint.Get();
    // The pictures the renderer would draw for the aim point: enabled renderers of active objects.
    auto drawn = [&] {
        // The names are collected instead of counted, so comparing with a one-element list fails
        // when both pictures are drawn, when none is, and when it is the wrong one.
        std::vector<std::string> sprites;
        for (engine::SpriteRenderer* s : scene().FindObjectsOfType<engine::SpriteRenderer>()) {
            engine::GameObject& o = s->gameObject();
            if (s->enabled() && (&o == point || o.transform().parent() == &point->transform()))
                sprites.push_back(s->sprite);
        }
        return sprites;
    };
    const std::vector<std::string> unaimed{"2D Tank Controller/Sprites/Aimpoint"};
    const std::vector<std::string> aimed{"2D Tank Controller/Sprites/Aimpoint Aimed"};
    // Each step goes on from where the last one left the turret. At 50 degrees a second, 120
    // degrees take 2.4 s and the steps allow 0.5 + 2.5; the 150 degrees back to -30 take 3 s and
    // get 0.2 + 3.5.
    struct Step {
        const char* what;
        float angle, seconds;
        bool onTarget;
    } steps[] = {
        {"held where it points", 0, 0.1f, true},
        {"turning toward 120", 120, 0.5f, false},
        {"arrived at 120", 120, 2.5f, true},
        {"turning back", -30, 0.2f, false},
        {"arrived back", -30, 3.5f, true},
    };
    for (const Step& s : steps) {
        Script(tank).turretAngle = s.angle;
        Seconds(s.seconds);
        EXPECT_EQ(tank.aimOnTarget, s.onTarget) << s.what;
        EXPECT_EQ(drawn(), s.onTarget ? aimed : unaimed) << s.what;
    }
    tank.InputEnabled = false;
    Frames(1);
    EXPECT_FALSE(tank.Aimpoint) << "no aim point without input";
}

}  // namespace

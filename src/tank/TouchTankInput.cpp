/*
 * Turns the two on-screen sticks into commands for one tank. Drive reads the left stick in one of
 * two schemes, chosen at construction: by heading, where the hull turns toward the stick's
 * direction, or by axes, as throttle and steering. Aim reads the right stick, whose release fires
 * through a subscription. The forward flag lasts between calls and decides when heading control
 * switches to reverse.
 */
#include "tank/TouchTankInput.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "tank/Joysticks.h"
#include "tank/TankController.h"

namespace {
constexpr float DEAD_ZONE = 0.3f;
}

TouchTankInput::TouchTankInput(TankController& tank, bool isSecondControl)
    : tank(tank), isSecondControl(isSecondControl) {
    // The gun fires when the finger leaves the right stick.
    engine::Handle<TankController> target(&tank);
    // The handle keeps a click from reaching a destroyed tank.
    subs.Add(Joysticks::Of(tank.engine()).rightJoystickClickedSubject().Subscribe([target](const bool&) {
        if (TankController* t = target.Get()) t->TryFire();
    }));
}

void TouchTankInput::Drive() {
    if (isSecondControl)
        DriveByAxes();
    else
        DriveByHeading();
}

void TouchTankInput::DriveByHeading() {
    StickReader& left = Joysticks::Of(tank.engine()).LeftJoystick();
    float m = left.Magnitude();
    // Inside the dead zone the direction choice resets to forward. A stick that is off centre but
    // within it still turns the hull, with zero drive.
    if (m <= DEAD_ZONE) {
        forward = true;
        if (m == 0) {
            rotating = false;
            return;
        }
    }
    float stickAngle = left.Angle();
    float d = std::fabs(engine::math::DeltaAngle(360 - stickAngle, tank.transform().rotation()));
    // Hysteresis: a tank driving forward keeps going forward until the stick points more than
    // 135 degrees off its front; a reversing one turns forward within 45 degrees.
    float threshold = forward ? 135.0f : 45.0f;
    rotating = d > 1;
    forward = d < threshold;
    float target;
    if (d < threshold) {
        tank.DriveForward(m > DEAD_ZONE ? m : 0);
        target = 360;
    } else {
        // Squaring softens reverse: a half-pushed stick gives -0.25, where forward would give 0.5.
        tank.DriveBackward(m > DEAD_ZONE ? -(m * m) : 0);
        // In reverse the tail leads. With the hull at 0 and the stick at 180, d is 180 and the
        // heading asked for is 0, so the tank backs up without turning.
        target = 180;
    }
    tank.TurnTowardHeading(target - stickAngle);
    tank.ApplyEngineForce(m);
}

void TouchTankInput::DriveByAxes() {
    StickReader& left = Joysticks::Of(tank.engine()).LeftJoystick();
    float m = left.Magnitude();
    if (m <= DEAD_ZONE) {
        tank.Coast();
        return;
    }
    float v = left.Vertical(), h = left.Horizontal();
    float av = std::fabs(v), ah = std::fabs(h);
    // Scales by the larger axis, so a mainly vertical push gives the stick's full magnitude. With
    // v 0.6, h 0.8 and m 1 the throttle is 0.75.
    float throttle = v * m / (av > ah ? av : ah);
    if (throttle > DEAD_ZONE)
        tank.DriveForward(throttle);
    else if (throttle < 0)
        tank.DriveBackward(throttle);
    else if (throttle == 0)
        tank.Coast();
    rotating = ah > 0.1f;
    float steer = ah > 0.1f ? h : 0;
    // Steering flips only when backing dominates: v -0.8, h 0.5 steers -0.5, while v -0.5, h 0.8
    // keeps 0.8.
    if (av > ah && throttle < 0) steer = -steer;
    tank.Turn(steer, throttle);
    tank.ApplyEngineForce(throttle);
}

void TouchTankInput::Aim() {
    StickReader& right = Joysticks::Of(tank.engine()).RightJoystick();
    if (right.Magnitude() == 0 && tank.IsLocallyOwned())
        tank.KeepTurretOnTarget();
    else
        tank.AimTurret(360 - right.Angle());
}

void TouchTankInput::UpdateEffects() {
    float m = Joysticks::Of(tank.engine()).LeftJoystick().Magnitude();
    tank.UpdateEngineSound(m);
    tank.UpdateEngineParticles(m);
}

bool TouchTankInput::ShowsAimLine() const { return Joysticks::Of(tank.engine()).RightJoystick().Magnitude() > 0; }

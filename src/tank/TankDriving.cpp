// Hull driving: the throttle (accelerationMultiplier) builds up, brakes and coasts with input and
// speed; the engine force pushes along the hull once per frame; steering moves a target angle
// that the physics step turns the body toward.

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"

#include "platform/engine/physics/Rigidbody2D.h"
#include "tank/NetworkStats.h"
#include "tank/TankController.h"

namespace {
constexpr float LN_0_001 = -6.907755279f;  // ln 0.001: the build-up is log base 0.001
constexpr int LAGGY_PING_MS = 60;
constexpr int LAGGY_SPEED_KMH = 40;
constexpr int MAX_PING_SPEED_KMH = 5;

// Caps the top speed, in km/h, by ping, and only for a tank this client owns. A limit of 60
// becomes 40 from a ping of 60 up to the maximum ping and 5 from there on, while a limit of 30
// stays 30 in the middle band because the smaller value wins.
int LimitForPing(int limit, bool owned, engine::Engine& engine) {
    if (!owned) return limit;
    int64_t ping = NetworkStats::AveragePing1sec(engine);
    if (ping < LAGGY_PING_MS) return limit;  // also a negative (unknown) ping
    if (ping < NetworkStats::MaxPing(engine)) return std::min(limit, LAGGY_SPEED_KMH);
    return std::min(limit, MAX_PING_SPEED_KMH);
}
}  // namespace

int TankController::EffectiveTopSpeed() const { return LimitForPing(TopSpeed, IsLocallyOwned(), engine()); }
int TankController::EffectiveReverseSpeed() const {
    return LimitForPing(ReverseSpeed, IsLocallyOwned(), engine());
}

// Must run before the throttle methods in a frame if they are to see fresh values. Without a body,
// the last speed and ratio stay in place.
void TankController::MeasureSpeed() {
    engine::Rigidbody2D* body = Rigidbody();
    if (!body) return;
    // The velocity is turned into the hull's own frame, so y is positive when rolling forward,
    // negative in reverse, and sideways slip is left out.
    currentSpeed = transform().InverseTransformDirection(body->velocity()).y;
    if (currentSpeed > 0) {
        int top = EffectiveTopSpeed();
        // The factor 3.6 turns units per second into km/h: 5 against a limit of 36 gives 18 / 36 +
        // 0.01 = 0.51. The added 0.01 keeps the ratio above zero, since the throttle code takes
        // its logarithm.
        speedRatio = (top > 0 ? currentSpeed * 3.6f / top : 0.0f) + 0.01f;
    } else if (currentSpeed < 0) {
        int reverse = EffectiveReverseSpeed();
        speedRatio = (reverse > 0 ? std::fabs(currentSpeed) * 3.6f / reverse : 0.0f) + 0.01f;
    } else {
        speedRatio = 0.01f;
    }
}

void TankController::DriveForward(float input) {
    isDriving = true;
    float dt = DeltaTime();
    // Forward input while still rolling backward brakes first: the throttle rises at 1.5 times
    // BrakeForce whatever the size of the input, and is zeroed near standstill so that the
    // build-up starts from nothing.
    if (currentSpeed < -1) {
        accelerationMultiplier += 1.5f * BrakeForce * dt;
    } else if (currentSpeed > -1 && currentSpeed < -0.4f) {
        accelerationMultiplier = 0;
    } else if (currentSpeed >= -0.4f && currentSpeed * 3.6f < EffectiveTopSpeed() && accelerationMultiplier < 1) {
        // The gain shrinks as speed grows. With AccelerationForce at 1, a ratio of 0.01 gives
        // about 0.67 per second at full input, and 0.51 gives about 0.10.
        accelerationMultiplier += std::log(speedRatio / AccelerationForce) / LN_0_001 * input * dt;
    }
    DriveTail(0.9f);
}

void TankController::DriveBackward(float input) {
    isDriving = true;
    float dt = DeltaTime();
    if (currentSpeed > 1) {
        accelerationMultiplier += -1.5f * BrakeForce * dt;
    } else if (currentSpeed > 0.4f && currentSpeed < 1) {
        accelerationMultiplier = 0;
    } else if (currentSpeed <= 0.4f && currentSpeed * 3.6f > -EffectiveReverseSpeed() && accelerationMultiplier > -1) {
        // Here input is negative, so the same positive logarithm term drives the throttle down
        // toward -1.
        accelerationMultiplier += std::log(speedRatio / AccelerationForce) / LN_0_001 * input * dt;
    }
    DriveTail(0.9f);
}

void TankController::DriveTail(float volumeTarget) {
    float magnitude = std::fabs(accelerationMultiplier);
    // Against an obstacle the throttle shrinks to match the speed really reached: a ratio of 0.01
    // at throttle 0.8 gives 0.0125 + 0.05 = 0.0625, cutting the throttle to 0.05 in one frame. A
    // zero throttle takes the factor 1, which avoids dividing by zero.
    float speedMultiplier = magnitude > 0 ? std::clamp(speedRatio / magnitude + 0.05f, 0.0f, 1.0f) : 1.0f;
    if (isColliding) accelerationMultiplier *= speedMultiplier;
    accelerationMultiplier = std::clamp(accelerationMultiplier, -1.0f, 1.0f);
    MoveRunningVolume(volumeTarget);
}

void TankController::Coast() {
    isDriving = false;
    float dt = DeltaTime();
    if (currentSpeed > 0 && accelerationMultiplier > 0)
        accelerationMultiplier -= BrakeForce * dt;
    else if (currentSpeed < 0 && accelerationMultiplier < 0)
        accelerationMultiplier += BrakeForce * dt;
    // The frame-sized brake steps can overshoot zero, so the throttle is cleared once the tank has
    // nearly stopped.
    if (currentSpeed > -0.1f && currentSpeed < 0.1f) accelerationMultiplier = 0;
    MoveRunningVolume(0.2f);
}

// The sign of the push comes from accelerationMultiplier alone. Input counts by size only, or a
// negative input times a negative throttle would push a reversing tank forward.
void TankController::ApplyEngineForce(float input) {
    if (tracked) input = 0;
    engine::Rigidbody2D* body = Rigidbody();
    if (!body) return;
    float force = DeltaTime() * accelerationMultiplier * std::fabs(input) * EnginePower * 200000.0f;
    body->AddRelativeForce({0, force});
}

// Records how far the hull really turned since the last call. Both steering methods call it at
// their end, so their check for a blocked hull reads the value of the previous steered frame.
void TankController::UpdateDeltaRotation() {
    engine::Vector2 up = transform().up();
    deltaRotation = engine::Vector2::Angle(up, previousRotation_);
    previousRotation_ = up;
}

void TankController::Turn(float horizontal, float vertical) {
    if (horizontal == 0) {
        turning = false;
        isRotating = false;
        return;
    }
    isRotating = true;
    // The first steered frame starts from the hull's actual rotation; otherwise the target would
    // carry on from where an earlier turn left it.
    if (!turning) {
        targetHullRotation = transform().rotation();
        turning = true;
    }
    // A hull that touches something and did not turn has its target pulled back to where it
    // stands, so the target cannot run ahead and swing the hull round once it is free.
    if (deltaRotation == 0 && std::fabs(horizontal) == 1 && isColliding)
        targetHullRotation = transform().rotation();
    else
        targetHullRotation -= DeltaTime() * invertReverseMultiplier * TraverseSpeed * horizontal;
    if (vertical < 0 && InvertReverseSteering) {
        // Steering flips gradually while reversing: each call covers 5% of the remaining gap to
        // -1, so 1 goes to 0.9 and then to 0.805.
        invertReverseMultiplier = engine::math::Lerp(invertReverseMultiplier, -1, 0.05f);
    } else if (vertical >= 0) {
        invertReverseMultiplier = engine::math::Lerp(invertReverseMultiplier, 1, 0.05f);
    } else if (invertReverseMultiplier < 0.95f) {
        invertReverseMultiplier = engine::math::Lerp(invertReverseMultiplier, 1, 0.05f);
    } else {
        invertReverseMultiplier = 1;
    }
    UpdateDeltaRotation();
    MoveRunningVolume(0.9f);
}

// Steers by a wanted heading instead of a left or right axis. An angle of 0 means no request and
// ends the turn.
void TankController::TurnTowardHeading(float angle) {
    if (tracked) return;
    if (angle == 0) {
        turning = false;
        isRotating = false;
        return;
    }
    isRotating = true;
    if (!turning) {
        targetHullRotation = transform().rotation();
        turning = true;
    }
    if (deltaRotation == 0 && isColliding) {
        targetHullRotation = transform().rotation();
    } else {
        float d = engine::math::DeltaAngle(angle, targetHullRotation);
        // Within one degree the target is left alone, so it does not jitter around the heading.
        // Outside that it moves by at most one step the short way round: heading 350, target 10
        // and step 3 give 7.
        if (std::fabs(d) > 1) {
            float step = TraverseSpeed * DeltaTime();
            targetHullRotation = engine::math::Repeat(targetHullRotation - std::clamp(d, -step, step), 360.0f);
        }
    }
    UpdateDeltaRotation();
    MoveRunningVolume(0.9f);
}

void TankController::DriveWithAxes(float vertical, float horizontal) {
    if (vertical > 0.1f)
        DriveForward(vertical);
    else if (vertical < 0)
        DriveBackward(vertical);
    else if (vertical == 0)
        Coast();
    // A slight analogue push (0, 0.1] neither drives nor coasts this frame.
    Turn(horizontal, vertical);
    // Runs after the throttle update so that the force uses this frame's value. When coasting the
    // input is 0, so no engine force is applied and only the stored throttle decays.
    ApplyEngineForce(vertical);
}

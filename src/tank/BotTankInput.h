#pragma once
// A tank driven by the computer: it picks the nearest living enemy, drives to a firing
// distance around walls and buildings, turns the turret onto the enemy and fires when the gun
// is loaded, on target and the line of fire is free of walls. It reacts with a delay and aims
// with a little jitter, both set by `difficulty`, so it plays like a person rather than a
// wall-hack sniper. Its chance comes from the engine's random generator: a seeded engine
// replays a bot exactly.

#include "platform/engine/Handle.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Math.h"
#include "tank/ITankInput.h"

class TankController;

class BotTankInput : public ITankInput {
public:
    enum class Mode { Idle, Chase, Hold, BackOff };

    // `difficulty` from 0 (slow, wild) to 1 (quick, steady); clamped.
    explicit BotTankInput(TankController& tank, float difficulty = 0.5f);

    TankController& tank;

    // --- tuning ---
    float difficulty = 0.5f;
    float firingDistance = 14;  // the bot closes in to about this far, then holds
    float minDistance = 7;      // closer than this it backs away
    float fireRange = 60;       // never shoots at enemies further than this
    float probeLength = 7;      // how far ahead the obstacle probes reach
    float thinkInterval = 0.25f;  // seconds between decisions (target, path, jitter)

    // --- what it decided (read by tests) ---
    Mode mode = Mode::Idle;
    float vertical = 0, horizontal = 0;
    float aimAngle = 0;            // world degrees the turret turns toward
    bool lineOfFireClear = false;  // the last check toward the target found no wall
    TankController* target() const { return target_.Get(); }
    // Seconds from first sight of a target to the first shot at it.
    float ReactionDelay() const;
    // Largest aim error in degrees.
    float AimJitter() const;

    void ReadInput() override;
    void Drive() override;
    void Aim() override;
    void UpdateEffects() override;
    void SuppressMovement() override { suppressed_ = true; }
    bool IsTurning() const override { return horizontal != 0 && !suppressed_; }
    void Release() override {}
    bool ShowsAimLine() const override { return false; }

private:
    void Think();
    TankController* PickTarget() const;
    bool LineOfFireClear(const TankController& enemy) const;
    // Free distance along `angle` (world degrees) for a body as wide as the hull.
    float Clearance(float angle) const;
    // The heading closest to `desired` whose way ahead is free; `desired` when all are blocked.
    float SteerAround(float desired, bool& blocked);
    void WatchForStuck(float dt);
    void StartBackOff();
    void Steer(float heading, float throttle);

    engine::Handle<TankController> target_;
    engine::LayerMask obstacles_, shellStoppers_;
    float thinkTimer_ = 0;
    float sightTime_ = 0;
    float jitter_ = 0;
    float heading_ = 0, throttle_ = 0;
    float stuckTime_ = 0, backOffTime_ = 0, detourTime_ = 0, detourAngle_ = 0;
    float backOffTurn_ = 1;
    float detourSide_ = 0;  // +1 counter-clockwise, -1 clockwise, 0 none
    bool suppressed_ = false;
};

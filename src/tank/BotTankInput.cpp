#include "tank/BotTankInput.h"

#include <algorithm>
#include <cmath>

#include "tank/Battlefield.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/physics/PhysicsWorld.h"
#include "tank/TankController.h"

using engine::Vector2;
using engine::math::AngleOfUp;
using engine::math::DeltaAngle;
using engine::math::UpVector;

namespace {

// Half the width of a hull, for the side probes.
constexpr float HULL_HALF_WIDTH = 1.2f;
// Free way ahead below this (from the hull's centre) counts as a wall at the nose.
constexpr float BLOCKED_CLEARANCE = 3.6f;
// Driving on full throttle slower than this (units/s) for STUCK_SECONDS means stuck.
constexpr float STUCK_SPEED = 0.5f;
constexpr float STUCK_SECONDS = 1.0f;
constexpr float BACK_OFF_SECONDS = 1.3f;
constexpr float DETOUR_SECONDS = 2.0f;
constexpr float DETOUR_ANGLE = 60;
// Steering: degrees off the heading that give full lock; beyond TURN_IN_PLACE the tank stops
// to turn, beyond SLOW_TURN it drives at half throttle.
constexpr float FULL_LOCK = 25, TURN_IN_PLACE = 75, SLOW_TURN = 35;
// Headings tried around an obstacle, as offsets from the wanted one.
constexpr float DETOURS[] = {0, 25, 50, 75, 100, 135};

engine::LayerMask MaskOf(const engine::PhysicsSettings& settings, std::initializer_list<const char*> names) {
    engine::LayerMask mask;
    for (const char* name : names) {
        int layer = settings.LayerByName(name);
        if (layer >= 0 && layer < 32) mask.value |= 1u << layer;
    }
    return mask;
}

bool Alive(const TankController& t) { return !t.IsExploded && t.Health > 0 && t.isPlaygroundTank && !t.destroyed(); }

}  // namespace

BotTankInput::BotTankInput(TankController& tank, float difficulty)
    : tank(tank), difficulty(std::clamp(difficulty, 0.0f, 1.0f)) {
    const auto& settings = tank.engine().physicsSettings();
    obstacles_ = MaskOf(settings, {"Wall", "Building", "Water"});
    shellStoppers_ = MaskOf(settings, {"Wall", "Building"});
    aimAngle = tank.Turret ? tank.Turret->transform().rotation() : tank.transform().rotation();
    heading_ = tank.transform().rotation();
    // Bots that start together do not all decide in the same frame.
    thinkTimer_ = tank.engine().RandomRange(0, thinkInterval);
}

float BotTankInput::ReactionDelay() const { return engine::math::Lerp(0.9f, 0.25f, difficulty); }
float BotTankInput::AimJitter() const { return engine::math::Lerp(5.0f, 0.8f, difficulty); }

void BotTankInput::ReadInput() {
    suppressed_ = false;
    float dt = tank.DeltaTime();
    thinkTimer_ -= dt;
    if (thinkTimer_ <= 0) {
        thinkTimer_ += thinkInterval;
        Think();
    }
    if (mode == Mode::BackOff) {
        backOffTime_ -= dt;
        vertical = -1;
        horizontal = backOffTurn_;
        if (backOffTime_ <= 0) {
            mode = Mode::Chase;
            stuckTime_ = 0;
            vertical = horizontal = 0;
        }
    } else {
        Steer(heading_, throttle_);
        WatchForStuck(dt);
    }
    if (detourTime_ > 0) detourTime_ -= dt;

    TankController* enemy = target_.Get();
    if (!enemy || !Alive(*enemy)) return;
    sightTime_ = lineOfFireClear ? sightTime_ + dt : 0;
    float distance = Vector2::Distance(enemy->transform().position().xy(), tank.transform().position().xy());
    // The wall check runs again at the moment of the shot: the one from the last decision may
    // be a quarter of a second old.
    if (tank.reloaded && tank.aimOnTarget && sightTime_ >= ReactionDelay() && distance <= fireRange &&
        LineOfFireClear(*enemy))
        tank.TryFire();
}

void BotTankInput::Think() {
    TankController* previous = target_.Get();
    TankController* enemy = PickTarget();
    target_ = enemy;
    if (enemy != previous) sightTime_ = 0;
    if (!enemy) {
        mode = mode == Mode::BackOff ? mode : Mode::Idle;
        throttle_ = 0;
        lineOfFireClear = false;
        return;
    }
    float jitter = AimJitter();
    jitter_ = tank.engine().RandomRange(-jitter, jitter);
    Vector2 me = tank.transform().position().xy();
    Vector2 them = enemy->transform().position().xy();
    Vector2 gun = tank.Turret ? tank.Turret->transform().position().xy() : me;
    aimAngle = AngleOfUp(them - gun) + jitter_;
    lineOfFireClear = LineOfFireClear(*enemy);
    if (mode == Mode::BackOff) return;

    float distance = Vector2::Distance(me, them);
    float towardEnemy = AngleOfUp(them - me);
    if (distance > firingDistance || !lineOfFireClear) {
        // Close in, or find a way round the wall between us.
        mode = Mode::Chase;
        float wanted = towardEnemy + (detourTime_ > 0 ? detourAngle_ : 0);
        bool blocked = false;
        heading_ = SteerAround(wanted, blocked);
        throttle_ = 1;
        if (blocked) StartBackOff();
    } else {
        // In range with a clear shot: face the enemy (front armour, a hull gun's arc) and hold,
        // or back away when it is too close.
        mode = Mode::Hold;
        heading_ = towardEnemy;
        throttle_ = distance < minDistance && Clearance(towardEnemy + 180) > BLOCKED_CLEARANCE ? -0.7f : 0;
    }
}

TankController* BotTankInput::PickTarget() const {
    std::vector<TankController*> candidates;
    if (Battlefield* playground = tank.playground.Get()) {
        for (auto& handle : playground->tanks)
            if (handle) candidates.push_back(handle.Get());
    } else {
        candidates = tank.scene().FindObjectsOfType<TankController>();
    }
    Vector2 me = tank.transform().position().xy();
    TankController* best = nullptr;
    float bestDistance = 0;
    TankController* current = target_.Get();
    for (TankController* t : candidates) {
        if (t == &tank || !Alive(*t)) continue;
        if (tank.team != Team::none && t->team == tank.team) continue;
        float d = Vector2::Distance(me, t->transform().position().xy());
        // The current target keeps a fifth of a margin, so two enemies at about the same
        // distance do not make the bot swing between them.
        if (t == current) d *= 0.8f;
        if (!best || d < bestDistance) {
            best = t;
            bestDistance = d;
        }
    }
    return best;
}

bool BotTankInput::LineOfFireClear(const TankController& enemy) const {
    // From the turret's centre, which is always inside the hull: a muzzle pushed into a wall
    // would start the ray inside that wall, and a ray does not see the collider it starts in.
    Vector2 from = tank.Turret ? tank.Turret->transform().position().xy() : tank.transform().position().xy();
    Vector2 to = enemy.transform().position().xy();
    Vector2 d = to - from;
    float distance = d.Length();
    if (distance < 1e-3f) return true;
    return !tank.scene().physics().Raycast(from, d / distance, distance, shellStoppers_, false);
}

float BotTankInput::Clearance(float angle) const {
    Vector2 dir = UpVector(angle);
    Vector2 side = engine::math::Rotate(dir, 90) * HULL_HALF_WIDTH;
    Vector2 center = tank.transform().position().xy();
    float free = probeLength;
    for (Vector2 origin : {center, center + side, center - side}) {
        auto hit = tank.scene().physics().Raycast(origin, dir, probeLength, obstacles_, false);
        if (hit) free = std::min(free, hit.distance);
    }
    return free;
}

float BotTankInput::SteerAround(float desired, bool& blocked) {
    blocked = false;
    if (Clearance(desired) >= probeLength) {
        detourSide_ = 0;
        return desired;
    }
    // A new obstacle: go round on the side the hull already leans to. Once chosen, the side
    // holds until the way is free again, so the bot follows a wall instead of dithering at it.
    if (detourSide_ == 0) detourSide_ = DeltaAngle(tank.transform().rotation(), desired) < 0 ? -1.0f : 1.0f;
    float bestAngle = desired, bestFree = -1;
    for (float sign : {detourSide_, -detourSide_}) {
        for (float offset : DETOURS) {
            if (offset == 0) continue;
            float angle = desired + sign * offset;
            float free = Clearance(angle);
            if (free >= probeLength) return angle;
            if (free > bestFree) {
                bestFree = free;
                bestAngle = angle;
            }
        }
    }
    blocked = bestFree < BLOCKED_CLEARANCE;
    return bestAngle;
}

void BotTankInput::Steer(float heading, float throttle) {
    float off = DeltaAngle(tank.transform().rotation(), heading);
    // Turn() turns clockwise for a positive input.
    horizontal = -std::clamp(off / FULL_LOCK, -1.0f, 1.0f);
    if (std::fabs(horizontal) < 0.05f) horizontal = 0;
    if (throttle > 0)
        vertical = std::fabs(off) > TURN_IN_PLACE ? 0 : std::fabs(off) > SLOW_TURN ? 0.5f * throttle : throttle;
    else
        vertical = throttle;
}

void BotTankInput::WatchForStuck(float dt) {
    bool pushing = std::fabs(vertical) > 0.4f;
    if (pushing && std::fabs(tank.currentSpeed) < STUCK_SPEED)
        stuckTime_ += dt;
    else
        stuckTime_ = std::max(0.0f, stuckTime_ - dt);
    if (stuckTime_ >= STUCK_SECONDS) StartBackOff();
}

void BotTankInput::StartBackOff() {
    // Back out turning the nose toward the freer side, then keep off the wanted heading a
    // while toward that side.
    float rotation = tank.transform().rotation();
    bool rightFreer = Clearance(rotation - 60) > Clearance(rotation + 60);
    mode = Mode::BackOff;
    backOffTime_ = BACK_OFF_SECONDS;
    backOffTurn_ = rightFreer ? 1.0f : -1.0f;
    detourAngle_ = rightFreer ? -DETOUR_ANGLE : DETOUR_ANGLE;
    detourTime_ = BACK_OFF_SECONDS + DETOUR_SECONDS;
    stuckTime_ = 0;
}

void BotTankInput::Drive() {
    if (suppressed_)
        tank.DriveWithAxes(0, 0);
    else
        tank.DriveWithAxes(vertical, horizontal);
}

void BotTankInput::Aim() {
    // A copy of another player's bot follows the angle its owner streams.
    tank.AimTurret(tank.IsLocallyOwned() ? aimAngle : tank.turretTargetAngle);
}

void BotTankInput::UpdateEffects() {
    tank.UpdateEngineSound(horizontal);
    tank.UpdateEngineParticles(vertical);
}

// The gun: reload and clip, dispersion, the two aiming rays that choose a hull-level or a
// turret-level shot, the shell with its recoil, and the harmless copy other clients fly.

#include <cmath>

#include "tank/ShellController.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/engine/physics/Collider2D.h"
#include "platform/engine/physics/PhysicsWorld.h"
#include "platform/engine/physics/Rigidbody2D.h"
#include "tank/TankController.h"

// Only the owning client gets past this check; on other clients the shot appears through
// InitFakeShell.
void TankController::TryFire() {
    if (IsLocallyOwned() && reloaded && !IsExploded && InputEnabled) Fire();
}

void TankController::UpdateReload() {
    float dt = DeltaTime();
    if (!reloaded && timeReloaded < actualReloadTime) timeReloaded += dt;
    // The sound starts early so that it ends as the gun becomes ready: a reload of 8 s with a 2 s
    // sound starts it at 6 s. The flag keeps it to one play per reload.
    if (!reloaded && timeReloaded >= actualReloadTime - ReloadSoundLength && !reloadSoundPlayed_ && !IsExploded &&
        AudioReload) {
        PlaySound(AudioReload);
        reloadSoundPlayed_ = true;
    }
    if (timeReloaded >= actualReloadTime) {
        // Clearing the timer also keeps this block from running again on the next frame.
        timeReloaded = 0;
        reloaded = true;
        reloadSoundPlayed_ = false;
        if (actualShellsCount <= 0) actualShellsCount = ShellCount;
        // A full reload refills the clip.
        if (actualReloadTime == ReloadTime) actualShellsCount = ShellCount;
        if (UseUI) SetReloadIndicatorShown(false);
    }
}

// Starts the reload first, then picks the shell's depth from two rays, and finally spawns the real
// shell and announces its copy.
void TankController::Fire() {
    if (IsExploded) return;
    int n = actualShellsCount;
    timeReloaded = 0;
    // The last shell of the clip starts the long reload. With three shells, the first two shots
    // are followed by ReloadTimeBetweenShoots and the third by ReloadTime.
    actualReloadTime = n - 1 < 1 ? ReloadTime : ReloadTimeBetweenShoots;
    reloaded = false;
    actualShellsCount = n - 1;
    randomizedDispersion = engine().RandomRange(-DispersionAngle, DispersionAngle);
    if (!ShellOrigin || !Turret) return;

    engine::PhysicsWorld& physics = scene().physics();
    engine::Vector3 origin = ShellOrigin->transform().position();
    // Both rays follow the gun's exact direction. Dispersion is added only to the shell's angle,
    // so it has no part in choosing the level.
    engine::Vector2 direction = Turret->transform().up();
    float distance = static_cast<float>(ShellTargetRaycastDistance);
    HullShellOriginHit = physics.Raycast(origin.xy(), direction, distance, HullLayerCheckMask);
    // Blocked means that the first thing the hull-level ray meets is a wall; a tank standing in
    // front of the wall leaves the path open.
    hullTargetBlocked = HullShellOriginHit && HullShellOriginHit.collider->gameObject().layer == WallLayerIndex;
    TurretShellOriginHit = physics.Raycast(origin.xy(), direction, distance, TurretLayerCheckMask);
    // Comparing with the layer of this tank's own turret tells whether the ray met a turret before
    // anything else in its mask.
    if (TurretShellOriginHit && TurretShellOriginHit.collider->gameObject().layer == Turret->layer) {
        turretTargetAvailable = true;
        targetDistance = TurretShellOriginHit.distance;
    } else {
        turretTargetAvailable = false;
    }
    // A turret-level shot (the muzzle's own depth) flies over low walls at a turret it sees;
    // every other shot goes one unit deeper, at hull level.
    bool turretLevel = (hullTargetBlocked && turretTargetAvailable) ||
                       (!hullTargetBlocked && targetDistance != 0 && targetDistance < gunLength);
    engine::Vector3 p = turretLevel ? origin : origin + hullOriginVector_;
    shellPosition = p;
    float angle = Turret->transform().rotation() + randomizedDispersion;
    SpawnShell(p.x, p.y, p.z, angle, true, 0);
    // Sends the final position and angle, with dispersion already included, so that the copy flies
    // the same line instead of rolling its own spread.
    SendInitFakeShell(p, angle);
}

// Serves both the real shell and the copy. Sound, muzzle effects and recoil happen for both, while
// the reload indicator is shown only on the owner's client.
void TankController::SpawnShell(float x, float y, float z, float angle, bool real, float lag) {
    if (shellTemplateMissing_) return;  // reported once at start-up
    engine::GameObject* shell =
        scene().Instantiate(RESOURCE_FOLDER + ShellPath, engine::Vector3{x, y, z}, angle);
    if (!shell) return;
    if (ShellController* controller = shell->GetComponent<ShellController>()) {
        controller->lag = lag;
        controller->isFake = !real;
        controller->team = team;
        controller->name = nickName;
    } else {
        engine::Log::Error("shell template \"" + std::string(RESOURCE_FOLDER) + ShellPath + "\" has no ShellController");
    }
    PlaySound(AudioGunShoot);
    PlayEffects(shootEffects_);
    // Recoil: half the hull's mass as an impulse against the gun.
    if (engine::Rigidbody2D* body = Rigidbody(); body && Turret) {
        // The kick points backward along the gun. As the impulse is proportional to mass, the
        // change in speed is 0.5 for a light and a heavy tank alike.
        engine::Vector2 kick = engine::math::Rotate({0, -0.5f * body->Mass()}, Turret->transform().rotation());
        body->AddForce(kick, engine::ForceMode::Impulse);
    }
    if (UseUI && IsLocallyOwned()) SetReloadIndicatorShown(true);
}

void TankController::InitFakeShell(float x, float y, float z, float angle, float lagSeconds) {
    // The turret is set to the shot's angle before spawning, because the recoil direction is read
    // from the turret's rotation.
    if (Turret) Turret->transform().SetRotation(angle);
    SpawnShell(x, y, z, angle, false, lagSeconds);
}

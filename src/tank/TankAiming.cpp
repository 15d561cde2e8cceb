// Turret aiming: the turret turns in world space toward the target angle at its traverse rate;
// a hull-only tank's gun stays within its traverse limit. The aim point (desktop) and the aim
// line (touch) show where the gun points.

#include <cmath>

#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/render/SpriteRenderer.h"
#include "tank/TankController.h"

using engine::math::DeltaAngle;
using engine::math::MoveTowardsAngle;

void TankController::AimTurret(float angle) {
    if (!Turret) return;
    engine::Transform& turret = Turret->transform();
    float local = turret.localRotation();
    correctedTurretRotation_ = local < 180 ? local : local > 180 ? local - 360 : local;
    if (!InputEnabled || IsExploded) return;
    if (IsLocallyOwned()) turretTargetAngle = angle;
    turretTargetQuaternion_ = turretTargetAngle;
    float maxStep = TurretTraverseSpeed * DeltaTime();
    if (!HasNoTurret) {
        turret.SetRotation(MoveTowardsAngle(turret.rotation(), turretTargetQuaternion_, maxStep));
    } else if (DummyGun) {
        // The dummy gun tries the turn first, to learn which way the gun would move.
        engine::Transform& dummy = DummyGun->transform();
        previousGunRotation_ = dummy.localRotation();
        dummy.SetRotation(MoveTowardsAngle(dummy.rotation(), turretTargetQuaternion_, maxStep));
        // The sign is what matters; measured the short way so a step across 0 degrees is small.
        deltaGunRotation_ = DeltaAngle(previousGunRotation_, dummy.localRotation());
        dummy.SetRotation(turret.rotation());
        float r = correctedTurretRotation_, limit = static_cast<float>(GunTraverseLimit);
        bool free = -limit < r && r < limit;
        bool backFromRight = r > limit && deltaGunRotation_ < 0;
        bool backFromLeft = r < -limit && deltaGunRotation_ > 0;
        if (free || backFromRight || backFromLeft)
            turret.SetRotation(MoveTowardsAngle(turret.rotation(), turretTargetQuaternion_, maxStep));
    }
    if (!IsExploded) aimOnTarget = std::fabs(DeltaAngle(angle, turret.rotation())) < 1;
}

void TankController::KeepTurretOnTarget() {
    if (std::fabs(turretTargetAngle) > 0.01f) AimTurret(turretTargetAngle);
}

void TankController::CreateAimpoint() {
    engine::Transform* parent = Canvas ? &Canvas->transform() : nullptr;
    Aimpoint = scene().Instantiate(RESOURCE_FOLDER + AimpointPath, transform().position(), 0, parent);
}

void TankController::CreateAimLine() {
    engine::Transform* parent = Canvas ? &Canvas->transform() : nullptr;
    AimLine = scene().Instantiate(std::string(RESOURCE_FOLDER) + AimLinePath, transform().position(), 0, parent);
}

void TankController::DestroyAimHelpers() {
    if (Aimpoint) scene().Destroy(Aimpoint.Get());
    if (AimLine) scene().Destroy(AimLine.Get());
    Aimpoint = nullptr;
    AimLine = nullptr;
}

namespace {
void ShowChild(engine::GameObject& parent, int index, bool shown) {
    if (engine::Transform* child = parent.transform().GetChild(index)) child->gameObject().SetActive(shown);
}
}  // namespace

void TankController::UpdateAimHelpers() {
    if (!IsLocallyOwned() || !InputEnabled || IsExploded) return;
    // Created with the overhead display, and again whenever one is missing.
    if (UseUI) {
        bool touch = engine().PlatformName() == "Android";
        if (!touch && !AimpointPath.empty() && !Aimpoint) CreateAimpoint();
        if (touch && !AimLine) CreateAimLine();
    }
    if (Aimpoint) {
        // One picture at a time: the aim point's own image while the turret is still turning,
        // its child "Aimed" once it points at the target.
        if (auto* unaimed = Aimpoint->GetComponent<engine::SpriteRenderer>()) unaimed->SetEnabled(!aimOnTarget);
        if (engine::GameObject* aimed = Aimpoint->Find("Aimed")) aimed->SetActive(aimOnTarget);
    }
    if (AimLine && tankInput()) {
        bool shows = tankInput()->ShowsAimLine();
        ShowChild(*AimLine, 0, shows && !aimOnTarget);
        ShowChild(*AimLine, 1, shows && aimOnTarget);
    }
}

void TankController::PlaceAimHelpers() {
    if (Aimpoint) {
        engine::Vector2 world = transform().position().xy();
        if (engine::Camera* camera = engine::Camera::main(scene()))
            world = camera->ScreenToWorldPoint(input().pointerPosition());
        Aimpoint->transform().SetPosition({world, 1});
    }
    if (AimLine && Turret) {
        AimLine->transform().SetPosition(Turret->transform().position());
        AimLine->transform().SetRotation(turretTargetAngle);
    }
}

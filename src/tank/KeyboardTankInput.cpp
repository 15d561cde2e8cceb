#include "tank/KeyboardTankInput.h"

#include <cmath>

#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "tank/TankController.h"

void KeyboardTankInput::ReadInput() {
    engine::Input& in = tank.input();
    verticalInput = in.GetAxis(VerticalInputAxisName);
    horizontalInput = in.GetAxis(HorizontalInputAxisName);
    fireInput = in.GetAxis(FireInputAxisName);
    turretInput = in.GetAxis(TurretInputAxisName);
    // Typing into a text field must not fire the gun.
    if (fireInput == 1 && !tank.engine().selectedUiElement) tank.TryFire();
}

void KeyboardTankInput::Drive() { tank.DriveWithAxes(verticalInput, horizontalInput); }

void KeyboardTankInput::Aim() {
    engine::Camera* camera = engine::Camera::main(tank.scene());
    if (!camera || !tank.Turret) {
        // No view to aim through: keep turning toward the last target.
        tank.AimTurret(tank.turretTargetAngle);
        return;
    }
    engine::Vector2 pointer = camera->ScreenToWorldPoint(tank.input().pointerPosition());
    engine::Vector2 d = pointer - tank.Turret->transform().position().xy();
    tank.AimTurret(std::atan2(d.y, d.x) * 57.29578f - 90);
}

void KeyboardTankInput::UpdateEffects() {
    tank.UpdateEngineSound(horizontalInput);
    tank.UpdateEngineParticles(verticalInput);
}

void KeyboardTankInput::SuppressMovement() {
    verticalInput = 0;
    horizontalInput = 0;
}

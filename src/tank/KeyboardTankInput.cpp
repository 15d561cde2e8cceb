#include "tank/KeyboardTankInput.h"

#include <cmath>

#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/InputField.h"
#include "tank/TankController.h"

void KeyboardTankInput::ReadInput() {
    engine::Input& in = tank.input();
    // While the player types (the chat), the keys are text: the tank neither drives nor fires.
    if (engine::FocusedInputField(tank.engine())) {
        verticalInput = horizontalInput = fireInput = turretInput = 0;
        return;
    }
    verticalInput = in.GetAxis(VerticalInputAxisName);
    horizontalInput = in.GetAxis(HorizontalInputAxisName);
    fireInput = in.GetAxis(FireInputAxisName);
    turretInput = in.GetAxis(TurretInputAxisName);
    if (fireInput == 1 && !PressedOnInterface()) tank.TryFire();
}

bool KeyboardTankInput::PressedOnInterface() const {
    // Fire from the keyboard (Ctrl) is always the gun's; the mouse's is when it went down on
    // the battlefield, not on a button, the menu or a dialog.
    engine::Input& in = tank.input();
    if (!in.GetMouseButton(0) && !in.GetMouseButtonDown(0)) return false;
    engine::EventSystem* ui = tank.scene().FindObjectOfType<engine::EventSystem>();
    return ui && ui->MousePressedOnUi();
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

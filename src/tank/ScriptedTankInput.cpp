/*
 * Turns the public control fields into calls on the tank. ReadInput clears the suppression flag,
 * so SuppressMovement must come after it and before Drive to hold the tank still, and lasts until
 * the next ReadInput.
 */
#include "tank/ScriptedTankInput.h"

#include "platform/engine/GameObject.h"
#include "tank/TankController.h"

ScriptedTankInput::ScriptedTankInput(TankController& tank) : tank(tank) {
    turretAngle = tank.Turret ? tank.Turret->transform().rotation() : tank.transform().rotation();
}

void ScriptedTankInput::ReadInput() {
    suppressed_ = false;
    if (fire) tank.TryFire();
}

void ScriptedTankInput::Drive() {
    if (suppressed_)
        tank.DriveWithAxes(0, 0);
    else
        tank.DriveWithAxes(vertical, horizontal);
}

void ScriptedTankInput::Aim() {
    tank.AimTurret(turretAngle);
}

void ScriptedTankInput::UpdateEffects() {
    tank.UpdateEngineSound(horizontal);
    tank.UpdateEngineParticles(vertical);
}

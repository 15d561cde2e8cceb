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
    float v = suppressed_ ? 0 : vertical, h = suppressed_ ? 0 : horizontal;
    if (v > 0.1f)
        tank.DriveForward(v);
    else if (v < 0)
        tank.DriveBackward(v);
    else if (v == 0)
        tank.Coast();
    tank.Turn(h, v);
    tank.ApplyEngineForce(v);
}

void ScriptedTankInput::Aim() {
    tank.AimTurret(turretAngle);
}

void ScriptedTankInput::UpdateEffects() {
    tank.UpdateEngineSound(horizontal);
    tank.UpdateEngineParticles(vertical);
}

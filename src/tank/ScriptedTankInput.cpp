#include "tank/ScriptedTankInput.h"

#include "tank/TankController.h"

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
    if (aim) tank.AimTurret(turretAngle);
    else tank.AimTurret(tank.turretTargetAngle);
}

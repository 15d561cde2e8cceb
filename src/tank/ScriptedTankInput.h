#pragma once
// Input from a script instead of a person: fixed throttle, steering, a turret angle and a fire
// flag that the owner of the script (a bot, a drill, a benchmark) sets each frame. With all
// values at zero the tank stands parked.

#include "tank/ITankInput.h"

class TankController;

class ScriptedTankInput : public ITankInput {
public:
    // Starts with the turret held where it points.
    explicit ScriptedTankInput(TankController& tank);

    TankController& tank;
    float vertical = 0, horizontal = 0;
    float turretAngle = 0;  // world degrees the turret turns toward
    bool fire = false;

    void ReadInput() override;
    void Drive() override;
    void Aim() override;
    // Sounds and dust follow the scripted controls as they follow a player's.
    void UpdateEffects() override;
    void SuppressMovement() override { suppressed_ = true; }
    bool IsTurning() const override { return horizontal != 0 && !suppressed_; }
    void Release() override {}
    bool ShowsAimLine() const override { return false; }

private:
    bool suppressed_ = false;
};

#pragma once
// Keyboard and mouse: W/S throttle, A/D steering, the turret follows the pointer, fire button.
// The keys are the player's typing while a text field has the focus (the chat), and a mouse
// press that went down on the interface is not a shot.

#include <string>

#include "tank/ITankInput.h"

class TankController;

class KeyboardTankInput : public ITankInput {
public:
    explicit KeyboardTankInput(TankController& tank) : tank(tank) {}

    TankController& tank;
    std::string VerticalInputAxisName = "Vertical";
    std::string HorizontalInputAxisName = "Horizontal";
    std::string TurretInputAxisName = "Turret";
    std::string FireInputAxisName = "Fire1";
    float verticalInput = 0, horizontalInput = 0, turretInput = 0, fireInput = 0;

    void ReadInput() override;
    void Drive() override;
    void Aim() override;
    void UpdateEffects() override;
    void SuppressMovement() override;
    bool IsTurning() const override { return horizontalInput != 0; }
    void Release() override {}
    bool ShowsAimLine() const override { return true; }

private:
    bool PressedOnInterface() const;
};

#pragma once
// Two on-screen sticks. The left one drives, by heading (scheme 1) or as a throttle-and-steer
// pad (scheme 2, the user's second control scheme); the right one aims and fires on release.

#include "platform/rx/DisposableGroup.h"
#include "tank/ITankInput.h"

class TankController;

class TouchTankInput : public ITankInput {
public:
    TouchTankInput(TankController& tank, bool isSecondControl);

    TankController& tank;
    rx::DisposableGroup subs;
    bool isSecondControl = false;
    bool forward = false;
    bool rotating = false;

    void ReadInput() override {}
    void Drive() override;
    void Aim() override;
    void UpdateEffects() override;
    void SuppressMovement() override {}
    bool IsTurning() const override { return rotating; }
    void Release() override { subs.Dispose(); }
    bool ShowsAimLine() const override;

    void DriveByHeading();
    void DriveByAxes();
};

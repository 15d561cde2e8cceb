#pragma once
// The input layer of a tank: one instance per battle tank, created at start-up. The tank calls
// it every frame; it answers by calling the tank's driving, aiming and firing operations.

class ITankInput {
public:
    virtual ~ITankInput() = default;
    // Every frame, owned tank: read the controls (and fire).
    virtual void ReadInput() = 0;
    // Every frame, owned tank: throttle and steering.
    virtual void Drive() = 0;
    // Every frame, every tank: turret aiming.
    virtual void Aim() = 0;
    // Every frame, every tank: engine sound and exhaust from the controls.
    virtual void UpdateEffects() = 0;
    // Every frame while a track is destroyed: the tank must not move.
    virtual void SuppressMovement() = 0;
    // Every physics step: the hull is being turned by the controls.
    virtual bool IsTurning() const = 0;
    // When the tank is destroyed.
    virtual void Release() = 0;
    // Every frame, owned tank with an aim line: the line is shown.
    virtual bool ShowsAimLine() const = 0;
};

#pragma once
// Reads one on-screen stick for the touch controls.

#include "tank/IStickControl.h"

class StickReader {
public:
    // The control it reads; none until the battle canvas registers one.
    IStickControl* stick = nullptr;

    void SetStick(IStickControl* control) { stick = control; }
    // min(|h| + |v|, 1): the sum of the absolute axes, not the Euclidean length. 0 without a
    // control (asking before the sticks exist is a caller's mistake, but must not crash).
    float Magnitude() const;
    // Stick direction in degrees [0, 360), clockwise from straight up; 0 without a control.
    float Angle() const;
    float Horizontal() const { return stick ? stick->Horizontal() : 0.0f; }
    float Vertical() const { return stick ? stick->Vertical() : 0.0f; }
};

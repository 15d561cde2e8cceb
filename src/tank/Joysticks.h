#pragma once
// The registry of the two on-screen sticks of the battle canvas (static by design: the canvas
// registers them, every tank's touch input reads them).

#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/Subject.h"
#include "tank/StickReader.h"

class Joysticks {
public:
    static StickReader& LeftJoystick();
    static StickReader& RightJoystick();
    // A finger left the right stick (no replay).
    static rx::Subject<bool>& rightJoystickClickedSubject();
    // Both sticks are registered (replays the latest value; starts false).
    static rx::BehaviorSubject<bool>& JoysticksEnableSubject();

    static void RegisterLeft(IStickControl* stick);
    static void RegisterRight(IStickControl* stick);
    // The control calls this when the finger lifts, after it reset its axes.
    static void OnStickReleased(IStickControl& control);
    // Forgets both controls (the canvas that owned them is gone).
    static void Clear();
};

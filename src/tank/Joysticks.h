#pragma once
// The registry of the two on-screen sticks of the battle canvas: the canvas registers them,
// every tank's touch input of the same engine reads them. Each engine has its own.

#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/Subject.h"
#include "tank/StickReader.h"

namespace engine {
class Engine;
}

class Joysticks {
public:
    static Joysticks& Of(engine::Engine& engine);

    StickReader& LeftJoystick() { return left_; }
    StickReader& RightJoystick() { return right_; }
    // A finger left the right stick (no replay).
    rx::Subject<bool>& rightJoystickClickedSubject() { return rightClicked_; }
    // Both sticks are registered (replays the latest value; starts false).
    rx::BehaviorSubject<bool>& JoysticksEnableSubject() { return enabled_; }

    void RegisterLeft(IStickControl* stick);
    void RegisterRight(IStickControl* stick);
    // The control calls this when the finger lifts, after it reset its axes.
    void OnStickReleased(IStickControl& control);
    // Forgets both controls (the canvas that owned them is gone).
    void Clear();

private:
    void AnnounceWhenBoth();

    StickReader left_;
    StickReader right_;
    rx::Subject<bool> rightClicked_;
    rx::BehaviorSubject<bool> enabled_{false};
};

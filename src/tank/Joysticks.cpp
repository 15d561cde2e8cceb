#include "tank/Joysticks.h"

StickReader& Joysticks::LeftJoystick() {
    static StickReader reader;
    return reader;
}

StickReader& Joysticks::RightJoystick() {
    static StickReader reader;
    return reader;
}

rx::Subject<bool>& Joysticks::rightJoystickClickedSubject() {
    static rx::Subject<bool> subject;
    return subject;
}

rx::BehaviorSubject<bool>& Joysticks::JoysticksEnableSubject() {
    static rx::BehaviorSubject<bool> subject(false);
    return subject;
}

namespace {
void AnnounceWhenBoth() {
    if (Joysticks::LeftJoystick().stick && Joysticks::RightJoystick().stick)
        Joysticks::JoysticksEnableSubject().OnNext(true);
}
}  // namespace

void Joysticks::RegisterLeft(IStickControl* stick) {
    LeftJoystick().SetStick(stick);
    AnnounceWhenBoth();
}

void Joysticks::RegisterRight(IStickControl* stick) {
    RightJoystick().SetStick(stick);
    AnnounceWhenBoth();
}

void Joysticks::OnStickReleased(IStickControl& control) {
    if (control.StickType() == "right") rightJoystickClickedSubject().OnNext(true);
}

void Joysticks::Clear() {
    LeftJoystick().SetStick(nullptr);
    RightJoystick().SetStick(nullptr);
}

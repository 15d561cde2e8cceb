/*
 * Holds one pair of sticks per engine and turns their registration and release into events.
 */
#include "tank/Joysticks.h"

#include "platform/engine/Engine.h"

Joysticks& Joysticks::Of(engine::Engine& engine) { return engine.Context<Joysticks>(); }

void Joysticks::AnnounceWhenBoth() {
    // Runs after either registration, so the sticks may arrive in any order; the second one
    // announces.
    if (left_.stick && right_.stick) enabled_.OnNext(true);
}

void Joysticks::RegisterLeft(IStickControl* stick) {
    left_.SetStick(stick);
    AnnounceWhenBoth();
}

void Joysticks::RegisterRight(IStickControl* stick) {
    right_.SetStick(stick);
    AnnounceWhenBoth();
}

void Joysticks::OnStickReleased(IStickControl& control) {
    if (control.StickType() == "right") rightClicked_.OnNext(true);
}

void Joysticks::Clear() {
    left_.SetStick(nullptr);
    right_.SetStick(nullptr);
}

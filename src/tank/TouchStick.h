#pragma once
// One of the battle canvas's two on-screen sticks as the tanks read it: the toolkit's joystick
// widget on the same object gives the axes and the type ("left" drives, "right" aims); when
// the finger (or the mouse standing in for one) lifts, the engine's stick registry hears of it
// (the right stick fires on release). The menu canvas registers the sticks with the registry
// when it starts; a destroyed stick leaves the registry.

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/ui/Joystick.h"
#include "tank/IStickControl.h"

class TouchStick : public engine::Component, public IStickControl {
public:
    float Horizontal() const override;
    float Vertical() const override;
    std::string StickType() const override;

    engine::Joystick* joystick() const { return joystick_.Get(); }
    // Alpha of the stick's own image and of its first child's (the handle): the transparency
    // setting of the touch controls.
    void SetAlpha(float alpha);

    void Awake() override;
    void OnDestroy() override;

private:
    engine::Handle<engine::Joystick> joystick_;
    int listener_ = 0;
};

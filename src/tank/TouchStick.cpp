/*
 * Adapts the joystick widget on the same object to the stick interface the tanks read. Awake finds
 * or adds the widget and listens for its release, which is passed on to the engine's stick
 * registry. OnDestroy undoes both ties, the listener and the registry's reference. Without a
 * widget the axes read 0 and the type is empty.
 */
#include "tank/TouchStick.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/Image.h"
#include "tank/Joysticks.h"

TANKS_COMPONENT(TouchStick) {}

void TouchStick::Awake() {
    engine::Joystick* stick = gameObject().GetComponent<engine::Joystick>();
    if (!stick) stick = &gameObject().AddComponent<engine::Joystick>();
    joystick_ = stick;
    // The listener holds a handle rather than a bare pointer, so a release after this component is
    // gone does nothing.
    engine::Handle<TouchStick> self(this);
    listener_ = stick->AddReleasedListener([self](engine::Joystick&) {
        if (TouchStick* s = self.Get()) Joysticks::Of(s->engine()).OnStickReleased(*s);
    });
}

void TouchStick::OnDestroy() {
    if (engine::Joystick* stick = joystick_.Get()) stick->RemoveReleasedListener(listener_);
    Joysticks& sticks = Joysticks::Of(engine());
    // Clear a side only while it still holds this stick; another one may have taken its place.
    if (sticks.LeftJoystick().stick == this) sticks.LeftJoystick().SetStick(nullptr);
    if (sticks.RightJoystick().stick == this) sticks.RightJoystick().SetStick(nullptr);
}

float TouchStick::Horizontal() const {
    return joystick_ ? joystick_->Horizontal() : 0.0f;
}
float TouchStick::Vertical() const {
    return joystick_ ? joystick_->Vertical() : 0.0f;
}
std::string TouchStick::StickType() const {
    return joystick_ ? joystick_->type : std::string();
}

void TouchStick::SetAlpha(float alpha) {
    if (auto* image = gameObject().GetComponent<engine::Image>()) image->color.a = alpha;
    if (gameObject().transform().childCount() > 0)
        if (auto* image =
                gameObject().transform().GetChild(0)->gameObject().GetComponent<engine::Image>())
            image->color.a = alpha;
}

/*
 * Turns one pointer's position into a stick direction and moves the handle to match. pointer_
 * names the pointer that owns the stick; PointerDown claims it, and moves or lifts by other
 * pointers are ignored. Follow computes input_, and PlaceHandle draws the handle from it, so each
 * change of input_ is followed by PlaceHandle.
 */
#include "platform/engine/ui/Joystick.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/RectTransform.h"

namespace engine {

TANKS_COMPONENT(Joystick) {
    fields.Add("stickType", &Joystick::type);
    fields.Add("handle", &Joystick::handle);
    fields.Add("handleRange", &Joystick::handleRange);
    fields.Add("deadZone", &Joystick::deadZone);
}

int Joystick::AddReleasedListener(std::function<void(Joystick&)> listener) {
    listeners_.emplace_back(nextId_, std::move(listener));
    return nextId_++;
}

void Joystick::RemoveReleasedListener(int id) {
    std::erase_if(listeners_, [id](auto& l) { return l.first == id; });
}

void Joystick::PointerDown(int pointerId, Vector2 screen) {
    if (held()) return;  // another finger has it
    pointer_ = pointerId;
    Follow(screen);
}

void Joystick::PointerMove(int pointerId, Vector2 screen) {
    if (pointerId == pointer_) Follow(screen);
}

void Joystick::PointerUp(int pointerId) {
    if (pointerId != pointer_) return;
    pointer_ = NO_POINTER;
    input_ = {0, 0};
    PlaceHandle();
    auto copy = listeners_;  // a listener may remove itself
    // Ownership and input_ are cleared by now, so a listener reads a zero Direction() and held()
    // is false.
    for (auto& l : copy) l.second(*this);
}

// Lets go like PointerUp, but without telling the released listeners.
void Joystick::OnDisable() {
    pointer_ = NO_POINTER;
    input_ = {0, 0};
    PlaceHandle();
}

void Joystick::Follow(Vector2 screen) {
    Canvas* canvas = ui::CanvasOf(gameObject());
    if (!canvas) return;
    UiRect r = ui::RectOf(gameObject());
    float radius = std::min(r.w, r.h) * 0.5f;
    if (radius <= 0) return;
    // Offsets are in units of the radius, half the shorter side: in a 200 by 100 rectangle a
    // finger 75 to the right gives 1.5, which is capped to 1.
    Vector2 offset = (canvas->ScreenToCanvas(screen) - r.Center()) / radius;
    float len = offset.Length();
    if (len > 1) offset = offset / len;
    input_ = len < deadZone ? Vector2{0, 0} : offset;
    PlaceHandle();
}

void Joystick::PlaceHandle() {
    RectTransform* h = handle.Get();
    if (!h) return;
    UiRect r = ui::RectOf(gameObject());
    float radius = std::min(r.w, r.h) * 0.5f;
    h->anchorMin = h->anchorMax = {0.5f, 0.5f};
    h->anchoredPosition = input_ * (radius * handleRange);
}

}  // namespace engine

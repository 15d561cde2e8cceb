/*
 * Keeps a value within two bounds and raises onValueChanged when it differs from published_, the
 * value last announced or set silently. SetValue, and DragTo through it, announces at once; a
 * direct write to value is clamped and noticed in Update. LateUpdate then moves the anchors of the
 * fill and the handle.
 */
#include "platform/engine/ui/Slider.h"

#include <cmath>

#include "platform/engine/ComponentType.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/RectTransform.h"

namespace engine {

TANKS_COMPONENT(Slider) {
    Selectable::AddSharedFields(fields);
    fields.Add("minValue", &Slider::minValue);
    fields.Add("maxValue", &Slider::maxValue);
    fields.Add("wholeNumbers", &Slider::wholeNumbers);
    fields.Add("value", &Slider::value);
    fields.Add("fillRect", &Slider::fillRect);
    fields.Add("handleRect", &Slider::handleRect);
    fields.Add("onValueChanged", &Slider::onValueChanged);
}

float Slider::Clamped(float v) const {
    // The bounds may be given in either order, so they are sorted before clamping.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = math::Clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

void Slider::Awake() {
    value = Clamped(value);
    // The starting value counts as already announced, so loading raises no event.
    published_ = value;
}

void Slider::SetValueWithoutNotify(float v) {
    value = Clamped(v);
    // Without this the next Update would announce the silent change.
    published_ = value;
}

void Slider::SetValue(float v) {
    float next = Clamped(v);
    value = next;
    if (next != published_) Publish();
}

void Slider::Publish() {
    // Set before the call, so a listener that sets the same value again does not start another
    // round.
    published_ = value;
    onValueChanged.Invoke(gameObject(), value);
}

float Slider::normalizedValue() const {
    float span = maxValue - minValue;
    // Reversed bounds work too: from 10 to 0, a value of 7.5 gives -2.5 / -10 = 0.25.
    return span != 0 ? math::Clamp01((value - minValue) / span) : 0;
}

void Slider::DragTo(Vector2 screen) {
    if (!IsInteractable()) return;
    Canvas* canvas = ui::CanvasOf(gameObject());
    if (!canvas) return;
    UiRect r = ui::RectOf(gameObject());
    Vector2 p = canvas->ScreenToCanvas(screen);
    // For a rectangle at x 100 and 200 wide, a pointer at 150 gives 0.25, which is 25 on a range
    // of 0 to 100.
    float t = r.w > 0 ? math::Clamp01((p.x - r.x) / r.w) : 0;
    SetValue(minValue + (maxValue - minValue) * t);
}

void Slider::Update() {
    value = Clamped(value);
    if (value != published_) Publish();
}

void Slider::LateUpdate() {
    Selectable::LateUpdate();
    float t = normalizedValue();
    if (RectTransform* f = fillRect.Get()) {
        f->anchorMin.x = 0;
        f->anchorMax.x = t;
    }
    if (RectTransform* h = handleRect.Get()) {
        h->anchorMin.x = t;
        h->anchorMax.x = t;
    }
}

}  // namespace engine

#pragma once
// A horizontal slider from minValue to maxValue (the settings use 0..100, the hit-point bar
// 0..1). Dragging or SetValue changes `value` and publishes it through onValueChanged (bound
// operations receive it as their float argument). Writing `value` directly is published at the
// next frame. Template fields: Selectable's, minValue, maxValue, wholeNumbers, value,
// fillRect (object whose RectTransform shows the filled part; "Fill Area/Fill"), handleRect,
// onValueChanged.

#include "platform/engine/Handle.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/UiEvent.h"
#include "platform/engine/ui/RectTransform.h"

namespace engine {


class Slider : public Selectable {
public:
    float minValue = 0, maxValue = 1;
    bool wholeNumbers = false;
    float value = 0;
    Handle<RectTransform> fillRect;
    Handle<RectTransform> handleRect;
    UiEvent onValueChanged;

    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    // Pointer at screen x inside the slider (EventSystem).
    void DragTo(Vector2 screen);

    void Awake() override;
    void Update() override;
    void LateUpdate() override;

private:
    float Clamped(float v) const;
    void Publish();
    float published_ = 0;
};

}  // namespace engine

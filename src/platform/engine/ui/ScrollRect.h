#pragma once
// A horizontal scroll view: `content` (a child RectTransform wider than the view) slides
// inside `viewport` (default: this object's rectangle, which also clips the drawing).
// horizontalNormalizedPosition 0 shows the content's left end, 1 its right end; dragging
// and the mouse wheel move it. Template fields: content, viewport, horizontal,
// horizontalNormalizedPosition, scrollSensitivity (canvas units per wheel step), snapStep
// (canvas units: the content stops only at multiples of it, so that a view as wide as a
// whole number of cards never shows a card cut at its edges; 0: anywhere).

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"
#include "platform/engine/ui/RectTransform.h"

namespace engine {


class ScrollRect : public Component {
public:
    Handle<RectTransform> content;
    Handle<RectTransform> viewport;
    bool horizontal = true;
    float horizontalNormalizedPosition = 0;
    float scrollSensitivity = 40;
    float snapStep = 0;

    void SetHorizontalNormalizedPosition(float v) { horizontalNormalizedPosition = math::Clamp01(v); }
    // Content width beyond the viewport, canvas units (0 when it fits).
    float Overflow() const;
    // Pointer moved by `canvasDx` canvas units while dragging (EventSystem).
    void DragBy(float canvasDx);
    void Scroll(float wheelSteps);

    void Awake() override;
    void LateUpdate() override;

private:
    float restX_ = 0;  // content's anchored x at normalised position 0
};

// Lays out the children of its object left to right (the hangar's tank cards) and, with
// fitContent, sizes its own width to hold them. Fields: spacing, paddingLeft, paddingRight,
// fitContent.
class HorizontalLayoutGroup : public Component {
public:
    float spacing = 10;
    float paddingLeft = 0, paddingRight = 0;
    bool fitContent = true;

    void Arrange();
    void LateUpdate() override { Arrange(); }
};

}  // namespace engine

/*
 * Keeps the scroll position as a fraction of the overflow and turns it into the content's anchored
 * x once a frame. DragBy and Scroll change only the fraction; LateUpdate clamps it, snaps the
 * resulting shift and moves the content. HorizontalLayoutGroup is separate: it places children
 * from left to right and can set its own width to the total.
 */
#include "platform/engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ComponentType.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/RectTransform.h"

namespace engine {

TANKS_COMPONENT(ScrollRect) {
    fields.Add("content", &ScrollRect::content);
    fields.Add("viewport", &ScrollRect::viewport);
    fields.Add("horizontal", &ScrollRect::horizontal);
    fields.Add("horizontalNormalizedPosition", &ScrollRect::horizontalNormalizedPosition);
    fields.Add("scrollSensitivity", &ScrollRect::scrollSensitivity);
    fields.Add("snapStep", &ScrollRect::snapStep);
}

TANKS_COMPONENT(HorizontalLayoutGroup) {
    fields.Add("spacing", &HorizontalLayoutGroup::spacing);
    fields.Add("paddingLeft", &HorizontalLayoutGroup::paddingLeft);
    fields.Add("paddingRight", &HorizontalLayoutGroup::paddingRight);
    fields.Add("fitContent", &HorizontalLayoutGroup::fitContent);
}

// The content's x at this moment becomes the left end of the scroll range, and every later
// position is counted from it.
void ScrollRect::Awake() {
    if (RectTransform* c = content.Get()) restX_ = c->anchoredPosition.x;
}

float ScrollRect::Overflow() const {
    RectTransform* c = content.Get();
    if (!c) return 0;
    UiRect view = viewport ? viewport->Rect() : ui::RectOf(gameObject());
    float extra = c->Rect().w - view.w;
    return extra > 0 ? extra : 0;
}

void ScrollRect::DragBy(float canvasDx) {
    if (!horizontal) return;
    float o = Overflow();
    if (o <= 0) return;
    // Dragging right moves back towards the left end: with an overflow of 400, a drag of 100
    // lowers the fraction by 0.25. The test above keeps the division away from zero.
    SetHorizontalNormalizedPosition(horizontalNormalizedPosition - canvasDx / o);
}

void ScrollRect::Scroll(float wheelSteps) { DragBy(wheelSteps * scrollSensitivity); }

void ScrollRect::LateUpdate() {
    RectTransform* c = content.Get();
    if (!c || !horizontal) return;
    horizontalNormalizedPosition = math::Clamp01(horizontalNormalizedPosition);
    const float overflow = Overflow();
    // With an overflow of 250 and a snapStep of 100, fraction 0.5 gives 125 and snaps to 100,
    // while fraction 1 gives 250, rounds to 300 and is cut back to 250. The fraction itself is not
    // snapped, so small drags add up.
    float shift = overflow * horizontalNormalizedPosition;
    // The nearest whole step; the far end stays reachable however the last step falls.
    if (snapStep > 0) shift = std::min(overflow, std::round(shift / snapStep) * snapStep);
    c->anchoredPosition.x = restX_ - shift;
}

void HorizontalLayoutGroup::Arrange() {
    float x = paddingLeft;
    for (Transform* child : transform().children()) {
        GameObject& g = child->gameObject();
        if (!g.activeSelf()) continue;
        RectTransform* rt = g.GetComponent<RectTransform>();
        if (!rt) continue;
        // Children hang from the left edge, vertically centred.
        rt->anchorMin = {0, 0.5f};
        rt->anchorMax = {0, 0.5f};
        // The scale counts because it changes the laid-out width about the pivot. A child 200 wide
        // at scale 0.5 takes 100, and with pivot 0.5 sits at x + 50, its left edge exactly at x.
        float w = rt->sizeDelta.x * child->localScale().x;
        rt->anchoredPosition.x = x + w * rt->pivot.x;
        x += w + spacing;
    }
    // Takes back the spacing added after the last child; with no children x still equals
    // paddingLeft.
    if (x > paddingLeft) x -= spacing;
    x += paddingRight;
    if (fitContent)
        if (RectTransform* own = gameObject().GetComponent<RectTransform>()) own->sizeDelta.x = x;
}

}  // namespace engine

/*
 * Holds two complete shapes for one element and writes one of them when the screen's orientation
 * changes. Awake must run before the first Apply, since it reads the landscape shape from the
 * object and completes the portrait one from it. Portrait fields changed after Awake have no
 * effect.
 */
#include "platform/engine/ui/PortraitRect.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/RectTransform.h"

namespace engine {

TANKS_COMPONENT(PortraitRect) {
    fields.Add("anchorMin", &PortraitRect::anchorMin);
    fields.Add("anchorMax", &PortraitRect::anchorMax);
    fields.Add("pivot", &PortraitRect::pivot);
    fields.Add("anchoredPosition", &PortraitRect::anchoredPosition);
    fields.Add("sizeDelta", &PortraitRect::sizeDelta);
    fields.Add("scale", &PortraitRect::scale);
}

// A square screen counts as landscape.
bool ScreenIsPortrait(const Engine& engine) { return engine.screenHeight() > engine.screenWidth(); }

namespace {
// Chosen per axis: portrait {UNSET, -40} over landscape {10, 5} gives {10, -40}.
Vector2 Or(Vector2 portrait, Vector2 landscape) {
    return {std::isnan(portrait.x) ? landscape.x : portrait.x, std::isnan(portrait.y) ? landscape.y : portrait.y};
}
}  // namespace

void PortraitRect::Awake() {
    const RectTransform* rt = gameObject().GetComponent<RectTransform>();
    if (rt) landscape_ = {rt->anchorMin, rt->anchorMax, rt->pivot, rt->anchoredPosition, rt->sizeDelta, {1, 1}};
    landscape_.scale = transform().localScale();
    portrait_ = {Or(anchorMin, landscape_.anchorMin), Or(anchorMax, landscape_.anchorMax),
                 Or(pivot, landscape_.pivot),         Or(anchoredPosition, landscape_.anchoredPosition),
                 Or(sizeDelta, landscape_.sizeDelta), Or(scale, landscape_.scale)};
}

void PortraitRect::Apply() {
    const int want = ScreenIsPortrait(engine()) ? 1 : 0;
    // applied_ starts at -1, which matches neither shape, so the first call gets past this check.
    if (want == applied_) return;
    RectTransform* rt = gameObject().GetComponent<RectTransform>();
    // applied_ stays unchanged here, so the next Update tries again.
    if (!rt) return;
    const Shape& s = want ? portrait_ : landscape_;
    rt->anchorMin = s.anchorMin;
    rt->anchorMax = s.anchorMax;
    rt->pivot = s.pivot;
    rt->anchoredPosition = s.anchoredPosition;
    rt->sizeDelta = s.sizeDelta;
    transform().SetLocalScale(s.scale);
    applied_ = want;
}

}  // namespace engine

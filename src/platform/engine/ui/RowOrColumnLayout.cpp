/*
 * Adds up the sizes of the active children that have a RectTransform, compares the total width
 * with the object's own rectangle, and writes the children's anchors and positions for a row or a
 * column.
 */
#include "platform/engine/ui/RowOrColumnLayout.h"

#include <vector>

#include "platform/engine/ComponentType.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/RectTransform.h"

namespace engine {

TANKS_COMPONENT(RowOrColumnLayout) { fields.Add("spacing", &RowOrColumnLayout::spacing); }

void RowOrColumnLayout::Apply() {
    std::vector<RectTransform*> items;
    for (Transform* child : transform().children()) {
        GameObject& o = child->gameObject();
        if (!o.activeSelf()) continue;
        if (RectTransform* rt = o.GetComponent<RectTransform>()) items.push_back(rt);
    }
    // Besides saving work, this keeps size() - 1 below from wrapping round at zero. inRow_ keeps
    // its last value.
    if (items.empty()) return;
    // Sizes as laid out: centre anchors leave the size delta as the size.
    float width = spacing * static_cast<float>(items.size() - 1), height = width;
    for (RectTransform* rt : items) {
        width += rt->sizeDelta.x;
        height += rt->sizeDelta.y;
    }
    inRow_ = width <= ui::RectOf(gameObject()).w;
    // at is the leading edge of the next child. Two children 300 wide with spacing 40 make a width
    // of 640: at starts at -320, and the centres land at -170 and 170.
    float at = inRow_ ? -width * 0.5f : height * 0.5f;
    for (RectTransform* rt : items) {
        rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 0.5f};
        if (inRow_) {
            rt->anchoredPosition = {at + rt->sizeDelta.x * 0.5f, 0};
            at += rt->sizeDelta.x + spacing;
        } else {
            rt->anchoredPosition = {0, at - rt->sizeDelta.y * 0.5f};
            at -= rt->sizeDelta.y + spacing;
        }
    }
}

}  // namespace engine

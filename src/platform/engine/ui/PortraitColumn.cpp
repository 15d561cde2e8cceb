/*
 * Switches the children between a stacked column and their landscape placement. Apply runs every
 * frame: upright, it records each child once in landscape_ and then positions it; in landscape, it
 * writes the records back and forgets them.
 */
#include "platform/engine/ui/PortraitColumn.h"

#include <algorithm>

#include "platform/engine/ComponentType.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/PortraitRect.h"
#include "platform/engine/ui/RectTransform.h"

namespace engine {

TANKS_COMPONENT(PortraitColumn) { fields.Add("spacing", &PortraitColumn::spacing); }

void PortraitColumn::Apply() {
    if (!ScreenIsPortrait(engine())) {
        for (const Kept& k : landscape_)
            if (RectTransform* rt = k.rect.Get()) {
                rt->anchorMin = k.anchorMin;
                rt->anchorMax = k.anchorMax;
                rt->pivot = k.pivot;
                rt->anchoredPosition = k.anchoredPosition;
            }
        landscape_.clear();
        return;
    }
    float below = 0;  // from the top of this rectangle down to the next child's top
    for (Transform* child : transform().children()) {
        GameObject& o = child->gameObject();
        if (!o.activeSelf()) continue;
        RectTransform* rt = o.GetComponent<RectTransform>();
        if (!rt) continue;
        // Only a child without a record is saved, because on later frames its values are already
        // those of the column.
        if (std::none_of(landscape_.begin(), landscape_.end(), [rt](const Kept& k) { return k.rect == rt; }))
            landscape_.push_back({rt, rt->anchorMin, rt->anchorMax, rt->pivot, rt->anchoredPosition});
        rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 1};
        rt->anchoredPosition = {0, -below};
        // Top-centre anchors leave the size delta as the size.
        below += rt->sizeDelta.y * o.transform().localScale().y + spacing;
    }
}

}  // namespace engine

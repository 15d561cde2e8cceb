#include "platform/engine/ui/RectTransform.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Canvas.h"

namespace engine {

TANKS_COMPONENT(RectTransform) {
    fields.Add("anchorMin", &RectTransform::anchorMin);
    fields.Add("anchorMax", &RectTransform::anchorMax);
    fields.Add("pivot", &RectTransform::pivot);
    fields.Add("anchoredPosition", &RectTransform::anchoredPosition);
    fields.Add("sizeDelta", &RectTransform::sizeDelta);
}

namespace ui {

Canvas* CanvasOf(const GameObject& object) { return object.GetComponentInParent<Canvas>(); }

namespace {

UiRect ParentRect(const GameObject& o) {
    const Transform* p = o.transform().parent();
    if (!p) return {0, 0, 1280, 720};
    return RectOf(p->gameObject());
}

}  // namespace

UiRect RectOf(const GameObject& o) {
    if (const Canvas* c = o.GetComponent<Canvas>()) return c->RootRect();
    if (const RectTransform* rt = o.GetComponent<RectTransform>()) {
        UiRect parent = ParentRect(o);
        Vector2 aMin{parent.x + parent.w * rt->anchorMin.x, parent.y + parent.h * rt->anchorMin.y};
        Vector2 aMax{parent.x + parent.w * rt->anchorMax.x, parent.y + parent.h * rt->anchorMax.y};
        Vector2 size = aMax - aMin + rt->sizeDelta;
        Vector2 scale = o.transform().localScale();
        Vector2 pivotPos{aMin.x + (aMax.x - aMin.x) * rt->pivot.x + rt->anchoredPosition.x,
                         aMin.y + (aMax.y - aMin.y) * rt->pivot.y + rt->anchoredPosition.y};
        size = {size.x * scale.x, size.y * scale.y};
        return {pivotPos.x - size.x * rt->pivot.x, pivotPos.y - size.y * rt->pivot.y, size.x, size.y};
    }
    // A point object.
    const Canvas* canvas = CanvasOf(o);
    if (canvas && canvas->worldSpace()) {
        Vector2 p = canvas->WorldToCanvas(o.transform().position().xy());
        return {p.x, p.y, 0, 0};
    }
    if (canvas && canvas->followsWorld()) {
        Vector2 p = canvas->ScreenToCanvas(canvas->WorldToScreen(o.transform().position().xy()));
        return {p.x, p.y, 0, 0};
    }
    Vector2 c = ParentRect(o).Center();
    Vector3 local = o.transform().localPosition();
    return {c.x + local.x, c.y + local.y, 0, 0};
}

}  // namespace ui

UiRect RectTransform::Rect() const { return ui::RectOf(gameObject()); }

}  // namespace engine

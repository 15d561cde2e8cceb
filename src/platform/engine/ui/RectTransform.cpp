#include "platform/engine/ui/RectTransform.h"

#include "platform/engine/Camera.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Scene.h"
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

// The object's kind, read again after any change in its tree.
LayoutMemo& KindOf(const GameObject& o) {
    LayoutMemo& m = o.layoutMemo();
    const GameObject* root = m.root;
    if (!root || m.structure != root->subtreeChanges()) {
        m.ownCanvas = o.GetComponent<Canvas>();
        m.rect = m.ownCanvas ? nullptr : o.GetComponent<RectTransform>();
        m.canvas = m.ownCanvas ? m.ownCanvas : CanvasOf(o);
        const Transform* top = &o.transform();
        while (top->parent()) top = top->parent();
        m.root = &top->gameObject();
        m.structure = top->gameObject().subtreeChanges();
        m.hasPoint = false;
    }
    return m;
}

// A point object of a canvas over the world: its world position in canvas units.
UiRect WorldPoint(const GameObject& o, LayoutMemo& m, const Canvas& canvas) {
    Scene& scene = o.scene();
    Engine& engine = scene.engine();
    LayoutMemo::PointKey key;
    key.moves = scene.moves();
    key.changes = scene.changes();
    key.worldSpace = canvas.worldSpace();
    key.pixelsPerUnit = canvas.pixelsPerUnit;
    key.referenceResolution = canvas.referenceResolution;
    key.matchWidthOrHeight = canvas.matchWidthOrHeight;
    key.screenWidth = engine.screenWidth();
    key.screenHeight = engine.screenHeight();
    if (!key.worldSpace) {
        if (const Camera* cam = scene.MainCamera()) {
            key.camera = cam;
            key.orthographicSize = cam->orthographicSize;
            key.viewportWidth = cam->viewportWidth;
            key.viewportHeight = cam->viewportHeight;
            key.texture = cam->targetTexture;
            if (key.texture) {
                key.textureWidth = key.texture->width;
                key.textureHeight = key.texture->height;
            }
        }
    }
    if (m.hasPoint && m.pointKey == key) return m.point;
    Vector2 world = o.transform().position().xy();
    Vector2 p = key.worldSpace ? canvas.WorldToCanvas(world) : canvas.ScreenToCanvas(canvas.WorldToScreen(world));
    m.point = {p.x, p.y, 0, 0};
    m.pointKey = key;
    m.hasPoint = true;
    return m.point;
}

}  // namespace

UiRect RectOf(const GameObject& o) {
    LayoutMemo& m = KindOf(o);
    if (m.ownCanvas) return m.ownCanvas->RootRect();
    if (const RectTransform* rt = m.rect) {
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
    const Canvas* canvas = m.canvas;
    if (canvas && canvas->followsWorld()) return WorldPoint(o, m, *canvas);
    Vector2 c = ParentRect(o).Center();
    Vector3 local = o.transform().localPosition();
    return {c.x + local.x, c.y + local.y, 0, 0};
}

}  // namespace ui

UiRect RectTransform::Rect() const { return ui::RectOf(gameObject()); }

}  // namespace engine

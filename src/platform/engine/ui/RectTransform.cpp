/*
 * Finds interface rectangles from the root downwards: each level turns its parent's rectangle into
 * its own. RectOf does this by recursion for a single object, while RectBatch::Of keeps the path
 * to the last measured object and reuses the ancestors shared with the next one. Both go through
 * Measure, which chooses between a canvas, an anchored rectangle and a point by the LayoutMemo
 * kept on the object. The memo is checked against change counters at each query, so nothing here
 * has to be told when the tree changes.
 */
#include "platform/engine/ui/RectTransform.h"

#include <algorithm>

#include "platform/engine/Camera.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/RectBatch.h"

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

// What a root object is laid out in.
constexpr UiRect ROOT_PARENT{0, 0, 1280, 720};

// Calls RectOf, which calls back here for the next level up. The climb ends at an object with its
// own canvas, at a point placed over the world, or at a root, which gets ROOT_PARENT.
UiRect ParentRect(const GameObject& o) {
    const Transform* p = o.transform().parent();
    if (!p) return ROOT_PARENT;
    return RectOf(p->gameObject());
}

// The object's kind, read again after any change in its tree.
LayoutMemo& KindOf(const GameObject& o) {
    LayoutMemo& m = o.layoutMemo();
    const GameObject* root = m.root;
    // The null test comes first because a memo with no root yet has no counter to compare with.
    if (!root || m.structure != root->subtreeChanges()) {
        m.ownCanvas = o.GetComponent<Canvas>();
        // A canvas on the object wins over a RectTransform on it: rect stays null, and Measure
        // uses the canvas's root rectangle.
        m.rect = m.ownCanvas ? nullptr : o.GetComponent<RectTransform>();
        m.canvas = m.ownCanvas ? m.ownCanvas : CanvasOf(o);
        const Transform* top = &o.transform();
        while (top->parent()) top = top->parent();
        m.root = &top->gameObject();
        m.structure = top->gameObject().subtreeChanges();
        // PointKey does not record which canvas it was made for, so a point kept from before the
        // change could match under another canvas. It is dropped here.
        m.hasPoint = false;
    }
    return m;
}

// A point object of a canvas over the world: its world position in canvas units.
UiRect WorldPoint(const GameObject& o, LayoutMemo& m, const Canvas& canvas) {
    Scene& scene = o.scene();
    Engine& engine = scene.engine();
    // The key gathers everything the conversion below depends on. A new input to that conversion
    // must be added here and to PointKey, or an old point would be returned after it changes.
    LayoutMemo::PointKey key;
    key.moves = scene.moves();
    key.changes = scene.changes();
    key.worldSpace = canvas.worldSpace();
    key.pixelsPerUnit = canvas.pixelsPerUnit;
    key.referenceResolution = canvas.referenceResolution;
    key.matchWidthOrHeight = canvas.matchWidthOrHeight;
    key.screenWidth = engine.screenWidth();
    key.screenHeight = engine.screenHeight();
    // In a world-space canvas the camera plays no part, so its fields keep their defaults and a
    // zoom alone does not make the point stale.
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

// The rectangle of o, its parent's asked of `parentRect` only when the kind of o needs it.
template <class ParentRectOf>
UiRect Measure(const GameObject& o, ParentRectOf&& parentRect) {
    LayoutMemo& m = KindOf(o);
    if (m.ownCanvas) return m.ownCanvas->RootRect();
    if (const RectTransform* rt = m.rect) {
        UiRect parent = parentRect();
        // The anchors span a box inside the parent, and sizeDelta is added to its size. With a
        // parent of 1280 by 720 at 0,0, both anchors and the pivot at 0.5, no offset and a
        // sizeDelta of 100 by 100, aMin and aMax are both 640,360 and the result is 590,310 with
        // size 100 by 100.
        Vector2 aMin{parent.x + parent.w * rt->anchorMin.x, parent.y + parent.h * rt->anchorMin.y};
        Vector2 aMax{parent.x + parent.w * rt->anchorMax.x, parent.y + parent.h * rt->anchorMax.y};
        Vector2 size = aMax - aMin + rt->sizeDelta;
        Vector2 scale = o.transform().localScale();
        Vector2 pivotPos{aMin.x + (aMax.x - aMin.x) * rt->pivot.x + rt->anchoredPosition.x,
                         aMin.y + (aMax.y - aMin.y) * rt->pivot.y + rt->anchoredPosition.y};
        // The scale is applied after pivotPos is fixed, so the pivot stays in place while the
        // edges move. In the example above a scale of 2 gives 540,260 with size 200 by 200, still
        // centred on 640,360.
        size = {size.x * scale.x, size.y * scale.y};
        return {pivotPos.x - size.x * rt->pivot.x, pivotPos.y - size.y * rt->pivot.y, size.x, size.y};
    }
    // A point object.
    const Canvas* canvas = m.canvas;
    if (canvas && canvas->followsWorld()) return WorldPoint(o, m, *canvas);
    // Reached by points in a canvas that does not follow the world and by points with no canvas at
    // all.
    Vector2 c = parentRect().Center();
    Vector3 local = o.transform().localPosition();
    return {c.x + local.x, c.y + local.y, 0, 0};
}

}  // namespace

UiRect RectOf(const GameObject& o) {
    return Measure(o, [&] { return ParentRect(o); });
}

UiRect RectBatch::Of(const GameObject& object) {
    // In drawing order the parent is mostly measured already: the last object or one of its
    // ancestors.
    if (const Transform* parent = object.transform().parent()) {
        // Searched from the deep end, where the parent is most likely to be. Stored rectangles are
        // reused without being measured again, so the ancestors must stay alive and unchanged
        // between calls that share a path.
        size_t known = path_.size();
        while (known > 0 && &path_[known - 1].object->transform() != parent) --known;
        if (known > 0) {
            // Drops what lies below the parent, such as an earlier sibling and its descendants, so
            // that path_ remains one unbroken line from the root.
            path_.resize(known);
            const UiRect within = path_.back().rect;
            path_.push_back({&object, Measure(object, [&] { return within; })});
            return path_.back().rect;
        }
    }
    // The object and its ancestors, root first.
    const GameObject* chain[MAX_DEPTH];
    size_t depth = 0;
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        // Returns before path_ is touched, so the stored path still serves the next object.
        if (depth == MAX_DEPTH) return RectOf(object);  // deeper than any interface: measured alone
        chain[depth++] = &t->gameObject();
    }
    std::reverse(chain, chain + depth);
    // What the last object measured shares with this one is measured already.
    size_t known = 0;
    while (known < path_.size() && known < depth && path_[known].object == chain[known]) ++known;
    path_.resize(known);
    // Each missing level takes its rectangle from the entry just before it, so no ancestor is
    // measured twice. depth is at least 1, so path_ has an entry to return.
    for (size_t i = known; i < depth; ++i) {
        const UiRect parent = i > 0 ? path_[i - 1].rect : ROOT_PARENT;
        path_.push_back({chain[i], Measure(*chain[i], [&] { return parent; })});
    }
    return path_.back().rect;
}

}  // namespace ui

UiRect RectTransform::Rect() const { return ui::RectOf(gameObject()); }

}  // namespace engine

/*
 * Converts between screen pixels and canvas units, and builds the ordered list of graphics a
 * canvas shows. Screen canvases divide by one scale factor and flip y, while world-space canvases
 * go through world coordinates and the main camera. ScaleFactor keeps its last result for the same
 * screen size and settings, and DrawList keeps its list until the root's subtree change counter
 * moves. Clip rectangles are left out of that stored list and filled into a copy on each call.
 */
#include "platform/engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Camera.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/ScrollRect.h"

namespace engine {

TANKS_COMPONENT(Canvas) {
    fields.Add("renderMode", &Canvas::renderMode);
    fields.Add("referenceResolution", &Canvas::referenceResolution);
    fields.Add("portraitReferenceResolution", &Canvas::portraitReferenceResolution);
    fields.Add("screenMatchMode", &Canvas::screenMatchMode);
    fields.Add("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
    fields.Add("sortingOrder", &Canvas::sortingOrder);
    fields.Add("pixelsPerUnit", &Canvas::pixelsPerUnit);
}

Canvas::Canvas() = default;
Canvas::~Canvas() = default;

void Canvas::Awake() { EventSystem::Ensure(scene()); }

float Canvas::ScaleFactor() const {
    if (worldSpace()) return 1;
    Engine& e = const_cast<Canvas*>(this)->engine();
    // The stored size starts at -1 by -1, which matches no real screen, so the first call
    // computes.
    if (scale_.width == e.screenWidth() && scale_.height == e.screenHeight() && scale_.reference == referenceResolution &&
        scale_.match == matchWidthOrHeight)
        return scale_.value;
    float w = static_cast<float>(e.screenWidth()), h = static_cast<float>(e.screenHeight());
    // The portrait reference and the match mode come with the canvas's template and stay.
    Vector2 ref = referenceResolution;
    // A square screen keeps the main reference, and so does a portrait reference with either side
    // zero.
    if (h > w && portraitReferenceResolution.x > 0 && portraitReferenceResolution.y > 0) ref = portraitReferenceResolution;
    float value = 1;
    // A zero size on either side leaves the factor at 1, which keeps the logarithms finite and
    // lets callers divide by the result.
    if (ref.x > 0 && ref.y > 0 && w > 0 && h > 0) {
        if (screenMatchMode == "Expand") {
            // The smaller ratio wins: 1280x720 shown on 1920x720 gives min(1.5, 1) = 1, so the
            // canvas becomes 1920x720 units and the extra width is free space.
            value = std::min(w / ref.x, h / ref.y);
        } else {
            // Blend in log space, so that 0.5 on a screen twice as wide and equally tall gives √2.
            float lw = std::log2(w / ref.x), lh = std::log2(h / ref.y);
            value = std::exp2(math::LerpUnclamped(lw, lh, math::Clamp01(matchWidthOrHeight)));
        }
    }
    scale_ = {e.screenWidth(), e.screenHeight(), referenceResolution, matchWidthOrHeight, value};
    return value;
}

UiRect Canvas::RootRect() const {
    if (worldSpace()) {
        const RectTransform* rt = gameObject().GetComponent<RectTransform>();
        Vector2 s = rt ? rt->sizeDelta : Vector2{0, 0};
        // Centred on the canvas's own origin: a 400x200 size gives x -200, y -100.
        return {-s.x * 0.5f, -s.y * 0.5f, s.x, s.y};
    }
    Engine& e = const_cast<Canvas*>(this)->engine();
    float k = ScaleFactor();
    // A 1920x1080 screen at factor 1.5 is 1280x720 canvas units.
    return {0, 0, e.screenWidth() / k, e.screenHeight() / k};
}

Camera* Canvas::ViewCamera() const { return Camera::main(const_cast<Canvas*>(this)->scene()); }

Vector2 Canvas::WorldToCanvas(Vector2 world) const {
    Vector2 origin = transform().position().xy();
    // Only position and pixelsPerUnit count here, not the transform's rotation or scale. At 100
    // pixels per unit, a point 2 world units to the right lands at x = 200.
    return (world - origin) * pixelsPerUnit;
}

Vector2 Canvas::WorldToScreen(Vector2 world) const {
    if (Camera* cam = ViewCamera()) return cam->WorldToScreenPoint(world);
    return world;
}

Vector2 Canvas::CanvasToScreen(Vector2 p) const {
    if (worldSpace()) {
        Vector2 world = transform().position().xy() + p / (pixelsPerUnit > 0 ? pixelsPerUnit : 1);
        if (Camera* cam = ViewCamera()) return cam->WorldToScreenPoint(world);
        return {world.x, world.y};
    }
    Engine& e = const_cast<Canvas*>(this)->engine();
    float k = ScaleFactor();
    // Canvas y grows upwards from the bottom edge and screen y downwards from the top. On a
    // 1080-pixel-high screen at factor 1.5, (100, 100) becomes (150, 930).
    return {p.x * k, e.screenHeight() - p.y * k};
}

Vector2 Canvas::ScreenToCanvas(Vector2 s) const {
    if (worldSpace()) {
        Vector2 world = s;
        if (Camera* cam = ViewCamera()) world = cam->ScreenToWorldPoint(s);
        return WorldToCanvas(world);
    }
    Engine& e = const_cast<Canvas*>(this)->engine();
    float k = ScaleFactor();
    return {s.x / k, (e.screenHeight() - s.y) / k};
}

namespace ui {

namespace {
// Rectangles that don't meet give a zero size, not a negative one: spans 0 to 100 and 150 to 200
// give x 150, width 0.
UiRect Intersect(UiRect a, UiRect b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}
}  // namespace

std::vector<DrawItem> DrawList(Canvas& canvas) {
    GameObject& root = canvas.gameObject();
    if (!root.activeInHierarchy()) return {};
    // The stored list has the active and enabled flags baked in, so it is only right while every
    // change to them moves subtreeChanges.
    if (canvas.drawnAt_ != root.subtreeChanges()) {
        // Parents before children, siblings in order; a scroll view clips what is below it.
        canvas.drawn_.clear();
        canvas.drawnClip_.clear();
        canvas.clips_.clear();
        auto collect = [&](auto& self, GameObject& o, int clip) -> void {
            if (!o.activeSelf()) return;
            for (Graphic* g : o.GetComponents<Graphic>()) {
                if (!g->enabled()) continue;
                canvas.drawn_.push_back({g, clip >= 0, {}});
                canvas.drawnClip_.push_back(clip);
            }
            // This comes after the object's own graphics were added, so a new clip binds only its
            // children. The index is passed by value, so siblings don't inherit it.
            if (ScrollRect* s = o.GetComponent<ScrollRect>(); s && s->enabled()) {
                canvas.clips_.push_back({s, nullptr, &o, clip});
                clip = static_cast<int>(canvas.clips_.size()) - 1;
            }
            // The text of an input field stays inside its text area, however long the entry.
            if (InputField* f = o.GetComponent<InputField>(); f && f->enabled()) {
                canvas.clips_.push_back({nullptr, f, &o, clip});
                clip = static_cast<int>(canvas.clips_.size()) - 1;
            }
            for (Transform* child : o.transform().children()) self(self, child->gameObject(), clip);
        };
        collect(collect, root, -1);
        canvas.drawnAt_ = root.subtreeChanges();
    }
    // The clip rectangles go into this copy; the stored items keep empty ones.
    std::vector<DrawItem> out = canvas.drawn_;
    if (canvas.clips_.empty()) return out;
    // Clip rectangles are layout: measured on every request.
    std::vector<UiRect> clipRects;
    clipRects.reserve(canvas.clips_.size());
    for (const Canvas::Clip& c : canvas.clips_) {
        UiRect view = c.field    ? (c.field->textComponent ? c.field->textComponent->Rect() : RectOf(*c.object))
                      : c.scroll ? (c.scroll->viewport ? c.scroll->viewport->Rect() : RectOf(*c.object))
                                 : RectOf(*c.object);
        // A clip is stored before those nested in it, so the outer rectangle, already cut by its
        // own outer clips, is ready at a lower index.
        clipRects.push_back(c.outer >= 0 ? Intersect(clipRects[c.outer], view) : view);
    }
    for (size_t i = 0; i < out.size(); ++i)
        if (int clip = canvas.drawnClip_[i]; clip >= 0) out[i].clip = clipRects[clip];
    return out;
}

}  // namespace ui

float Canvas::PixelsPerCanvasUnit() const {
    if (!worldSpace()) return ScaleFactor();
    // ScaleFactor answers 1 in world space, so the scale is measured: two points 100 units apart
    // that land 50 pixels apart give 0.5.
    Vector2 a = CanvasToScreen({0, 0}), b = CanvasToScreen({100, 0});
    return Vector2::Distance(a, b) / 100.0f;
}

}  // namespace engine

#include "platform/engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Camera.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/EventSystem.h"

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

void Canvas::Awake() { EventSystem::Ensure(scene()); }

float Canvas::ScaleFactor() const {
    if (worldSpace()) return 1;
    Engine& e = const_cast<Canvas*>(this)->engine();
    float w = static_cast<float>(e.screenWidth()), h = static_cast<float>(e.screenHeight());
    Vector2 ref = referenceResolution;
    if (h > w && portraitReferenceResolution.x > 0 && portraitReferenceResolution.y > 0) ref = portraitReferenceResolution;
    if (ref.x <= 0 || ref.y <= 0 || w <= 0 || h <= 0) return 1;
    if (screenMatchMode == "Expand") return std::min(w / ref.x, h / ref.y);
    // Blend in log space, so that 0.5 on a screen twice as wide and equally tall gives √2.
    float lw = std::log2(w / ref.x), lh = std::log2(h / ref.y);
    return std::exp2(math::LerpUnclamped(lw, lh, math::Clamp01(matchWidthOrHeight)));
}

UiRect Canvas::RootRect() const {
    if (worldSpace()) {
        const RectTransform* rt = gameObject().GetComponent<RectTransform>();
        Vector2 s = rt ? rt->sizeDelta : Vector2{0, 0};
        return {-s.x * 0.5f, -s.y * 0.5f, s.x, s.y};
    }
    Engine& e = const_cast<Canvas*>(this)->engine();
    float k = ScaleFactor();
    return {0, 0, e.screenWidth() / k, e.screenHeight() / k};
}

Camera* Canvas::ViewCamera() const { return Camera::main(const_cast<Canvas*>(this)->scene()); }

Vector2 Canvas::WorldToCanvas(Vector2 world) const {
    Vector2 origin = transform().position().xy();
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

float Canvas::PixelsPerCanvasUnit() const {
    if (!worldSpace()) return ScaleFactor();
    Vector2 a = CanvasToScreen({0, 0}), b = CanvasToScreen({100, 0});
    return Vector2::Distance(a, b) / 100.0f;
}

}  // namespace engine

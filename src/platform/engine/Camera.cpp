/*
 * Registers the camera's asset fields and converts between screen pixels and world units. Both
 * conversions start from the pixel size of the target texture or of the viewport's share of the
 * screen, and take one scale from the height, so a wider target shows more world rather than
 * stretching it. With positive sizes they undo each other, up to rounding.
 */
#include "platform/engine/Camera.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Scene.h"

namespace engine {

TANKS_COMPONENT(Camera) {
    fields.Add("orthographicSize", &Camera::orthographicSize);
    fields.Add("backgroundColor", &Camera::backgroundColor);
    fields.Add("depth", &Camera::depth);
    fields.Add("viewportX", &Camera::viewportX);
    fields.Add("viewportY", &Camera::viewportY);
    fields.Add("viewportWidth", &Camera::viewportWidth);
    fields.Add("viewportHeight", &Camera::viewportHeight);
}

Camera* Camera::main(Scene& scene) { return scene.MainCamera(); }

int Camera::PixelWidth() const {
    // A target texture overrides the screen, and the viewport fractions are then ignored.
    if (targetTexture) return targetTexture->width;
    return static_cast<int>(const_cast<Camera*>(this)->engine().screenWidth() * viewportWidth);
}

int Camera::PixelHeight() const {
    if (targetTexture) return targetTexture->height;
    return static_cast<int>(const_cast<Camera*>(this)->engine().screenHeight() * viewportHeight);
}

float Camera::Aspect() const {
    int h = PixelHeight();
    return h > 0 ? static_cast<float>(PixelWidth()) / h : 1.0f;
}

Vector2 Camera::HalfExtents() const { return {orthographicSize * Aspect(), orthographicSize}; }

Vector2 Camera::KeepViewInside(Vector2 centre, Vector2 half, Vector2 min, Vector2 max) {
    auto axis = [](float c, float h, float lo, float hi) {
        // For the range 0 to 10, a half extent of 6 needs 12 units and gives the middle, 5; a half
        // extent of 2 clamps the centre to 2..8. This test also keeps the clamp's lower bound
        // below its upper one.
        if (hi - lo <= 2 * h) return (lo + hi) * 0.5f;
        return math::Clamp(c, lo + h, hi - h);
    };
    return {axis(centre.x, half.x, min.x, max.x), axis(centre.y, half.y, min.y, max.y)};
}

Vector2 Camera::ScreenToWorldPoint(Vector2 screen) const {
    float w = static_cast<float>(PixelWidth()), h = static_cast<float>(PixelHeight());
    if (w <= 0 || h <= 0) return transform().position().xy();
    float unitsPerPixel = orthographicSize * 2 / h;
    // Screen y grows downwards, so it is subtracted: at 720 pixels high and size 5, y = 0 lies 360
    // pixels, or 5 units, above the centre.
    Vector2 fromCentre{(screen.x - w * 0.5f) * unitsPerPixel, (h * 0.5f - screen.y) * unitsPerPixel};
    return transform().position().xy() + math::Rotate(fromCentre, transform().rotation());
}

Vector2 Camera::WorldToScreenPoint(Vector2 world) const {
    float w = static_cast<float>(PixelWidth()), h = static_cast<float>(PixelHeight());
    if (orthographicSize <= 0) return {w * 0.5f, h * 0.5f};
    float pixelsPerUnit = h / (orthographicSize * 2);
    // Turning by the negative angle brings the offset into the camera's own axes before scaling.
    Vector2 local = math::Rotate(world - transform().position().xy(), -transform().rotation());
    return {w * 0.5f + local.x * pixelsPerUnit, h * 0.5f - local.y * pixelsPerUnit};
}

void Camera::Render() {
    ++renderCount;
    if (renderHook) renderHook(*this);
    else renderPending = true;
}

}  // namespace engine

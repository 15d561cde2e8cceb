#pragma once
// An orthographic camera looking down the z axis at the map. `orthographicSize` is half the
// visible height in world units; the width follows the aspect of the screen (or of the
// target texture). The main camera is the first enabled camera tagged "MainCamera".
// The renderer draws with enabled cameras each frame; a disabled camera draws only when
// asked (Render()), e.g. the minimap into its texture.

#include <functional>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace engine {

class RenderTexture;

class Camera : public Component {
public:
    float orthographicSize = 5;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
    int depth = 0;  // cameras draw in increasing depth
    // Normalised viewport rectangle on the screen: x, y, width, height.
    float viewportX = 0, viewportY = 0, viewportWidth = 1, viewportHeight = 1;

    static Camera* main(Scene& scene);

    // Pixel size of what this camera draws into: the screen or its target texture.
    int PixelWidth() const;
    int PixelHeight() const;
    float Aspect() const;
    // Half the width and half the height of the world this camera shows (orthographicSize
    // times the aspect, orthographicSize).
    Vector2 HalfExtents() const;
    // Where the centre of a view of half extents `half` goes so that the view stays within the
    // rectangle [min, max], starting from `centre`: clamped on each axis, or the rectangle's
    // middle on an axis where the view is wider than the rectangle.
    static Vector2 KeepViewInside(Vector2 centre, Vector2 half, Vector2 min, Vector2 max);

    // Screen pixels (origin top-left, y down) <-> world units.
    Vector2 ScreenToWorldPoint(Vector2 screen) const;
    Vector2 WorldToScreenPoint(Vector2 world) const;

    // Draw into the target texture now (the renderer installs this hook). Asked before a
    // renderer has seen the camera (during its scene's first frame), it draws as soon as one
    // does, before that frame is shown.
    void Render();
    RenderTexture* targetTexture = nullptr;
    std::function<void(Camera&)> renderHook;
    int renderCount = 0;  // times rendered on request
    bool renderPending = false;  // asked for while no hook was installed
};

}  // namespace engine

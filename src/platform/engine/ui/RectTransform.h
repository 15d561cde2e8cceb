#pragma once
// The anchored rectangle of an interface element, in canvas units (origin bottom-left, y up; a
// screen canvas is 1280 × 720 units scaled to the window). Works as in common UI toolkits:
// anchorMin/anchorMax are fractions of the parent's rectangle, pivot a fraction of this one,
// anchoredPosition the pivot's offset from the anchor point, sizeDelta the size beyond the
// anchors' span. The object's Transform position is not used for such an element; its local
// scale scales the rectangle about the pivot.
//
// An object without a RectTransform inside a canvas is a point: in a world-space canvas it
// sits at its Transform's world position (a tank's overhead display follows the tank this
// way), in a screen canvas at its parent's centre plus its local position.

#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace engine {

class Camera;
class Canvas;
class GameObject;
struct RenderTexture;

struct UiRect {
    float x = 0, y = 0, w = 0, h = 0;  // bottom-left corner and size
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    Vector2 Center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    Vector2 Min() const { return {x, y}; }
    Vector2 Max() const { return {x + w, y + h}; }
};

class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};

    // This element's rectangle in its canvas's units.
    UiRect Rect() const;
    // Stretches to fill the parent (anchors 0..1, no size delta).
    void Stretch() {
        anchorMin = {0, 0};
        anchorMax = {1, 1};
        sizeDelta = {0, 0};
        anchoredPosition = {0, 0};
    }
};

namespace ui {
// What the layout keeps on an object between queries: which kind of element it is (read again
// after any change in its tree), and for a point placed over the world its last
// rectangle with everything that placed it, so that a display's dozen elements do not each
// take their root through the camera again.
struct LayoutMemo {
    // The kind holds while nothing changes in the tree of the object's root (components,
    // parents). Moving the object to another tree forgets the root (Transform::SetParent), and
    // the root goes only with its whole tree, so the pointer never outlives it.
    const GameObject* root = nullptr;
    uint64_t structure = 0;  // the root's subtreeChanges() when the kind was read
    const Canvas* ownCanvas = nullptr;
    const RectTransform* rect = nullptr;
    const Canvas* canvas = nullptr;  // the nearest canvas up the tree
    struct PointKey {
        uint64_t moves = 0, changes = 0;
        const Camera* camera = nullptr;
        float orthographicSize = 0, viewportWidth = 0, viewportHeight = 0;
        const RenderTexture* texture = nullptr;
        int textureWidth = 0, textureHeight = 0, screenWidth = 0, screenHeight = 0;
        Vector2 referenceResolution;
        float matchWidthOrHeight = 0, pixelsPerUnit = 0;
        bool worldSpace = false;
        bool operator==(const PointKey&) const = default;
    };
    bool hasPoint = false;
    PointKey pointKey;
    UiRect point;
};

// Rectangle of any object in its canvas's units (a zero-size rectangle for a point object).
UiRect RectOf(const GameObject& object);
// The nearest canvas up the tree (the object itself included), or null.
Canvas* CanvasOf(const GameObject& object);
}  // namespace ui

}  // namespace engine

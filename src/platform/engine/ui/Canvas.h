#pragma once
// The root of an interface tree. Template fields:
//   renderMode            "ScreenSpace": over everything, scaled from the reference resolution;
//                         "ScreenSpaceCamera": the same, but objects without a RectTransform
//                         sit over their world position as the main camera sees it (overhead
//                         displays follow their tanks at a constant screen size);
//                         "WorldSpace": in the map, pixelsPerUnit canvas units per world unit
//   referenceResolution   [1280, 720]
//   portraitReferenceResolution  used instead while the screen is taller than wide ([0, 0]:
//                         none, the reference above serves both)
//   screenMatchMode       "MatchWidthOrHeight": blend by matchWidthOrHeight; "Expand": the
//                         whole reference rectangle always fits on the screen (the canvas is
//                         at least the reference in both sides, so nothing laid out in it is
//                         cut off, whatever the window's shape)
//   matchWidthOrHeight    0 scales by the width, 1 by the height, between blends (0.5)
//   sortingOrder          canvases draw in increasing order (screen canvases after the world)
//   pixelsPerUnit         world-space canvases only (100)
// A canvas makes sure its scene has an EventSystem, which routes pointer and key input.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/ui/RectTransform.h"

namespace engine {

class Camera;
class Graphic;
class ScrollRect;
class InputField;
namespace ui {
struct DrawItem;
std::vector<DrawItem> DrawList(Canvas& canvas);
}  // namespace ui

class Canvas : public Component {
public:
    std::string renderMode = "ScreenSpace";
    Vector2 referenceResolution{1280, 720};
    Vector2 portraitReferenceResolution{0, 0};
    std::string screenMatchMode = "MatchWidthOrHeight";
    float matchWidthOrHeight = 0.5f;
    int sortingOrder = 0;
    float pixelsPerUnit = 100;

    bool worldSpace() const { return renderMode == "WorldSpace"; }
    // Objects without a RectTransform are placed by their world position.
    bool followsWorld() const { return renderMode != "ScreenSpace"; }
    // Screen pixels per canvas unit (screen space); world-space canvases answer 1.
    float ScaleFactor() const;
    // The canvas's own rectangle: the whole screen in canvas units, or (world space) its
    // RectTransform's size centred on its position (zero when it has none).
    UiRect RootRect() const;

    // Canvas units <-> screen pixels (origin top-left, y down). World space goes through the
    // main camera.
    Vector2 CanvasToScreen(Vector2 p) const;
    Vector2 ScreenToCanvas(Vector2 screen) const;
    // Screen pixels per canvas unit at this canvas (for text size).
    float PixelsPerCanvasUnit() const;
    // A world point on the screen through the main camera (identity without one).
    Vector2 WorldToScreen(Vector2 world) const;
    // World-space canvases: world point <-> canvas units.
    Vector2 WorldToCanvas(Vector2 world) const;

    Canvas();
    ~Canvas() override;
    void Awake() override;

private:
    friend std::vector<ui::DrawItem> ui::DrawList(Canvas& canvas);
    Camera* ViewCamera() const;

    // The scale factor of the last screen size and settings asked about.
    struct Scale {
        int width = -1, height = -1;
        Vector2 reference;
        float match = 0;
        float value = 1;
    };
    mutable Scale scale_;

    // The draw list of this canvas's tree as it last stood (rebuilt when something in the tree
    // changes components, activity, parent or order). Clip rectangles are layout: each item
    // names its scroll view (or input field) and the rectangles are measured again on every
    // request.
    struct Clip {
        const ScrollRect* scroll;
        const InputField* field;
        const GameObject* object;
        int outer;  // enclosing clip, or -1
    };
    uint64_t drawnAt_ = ~uint64_t{0};
    std::vector<ui::DrawItem> drawn_;
    std::vector<int> drawnClip_;  // per item: its clip, or -1
    std::vector<Clip> clips_;
};

}  // namespace engine

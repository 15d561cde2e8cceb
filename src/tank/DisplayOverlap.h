#pragma once
// Which overhead display is under a point of the canvas the displays hang in, for the fading
// of overlapping displays (TankController::FadeOnOverlap). Every tank asks each frame; the
// elements of all displays are measured at the first question of a frame and again only when
// the canvas's tree changes (a display drawn in another order, shown or hidden elements), so a
// battle of a dozen tanks measures the displays once a frame instead of once for every tank.
// Displays move after every tank's frame code has run, so they stand still in between.
//
// Kept on the canvas's object, one per canvas.

#include <cstdint>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/ui/RectTransform.h"

namespace engine {
class Canvas;
class GameObject;
}  // namespace engine

class DisplayOverlap : public engine::Component {
public:
    // The display of the first element in drawing order (from the bottom) whose rectangle
    // holds `point`, among elements that belong to a display (an ancestor tagged `displayTag`);
    // null when there is none.
    engine::GameObject* DisplayAt(engine::Canvas& canvas, engine::Vector2 point,
                                  const char* displayTag);

private:
    struct Element {
        engine::UiRect rect;
        engine::GameObject* display;
    };
    void Measure(engine::Canvas& canvas, const char* displayTag);

    std::vector<Element> elements_;
    int64_t frame_ = -1;
    uint64_t structure_ = 0;
    const engine::Canvas* canvas_ = nullptr;
};

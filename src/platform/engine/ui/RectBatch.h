#pragma once
// Rectangles of many interface objects measured at one moment, best in drawing order (parents
// before children, as a canvas's draw list holds them): each answer is RectOf's, but an
// ancestor the object shares with the one measured before it is not measured again, so a
// pass over a canvas measures each element once instead of once for every element below it.
// Use a batch only while nothing moves or changes in between; start another one afterwards.

#include <cstddef>
#include <vector>

#include "platform/engine/ui/RectTransform.h"

namespace engine::ui {

class RectBatch {
public:
    UiRect Of(const GameObject& object);

private:
    static constexpr size_t MAX_DEPTH = 32;
    struct Step {
        const GameObject* object;
        UiRect rect;
    };
    std::vector<Step> path_;  // the last object measured and its ancestors, root first
};

}  // namespace engine::ui

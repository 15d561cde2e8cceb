#pragma once
// While the screen is taller than wide, stacks the active children of its object one under
// another from the top of its rectangle, each keeping its size, centred across: a table laid
// out in two columns side by side in landscape becomes one column upright. A hidden child
// takes no room, so a team with fewer players than rows leaves no gap before the next team.
// In landscape the children stand where the scene (or the code) put them; turning the screen
// back restores what they had. Template fields:
//   spacing   canvas units between two children (0)

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"

namespace engine {

class RectTransform;

class PortraitColumn : public Component {
public:
    float spacing = 0;

    // Lays the children out now (it also runs at start and after every frame's updates).
    void Apply();

    void Start() override { Apply(); }
    void LateUpdate() override { Apply(); }

private:
    // A child's landscape placement, kept from before its first upright layout.
    struct Kept {
        Handle<RectTransform> rect;
        Vector2 anchorMin, anchorMax, pivot, anchoredPosition;
    };
    std::vector<Kept> landscape_;
};

}  // namespace engine

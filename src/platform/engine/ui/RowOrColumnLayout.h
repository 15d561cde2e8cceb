#pragma once
// Places the active children of its object side by side, centred, when they fit across its
// rectangle, and otherwise one above the other (the first on top), centred: two forms stand
// next to each other in a wide window and stack in a tall one. Each child keeps its size; its
// anchors and pivot are set to the centre. Template fields:
//   spacing   canvas units between two children (40)

#include "platform/engine/Component.h"

namespace engine {

class RowOrColumnLayout : public Component {
public:
    float spacing = 40;

    // Whether the last layout put the children in a row.
    bool inRow() const { return inRow_; }
    // Lays the children out now (it also runs at start and after every frame's updates).
    void Apply();

    void Start() override { Apply(); }
    void LateUpdate() override { Apply(); }

private:
    bool inRow_ = true;
};

}  // namespace engine

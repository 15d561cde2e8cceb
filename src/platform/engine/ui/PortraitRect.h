#pragma once
// Another rectangle for an interface element while the screen is taller than wide: a phone
// held upright lays a panel out again instead of shrinking the landscape layout until its
// text cannot be read. Template fields, each optional (left out: the landscape value stays):
//   anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta   as the RectTransform's
//   scale                                                      the object's local scale
// The landscape values are the RectTransform's as the object was built; turning the screen
// back restores them. Code that moves the element itself (a scroll view's content) keeps its
// change until the screen turns.

#include <cmath>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace engine {

class Engine;
class RectTransform;

class PortraitRect : public Component {
public:
    static constexpr float UNSET = NAN;
    Vector2 anchorMin{UNSET, UNSET};
    Vector2 anchorMax{UNSET, UNSET};
    Vector2 pivot{UNSET, UNSET};
    Vector2 anchoredPosition{UNSET, UNSET};
    Vector2 sizeDelta{UNSET, UNSET};
    Vector2 scale{UNSET, UNSET};

    // Whether the portrait rectangle is the one applied.
    bool portrait() const { return applied_ == 1; }
    // Applies the rectangle of the screen's current shape now (also on enabling and whenever
    // the screen turns).
    void Apply();

    void Awake() override;
    void OnEnable() override { Apply(); }
    void Update() override { Apply(); }

private:
    struct Shape {
        Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta, scale;
    };
    Shape landscape_;
    Shape portrait_;
    int applied_ = -1;  // -1 nothing yet, 0 landscape, 1 portrait
};

// Whether the engine's screen is taller than wide (the shape a canvas's portrait reference
// resolution and a PortraitRect answer to).
bool ScreenIsPortrait(const Engine& engine);

}  // namespace engine

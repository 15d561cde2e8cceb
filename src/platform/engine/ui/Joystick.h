#pragma once
// The on-screen stick of the touch controls. A finger (or the mouse) pressed inside its
// rectangle takes it; while held, Horizontal() and Vertical() give the finger's offset from the
// centre in [-1, 1] (the length is capped at 1, values under deadZone read 0) and the handle
// follows. When the finger lifts, both axes return to 0, the handle re-centres, and then every
// released listener is told (the stick registry fires the gun on the right stick's release).
// Each stick follows its own finger, so two sticks work at once. Template fields:
//   stickType    sets `type`: "left" or "right" (the right stick aims and fires); the JSON
//                key "type" already names the component
//   handle       child object that follows the finger (RectTransform)
//   handleRange  how far the handle travels, as a fraction of the radius
//   deadZone     0..1

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"
#include "platform/engine/ui/RectTransform.h"

namespace engine {


class Joystick : public Component {
public:
    std::string type = "left";
    Handle<RectTransform> handle;
    float handleRange = 1;
    float deadZone = 0;

    float Horizontal() const { return input_.x; }
    float Vertical() const { return input_.y; }
    Vector2 Direction() const { return input_; }
    bool held() const { return pointer_ != NO_POINTER; }

    int AddReleasedListener(std::function<void(Joystick&)> listener);
    void RemoveReleasedListener(int id);

    // Pointer events (EventSystem; tests may call them). Positions are screen pixels.
    void PointerDown(int pointerId, Vector2 screen);
    void PointerMove(int pointerId, Vector2 screen);
    void PointerUp(int pointerId);
    int pointerId() const { return pointer_; }

    void OnDisable() override;

    static constexpr int NO_POINTER = -1000;

private:
    void Follow(Vector2 screen);
    void PlaceHandle();
    Vector2 input_{0, 0};
    int pointer_ = NO_POINTER;
    std::vector<std::pair<int, std::function<void(Joystick&)>>> listeners_;
    int nextId_ = 1;
};

}  // namespace engine

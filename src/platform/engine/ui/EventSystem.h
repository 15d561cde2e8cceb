#pragma once
// Routes the pointer, touches and keys to the interface: presses, clicks, drags, hover, the
// selected element (Engine::selectedUiElement), typing and the mouse wheel. One per scene;
// every Canvas creates it when missing. It runs in the frame's Update, after input was read,
// and replays the frame's input events in the order they came: a press and release between
// two frames still clicks, and text typed after a click goes to the field that click focused.
//
// Pointers: the mouse is pointer MOUSE_POINTER, each finger its touch id; every pointer acts
// on its own (two fingers on two sticks). A press on a Button, Slider or InputField selects it;
// a press on nothing clears the selection. A click is a press and a release over the same
// interactable button. A drag starting on a button inside a scroll view scrolls it instead.
//
// Keys for the focused input field: typed text, Backspace (also repeated), Return (ends the
// edit), Tab and Shift+Tab (the next or previous field of its form); only what came after the
// field took the focus (InputField.h).
//
// The game's controls stand aside for the interface: while a field has the focus the keys are
// typing (FocusedInputField), and a mouse press over an element is not a press on the game's
// world (PressedOnUi).

#include <cstdint>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"
#include "platform/engine/ui/RectTransform.h"

namespace engine {

class Canvas;
class Graphic;
class InputField;
struct InputEvent;
class Scene;
class Selectable;
class Joystick;
class ScrollRect;

namespace ui {
struct DrawItem {
    Graphic* graphic;
    bool clipped;  // inside a scroll view or an input field: draw only within `clip` (canvas units)
    UiRect clip;
};
// Root canvases (not inside another canvas) in drawing order: world-space ones first, then by
// sortingOrder.
std::vector<Canvas*> CanvasesInOrder(Scene& scene);
// Visible graphics of a canvas in drawing order (parents before children, siblings in order).
std::vector<DrawItem> DrawList(Canvas& canvas);
}  // namespace ui

class EventSystem : public Component {
public:
    static constexpr int MOUSE_POINTER = -1;
    // Drag distance (screen pixels) that turns a press on a button into a scroll.
    static constexpr float DRAG_THRESHOLD = 12;

    static EventSystem& Ensure(Scene& scene);

    // The topmost object whose graphic catches the pointer at a screen point, or null.
    GameObject* Raycast(Vector2 screen);
    // Whether the pointer is over any interface element (a click there is not a shot).
    bool IsPointerOverUi(Vector2 screen) { return Raycast(screen) != nullptr; }
    // Whether the mouse's left button went down over an interface element: its press of this
    // frame, else the press it holds from before. A press that began on a button, a dialog or
    // a panel is the interface's, not the game world's (the gun does not fire). Answers the
    // same before and after this EventSystem's own Update of the frame.
    bool MousePressedOnUi();

    void Update() override;

private:
    struct Press {
        int pointer;
        Handle<Selectable> selectable;
        Handle<Joystick> stick;
        Handle<ScrollRect> scroll;
        Vector2 start, last;
        bool dragging = false;
        bool onUi = false;  // went down over an interface element
    };
    void Dispatch(const InputEvent& e);
    void PointerDown(int id, Vector2 pos, uint64_t sequence);
    void PointerMove(Press& p, Vector2 pos);
    void PointerUp(Press& p, Vector2 pos);
    // Ends the press of a pointer (moved to `pos` first), if it has one.
    void Release(int id, Vector2 pos);
    void KeyForFocusedField(const InputEvent& e);
    // The input field with keyboard focus, when it takes this event (it came after the focus).
    InputField* FieldFor(const InputEvent& e);
    Press* FindPress(int id);
    std::vector<Press> presses_;
    Handle<Selectable> hovered_;
    // The frame of the mouse's last press and whether it went down on the interface.
    int64_t mousePressFrame_ = -1;
    bool mousePressOnUi_ = false;
};

}  // namespace engine

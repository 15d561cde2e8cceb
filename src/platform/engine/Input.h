#pragma once
// The input model: keys and buttons, named axes with the usual keyboard ramp, the pointer and
// touches. It is fed by events (the window layer, or a test) and advanced once per frame:
// whatever was fed before a frame counts for that frame, every press and release included. A
// key pressed and released between two frames reads as down and up in the next one (though no
// longer held), and the frame's events stay readable in the order they came, each with the
// pointer position it had, so the interface can replay a click, a Tab and typed text in order.
//
// Axes: "Horizontal" (A/D, Left/Right), "Vertical" (S/W, Down/Up), "Turret" (Q/E),
// "Fire1" (left mouse button, left Ctrl). A keyboard axis moves toward its target (-1, 0, 1)
// at `sensitivity` per second, falls back toward 0 at `gravity` per second and snaps to 0 when
// the opposite key takes over, so values between 0 and 1 do occur.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace engine {

enum class Key {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Up, Down, Left, Right, Space, Return, Escape, Backspace, Delete, Tab, Home, End,
    LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, F1, F11, F12,
    MouseLeft, MouseRight, MouseMiddle,
    Count
};

struct AxisDefinition {
    std::string name;
    Key negative = Key::None, positive = Key::None;
    Key altNegative = Key::None, altPositive = Key::None;
    float gravity = 3, sensitivity = 3;
    bool snap = true;
};

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
    int fingerId = 0;
    Vector2 position;  // screen pixels, origin top-left
    TouchPhase phase = TouchPhase::Began;
};

// One change of the input, as fed. Key events are transitions only (a second "down" of a held
// key is none); KeyRepeat is the system's auto-repeat of a held key. Consecutive pointer moves,
// consecutive moves of one finger and consecutive texts are merged into one event.
struct InputEvent {
    enum class Type { KeyDown, KeyUp, KeyRepeat, PointerMove, Text, TouchDown, TouchMove, TouchUp };
    Type type = Type::PointerMove;
    Key key = Key::None;   // key events
    Vector2 position;      // the pointer (mouse and key events) or the finger, screen pixels
    int fingerId = 0;      // touch events
    std::string text;      // Text
    bool shift = false;    // key events: a Shift key was held
    // Rises with every event fed (merged ones keep the first's): what came before or after a
    // moment, say the focus of a text field.
    uint64_t sequence = 0;
};

class Input {
public:
    Input();

    // Events kept for one frame at most; further ones of that frame are not kept (the key and
    // touch states and the frame's text still follow every event).
    static constexpr size_t MAX_EVENTS_PER_FRAME = 4096;

    // --- fed by events ---
    void SetKey(Key key, bool down);
    // The system repeats a held key (a held Backspace keeps deleting).
    void RepeatKey(Key key);
    void SetPointer(Vector2 screen);
    void AddScroll(float amount) { pendingScroll_ += amount; }
    // A finger went down, moved or lifted (touch screens; the mouse is not a touch).
    void SetTouch(int fingerId, Vector2 screen, bool down);
    // Typed text (UTF-8), consumed by the input field focused when it arrives.
    void AddText(const std::string& utf8);
    // Overrides an axis value (a test or a bot); cleared by ClearAxisOverride.
    void SetAxisOverride(const std::string& axis, float value) { overrides_[axis] = value; }
    void ClearAxisOverride(const std::string& axis) { overrides_.erase(axis); }

    // --- once per frame, by the engine ---
    void BeginFrame(float dt);

    // --- read by components ---
    float GetAxis(const std::string& name) const;
    float GetAxisRaw(const std::string& name) const;
    // Held at the end of the fed events.
    bool GetKey(Key key) const { return current_[Index(key)]; }
    // Went down (up) at least once among this frame's events.
    bool GetKeyDown(Key key) const { return down_[Index(key)]; }
    bool GetKeyUp(Key key) const { return up_[Index(key)]; }
    bool GetMouseButton(int button) const { return GetKey(MouseKey(button)); }
    bool GetMouseButtonDown(int button) const { return GetKeyDown(MouseKey(button)); }
    bool GetMouseButtonUp(int button) const { return GetKeyUp(MouseKey(button)); }
    Vector2 pointerPosition() const { return pointer_; }
    float scrollDelta() const { return scroll_; }
    const std::vector<Touch>& touches() const { return touches_; }
    // All text typed for this frame, wherever it went.
    const std::string& textThisFrame() const { return text_; }
    // This frame's events in the order they were fed.
    const std::vector<InputEvent>& events() const { return events_; }
    // The sequence of the last event fed so far (0: none yet).
    uint64_t fedSequence() const { return sequence_; }

    void DefineAxis(const AxisDefinition& axis);

private:
    static size_t Index(Key k) { return static_cast<size_t>(k); }
    static Key MouseKey(int button) {
        return button == 0 ? Key::MouseLeft : button == 1 ? Key::MouseRight : Key::MouseMiddle;
    }
    struct AxisState {
        AxisDefinition def;
        float value = 0;
    };
    float RawOf(const AxisDefinition& def) const;
    bool Shift() const { return pending_[Index(Key::LeftShift)] || pending_[Index(Key::RightShift)]; }
    void Queue(InputEvent e);

    using KeyStates = std::array<bool, static_cast<size_t>(Key::Count)>;
    // pending: held as fed so far; pendingDown/Up: went down/up since the last frame.
    KeyStates pending_{}, pendingDown_{}, pendingUp_{}, current_{}, down_{}, up_{};
    std::vector<InputEvent> pendingEvents_, events_;
    std::vector<int> fingersDown_;  // as fed so far
    std::map<std::string, AxisState> axes_;
    std::map<std::string, float> overrides_;
    Vector2 pointer_;
    uint64_t sequence_ = 0;
    float pendingScroll_ = 0, scroll_ = 0;
    std::string pendingText_, text_;
    struct PendingTouch { int id; Vector2 pos; bool down; };
    std::vector<PendingTouch> pendingTouches_;
    std::vector<Touch> touches_;
};

}  // namespace engine

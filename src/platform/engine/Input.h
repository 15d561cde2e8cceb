#pragma once
// The input model: keys and buttons, named axes with the usual keyboard ramp, the pointer and
// touches. It is fed by events (the window layer, or a test) and advanced once per frame:
// whatever was fed before a frame counts for that frame.
//
// Axes: "Horizontal" (A/D, Left/Right), "Vertical" (S/W, Down/Up), "Turret" (Q/E),
// "Fire1" (left mouse button, left Ctrl). A keyboard axis moves toward its target (-1, 0, 1)
// at `sensitivity` per second, falls back toward 0 at `gravity` per second and snaps to 0 when
// the opposite key takes over, so values between 0 and 1 do occur.

#include <array>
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

class Input {
public:
    Input();

    // --- fed by events ---
    void SetKey(Key key, bool down);
    void SetPointer(Vector2 screen) { pointer_ = screen; }
    void AddScroll(float amount) { pendingScroll_ += amount; }
    // A finger went down, moved or lifted (touch screens; the mouse is not a touch).
    void SetTouch(int fingerId, Vector2 screen, bool down);
    // Typed text (UTF-8), consumed by the focused input field.
    void AddText(const std::string& utf8) { pendingText_ += utf8; }
    // Overrides an axis value (a test or a bot); cleared by ClearAxisOverride.
    void SetAxisOverride(const std::string& axis, float value) { overrides_[axis] = value; }
    void ClearAxisOverride(const std::string& axis) { overrides_.erase(axis); }

    // --- once per frame, by the engine ---
    void BeginFrame(float dt);

    // --- read by components ---
    float GetAxis(const std::string& name) const;
    float GetAxisRaw(const std::string& name) const;
    bool GetKey(Key key) const { return current_[Index(key)]; }
    bool GetKeyDown(Key key) const { return current_[Index(key)] && !previous_[Index(key)]; }
    bool GetKeyUp(Key key) const { return !current_[Index(key)] && previous_[Index(key)]; }
    bool GetMouseButton(int button) const { return GetKey(MouseKey(button)); }
    bool GetMouseButtonDown(int button) const { return GetKeyDown(MouseKey(button)); }
    bool GetMouseButtonUp(int button) const { return GetKeyUp(MouseKey(button)); }
    Vector2 pointerPosition() const { return pointer_; }
    float scrollDelta() const { return scroll_; }
    const std::vector<Touch>& touches() const { return touches_; }
    const std::string& textThisFrame() const { return text_; }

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

    std::array<bool, static_cast<size_t>(Key::Count)> pending_{}, current_{}, previous_{};
    std::map<std::string, AxisState> axes_;
    std::map<std::string, float> overrides_;
    Vector2 pointer_;
    float pendingScroll_ = 0, scroll_ = 0;
    std::string pendingText_, text_;
    struct PendingTouch { int id; Vector2 pos; bool down; };
    std::vector<PendingTouch> pendingTouches_;
    std::vector<Touch> touches_;
};

}  // namespace engine

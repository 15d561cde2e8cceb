/*
 * Turns device reports that arrive between frames into a state that holds still for one frame. The
 * setters write to pending fields and queue events in order; BeginFrame moves all of that into the
 * current fields, updates touch phases and then advances the smoothed axes. Queries about axes
 * read only what the last BeginFrame left, unless an override is set for the name.
 */
#include "platform/engine/Input.h"

#include <algorithm>
#include <cmath>

namespace engine {

Input::Input() {
    // With both rates at 3 per second and a dt of 0.1, a held key moves the axis by 0.3 a frame,
    // and it reaches 1 on the fourth.
    DefineAxis({"Horizontal", Key::A, Key::D, Key::Left, Key::Right, 3, 3, true});
    DefineAxis({"Vertical", Key::S, Key::W, Key::Down, Key::Up, 3, 3, true});
    DefineAxis({"Turret", Key::Q, Key::E, Key::None, Key::None, 3, 3, true});
    // A button axis: jumps to 1 while held.
    DefineAxis({"Fire1", Key::None, Key::MouseLeft, Key::None, Key::LeftCtrl, 1000, 1000, false});
}

// Defining a name again replaces its keys and rates and resets its value to 0.
void Input::DefineAxis(const AxisDefinition& axis) { axes_[axis.name] = AxisState{axis, 0}; }

void Input::Queue(InputEvent e) {
    // Merges only with the newest event, so the order relative to other events is kept: move,
    // move, key down, move becomes three events. A merged event keeps its first sequence number.
    if (!pendingEvents_.empty()) {
        InputEvent& last = pendingEvents_.back();
        if (e.type == InputEvent::Type::PointerMove && last.type == e.type) {
            last.position = e.position;
            return;
        }
        if (e.type == InputEvent::Type::TouchMove && last.type == e.type && last.fingerId == e.fingerId) {
            last.position = e.position;
            return;
        }
        if (e.type == InputEvent::Type::Text && last.type == e.type) {
            last.text += e.text;
            return;
        }
    }
    // Checked after merging, so a full queue still takes merges. A dropped event uses no sequence
    // number, and key state, text and touches are recorded apart from the queue.
    if (pendingEvents_.size() >= MAX_EVENTS_PER_FRAME) return;
    e.sequence = ++sequence_;
    pendingEvents_.push_back(std::move(e));
}

void Input::SetKey(Key key, bool down) {
    if (key == Key::None || key == Key::Count) return;
    const size_t i = Index(key);
    if (pending_[i] == down) return;  // no change: a "down" of a held key is not a press
    // Press and release are noted separately from the held state. A tap between two frames leaves
    // pending_ false but sets both bits, so the press is still seen.
    pending_[i] = down;
    (down ? pendingDown_ : pendingUp_)[i] = true;
    InputEvent e;
    e.type = down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
    e.key = key;
    e.position = pointer_;
    e.shift = Shift();
    Queue(std::move(e));
}

void Input::RepeatKey(Key key) {
    // A repeat needs a key that is already held, and yields only an event: no press bit is set.
    if (key == Key::None || key == Key::Count || !pending_[Index(key)]) return;
    InputEvent e;
    e.type = InputEvent::Type::KeyRepeat;
    e.key = key;
    e.position = pointer_;
    e.shift = Shift();
    Queue(std::move(e));
}

void Input::SetPointer(Vector2 screen) {
    if (screen == pointer_) return;
    pointer_ = screen;
    InputEvent e;
    e.type = InputEvent::Type::PointerMove;
    e.position = screen;
    Queue(std::move(e));
}

void Input::AddText(const std::string& utf8) {
    if (utf8.empty()) return;
    pendingText_ += utf8;
    InputEvent e;
    e.type = InputEvent::Type::Text;
    e.text = utf8;
    Queue(std::move(e));
}

void Input::SetTouch(int fingerId, Vector2 screen, bool down) {
    pendingTouches_.push_back({fingerId, screen, down});
    auto it = std::find(fingersDown_.begin(), fingersDown_.end(), fingerId);
    const bool wasDown = it != fingersDown_.end();
    // Lifting a finger that was not down gives no event.
    if (!down && !wasDown) return;
    InputEvent e;
    e.fingerId = fingerId;
    e.position = screen;
    if (down && !wasDown) {
        fingersDown_.push_back(fingerId);
        e.type = InputEvent::Type::TouchDown;
    } else if (down) {
        e.type = InputEvent::Type::TouchMove;
    } else {
        fingersDown_.erase(it);
        e.type = InputEvent::Type::TouchUp;
    }
    Queue(std::move(e));
}

float Input::RawOf(const AxisDefinition& def) const {
    // A key tapped within one frame drives its axis for that frame.
    auto held = [this](Key k) { return k != Key::None && (current_[Index(k)] || down_[Index(k)]); };
    float v = 0;
    // Main and alternative keys do not add up, and opposite keys cancel to 0, which lets the axis
    // fall back.
    if (held(def.positive) || held(def.altPositive)) v += 1;
    if (held(def.negative) || held(def.altNegative)) v -= 1;
    return v;
}

void Input::BeginFrame(float dt) {
    current_ = pending_;
    down_ = pendingDown_;
    up_ = pendingUp_;
    // Press and release bits last one frame, while pending_ is kept because held keys carry over.
    pendingDown_ = {};
    pendingUp_ = {};
    events_ = std::move(pendingEvents_);
    // A moved-from container has unspecified contents, so it is cleared explicitly before reuse.
    pendingEvents_.clear();
    scroll_ = pendingScroll_;
    pendingScroll_ = 0;
    text_ = std::move(pendingText_);
    pendingText_.clear();

    // Touches: lifted fingers leave after the frame that reported them ended.
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                  [](const Touch& t) { return t.phase == TouchPhase::Ended; }),
                   touches_.end());
    // Stationary is the default for a finger with no report this frame; the loop below overrides
    // it.
    for (auto& t : touches_) t.phase = TouchPhase::Stationary;
    for (auto& p : pendingTouches_) {
        auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == p.id; });
        if (it == touches_.end()) {
            if (p.down) touches_.push_back({p.id, p.pos, TouchPhase::Began});
            continue;
        }
        it->position = p.pos;
        // A finger that lands and moves within one frame stays Began at its newest position. One
        // that lands and lifts shows as Ended for this frame and is removed in the next.
        if (!p.down) it->phase = TouchPhase::Ended;
        else if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
    }
    pendingTouches_.clear();

    for (auto& [name, axis] : axes_) {
        float target = RawOf(axis.def);
        float& v = axis.value;
        if (target != 0) {
            // With v at -0.6, target 1 and a step of 0.3, snapping gives 0.3 this frame instead of
            // -0.3.
            if (axis.def.snap && v * target < 0) v = 0;  // the opposite key takes over at once
            v = std::clamp(v + target * axis.def.sensitivity * dt, -1.0f, 1.0f);
            if ((target > 0 && v > target) || (target < 0 && v < target)) v = target;
        } else {
            float fall = axis.def.gravity * dt;
            // Stops at zero instead of swinging past it: with a fall of 0.3, 0.2 becomes 0 and
            // -0.5 becomes -0.2.
            v = std::fabs(v) <= fall ? 0.0f : v - std::copysign(fall, v);
        }
    }
}

float Input::GetAxis(const std::string& name) const {
    // An override wins even for a name with no axis; otherwise an unknown name reads 0.
    if (auto o = overrides_.find(name); o != overrides_.end()) return o->second;
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second.value;
}

float Input::GetAxisRaw(const std::string& name) const {
    // An override is returned as it was set, not reduced to -1, 0 or 1.
    if (auto o = overrides_.find(name); o != overrides_.end()) return o->second;
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : RawOf(it->second.def);
}

}  // namespace engine

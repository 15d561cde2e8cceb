#include "platform/engine/Input.h"

#include <algorithm>
#include <cmath>

namespace engine {

Input::Input() {
    DefineAxis({"Horizontal", Key::A, Key::D, Key::Left, Key::Right, 3, 3, true});
    DefineAxis({"Vertical", Key::S, Key::W, Key::Down, Key::Up, 3, 3, true});
    DefineAxis({"Turret", Key::Q, Key::E, Key::None, Key::None, 3, 3, true});
    // A button axis: jumps to 1 while held.
    DefineAxis({"Fire1", Key::None, Key::MouseLeft, Key::None, Key::LeftCtrl, 1000, 1000, false});
}

void Input::DefineAxis(const AxisDefinition& axis) { axes_[axis.name] = AxisState{axis, 0}; }

void Input::SetKey(Key key, bool down) {
    if (key == Key::None || key == Key::Count) return;
    pending_[Index(key)] = down;
}

void Input::SetTouch(int fingerId, Vector2 screen, bool down) {
    pendingTouches_.push_back({fingerId, screen, down});
}

float Input::RawOf(const AxisDefinition& def) const {
    auto held = [this](Key k) { return k != Key::None && current_[Index(k)]; };
    float v = 0;
    if (held(def.positive) || held(def.altPositive)) v += 1;
    if (held(def.negative) || held(def.altNegative)) v -= 1;
    return v;
}

void Input::BeginFrame(float dt) {
    previous_ = current_;
    current_ = pending_;
    scroll_ = pendingScroll_;
    pendingScroll_ = 0;
    text_ = std::move(pendingText_);
    pendingText_.clear();

    // Touches: lifted fingers leave after the frame that reported them ended.
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                  [](const Touch& t) { return t.phase == TouchPhase::Ended; }),
                   touches_.end());
    for (auto& t : touches_) t.phase = TouchPhase::Stationary;
    for (auto& p : pendingTouches_) {
        auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == p.id; });
        if (it == touches_.end()) {
            if (p.down) touches_.push_back({p.id, p.pos, TouchPhase::Began});
            continue;
        }
        it->position = p.pos;
        if (!p.down) it->phase = TouchPhase::Ended;
        else if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
    }
    pendingTouches_.clear();

    for (auto& [name, axis] : axes_) {
        float target = RawOf(axis.def);
        float& v = axis.value;
        if (target != 0) {
            if (axis.def.snap && v * target < 0) v = 0;  // the opposite key takes over at once
            v = std::clamp(v + target * axis.def.sensitivity * dt, -1.0f, 1.0f);
            if ((target > 0 && v > target) || (target < 0 && v < target)) v = target;
        } else {
            float fall = axis.def.gravity * dt;
            v = std::fabs(v) <= fall ? 0.0f : v - std::copysign(fall, v);
        }
    }
}

float Input::GetAxis(const std::string& name) const {
    if (auto o = overrides_.find(name); o != overrides_.end()) return o->second;
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second.value;
}

float Input::GetAxisRaw(const std::string& name) const {
    if (auto o = overrides_.find(name); o != overrides_.end()) return o->second;
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : RawOf(it->second.def);
}

}  // namespace engine

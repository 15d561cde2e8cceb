/*
 * Plays keyed poses (offset, alpha, scale) on an object, relative to the pose it had when it woke.
 * States come from JSON through the codec, which validates them and sorts their keys by time. Play
 * picks a state by name and sets the clock, Update advances it, and both pass the pose from Sample
 * to Apply. The current state is kept as a name and looked up on each use, so a state that
 * disappears stops playback instead of leaving a dangling pointer.
 */
#include "platform/engine/ui/Animator.h"

#include <algorithm>

#include "platform/engine/ComponentType.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/ui/CanvasGroup.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"

namespace engine {

// Read takes the name, key times and offsets without testing them again, so JSON has to pass here
// first.
bool FieldCodec<AnimatorState>::Check(const Json& j, std::string& why) {
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) {
        why = "a state needs a \"name\"";
        return false;
    }
    if (j.contains("duration") && !j["duration"].is_number()) { why = "\"duration\" must be a number"; return false; }
    if (j.contains("keys")) {
        if (!j["keys"].is_array()) { why = "\"keys\" must be a list"; return false; }
        for (auto& k : j["keys"]) {
            if (!k.is_object() || !k.contains("time") || !k["time"].is_number()) {
                why = "every key needs a numeric \"time\"";
                return false;
            }
            if (k.contains("offset") && !FieldCodec<Vector2>::Check(k["offset"], why)) { why = "\"offset\" must be [x, y]"; return false; }
            for (const char* f : {"alpha", "scale"})
                if (k.contains(f) && !k[f].is_number()) { why = std::string("\"") + f + "\" must be a number"; return false; }
        }
    }
    return true;
}

// Missing members get neutral values: one second, no loop, full alpha and unit scale, so a key may
// give only what it changes.
void FieldCodec<AnimatorState>::Read(const Json& j, AnimatorState& out, const FieldContext&) {
    out.name = j["name"].get<std::string>();
    out.duration = j.value("duration", 1.0f);
    out.loop = j.value("loop", false);
    out.keys.clear();
    if (j.contains("keys")) {
        for (auto& k : j["keys"]) {
            AnimatorKey key;
            key.time = k["time"].get<float>();
            if (k.contains("offset")) key.offset = {k["offset"][0].get<float>(), k["offset"][1].get<float>()};
            key.alpha = k.value("alpha", 1.0f);
            key.scale = k.value("scale", 1.0f);
            out.keys.push_back(key);
        }
    }
    // Sample takes the first and last keys as the ends and searches forward, so it needs ascending
    // times, in whatever order the file lists them.
    std::sort(out.keys.begin(), out.keys.end(), [](auto& a, auto& b) { return a.time < b.time; });
}

// Writes every member, defaults included, in the shape Read accepts.
Json FieldCodec<AnimatorState>::Write(const AnimatorState& s) {
    Json keys = Json::array();
    for (auto& k : s.keys)
        keys.push_back({{"time", k.time}, {"offset", {k.offset.x, k.offset.y}}, {"alpha", k.alpha}, {"scale", k.scale}});
    return {{"name", s.name}, {"duration", s.duration}, {"loop", s.loop}, {"keys", keys}};
}

TANKS_COMPONENT(Animator) {
    fields.Add("states", &Animator::states);
    fields.Add("defaultState", &Animator::defaultState);
    fields.Add("speed", &Animator::speed);
}

// With duplicate names the first state wins. The pointer goes stale when `states` changes, so it
// is used only within one call.
const AnimatorState* Animator::Find(const std::string& name) const {
    for (auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

// Captures the pose that offsets and scales build on. It has to run before the first Apply, which
// reads both values.
void Animator::Awake() {
    if (RectTransform* rt = gameObject().GetComponent<RectTransform>()) restPosition_ = rt->anchoredPosition;
    restScale_ = transform().localScale();
    restCaptured_ = true;
}

void Animator::Start() {
    // A state already started through Play before Start is not replaced by the default one.
    if (!defaultState.empty() && !playing_) Play(defaultState);
}

// An unknown name leaves the current state running. A known one restarts even if it is already
// playing.
bool Animator::Play(const std::string& state, float normalizedTime) {
    const AnimatorState* s = Find(state);
    if (!s) {
        Log::Warning("Animator on " + gameObject().Path() + " has no state \"" + state + "\"");
        return false;
    }
    current_ = state;
    // The start is given as a fraction and stored in seconds: 0.25 of a 2-second state starts at
    // 0.5.
    time_ = math::Clamp01(normalizedTime) * s->duration;
    playing_ = true;
    // Shows the first pose at once, without waiting for the next Update.
    Apply(Sample());
    return true;
}

float Animator::normalizedTime() const {
    const AnimatorState* s = Find(current_);
    // A state without a duration reports 0 and avoids a division by zero.
    return s && s->duration > 0 ? time_ / s->duration : 0;
}

// Key times are in seconds, like time_. Before the first key and after the last one the end key
// holds; with no keys the result is a default key.
AnimatorKey Animator::Sample() const {
    const AnimatorState* s = Find(current_);
    if (!s || s->keys.empty()) return {};
    const auto& keys = s->keys;
    if (time_ <= keys.front().time) return keys.front();
    if (time_ >= keys.back().time) return keys.back();
    for (size_t i = 1; i < keys.size(); ++i) {
        // The first key at or after time_ closes the span. With keys at 0 and 0.5 whose alpha goes
        // from 0 to 1, a time of 0.2 gives t = 0.4 and alpha 0.4.
        if (time_ <= keys[i].time) {
            const AnimatorKey& a = keys[i - 1];
            const AnimatorKey& b = keys[i];
            float t = b.time > a.time ? (time_ - a.time) / (b.time - a.time) : 1;
            return {time_, Vector2::Lerp(a.offset, b.offset, t), math::LerpUnclamped(a.alpha, b.alpha, t),
                    math::LerpUnclamped(a.scale, b.scale, t)};
        }
    }
    return keys.back();
}

// Computed from the rest pose each time, not from the current values, so repeated calls do not
// drift.
void Animator::Apply(const AnimatorKey& k) {
    if (RectTransform* rt = gameObject().GetComponent<RectTransform>()) rt->anchoredPosition = restPosition_ + k.offset;
    transform().SetLocalScale(restScale_ * k.scale);
    // A CanvasGroup on the object takes the alpha alone; without one, each Graphic on this same
    // object gets it in its separate animatorAlpha.
    if (CanvasGroup* g = gameObject().GetComponent<CanvasGroup>()) {
        g->alpha = k.alpha;
    } else {
        for (Graphic* gr : gameObject().GetComponents<Graphic>()) gr->animatorAlpha = k.alpha;
    }
}

void Animator::Update() {
    if (!playing_) return;
    const AnimatorState* s = Find(current_);
    if (!s) {
        playing_ = false;
        return;
    }
    time_ += DeltaTime() * speed;
    if (time_ >= s->duration) {
        // Looping carries the overshoot into the next round: 1.25 s in a 1-second state continues
        // at 0.25. A loop of zero length cannot wrap, so it ends like a one-shot state.
        if (s->loop && s->duration > 0) {
            time_ = math::Repeat(time_, s->duration);
        } else {
            time_ = s->duration;
            playing_ = false;
        }
    }
    // Also runs on the update that ends playback, so the final pose is applied and then stays.
    Apply(Sample());
}

}  // namespace engine

#pragma once
// A tiny keyframe animator for interface elements: named states, each a list of keys that
// move the element (offset from where it rests), fade it and scale it. Play(name) restarts a
// state from its start (the damage text's "TankDamageText" rise-and-fade on every hit).
//   {"type": "Animator", "defaultState": "",
//    "states": [{"name": "TankDamageText", "duration": 1.0, "loop": false,
//                "keys": [{"time": 0, "offset": [0, 0], "alpha": 1, "scale": 1},
//                         {"time": 1, "offset": [0, 60], "alpha": 0, "scale": 1}]}]}
// Alpha goes to the object's CanvasGroup when it has one, else to its graphics. Until a state
// plays (or after a non-looping state ends) the last applied values stay.

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Math.h"

namespace engine {

struct AnimatorKey {
    float time = 0;
    Vector2 offset{0, 0};
    float alpha = 1;
    float scale = 1;
};

struct AnimatorState {
    std::string name;
    float duration = 1;
    bool loop = false;
    std::vector<AnimatorKey> keys;
};

template <>
struct FieldCodec<AnimatorState> {
    static bool Check(const Json& j, std::string& why);
    static void Read(const Json& j, AnimatorState& out, const FieldContext&);
    static Json Write(const AnimatorState& s);
    static const char* Name() { return "animator state"; }
};

class Animator : public Component {
public:
    std::vector<AnimatorState> states;
    std::string defaultState;
    float speed = 1;

    // Restarts `state` at `normalizedTime` (0 = its start). False when there is no such state.
    bool Play(const std::string& state, float normalizedTime = 0);
    const std::string& currentState() const { return current_; }
    bool IsPlaying() const { return playing_; }
    float normalizedTime() const;
    // Values at the current time (tests).
    AnimatorKey Sample() const;

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    const AnimatorState* Find(const std::string& name) const;
    void Apply(const AnimatorKey& k);
    std::string current_;
    float time_ = 0;
    bool playing_ = false;
    bool restCaptured_ = false;
    Vector2 restPosition_;
    Vector2 restScale_{1, 1};
};

}  // namespace engine

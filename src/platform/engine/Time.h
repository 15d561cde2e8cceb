#pragma once
// Game time of the running engine. The physics step is fixed at 0.02 s and driven by an
// accumulator of frame time; tests drive frames with a fixed frame time.

#include <cstdint>

namespace engine {

struct Time {
    static constexpr float FIXED_DELTA_TIME = 0.02f;

    float deltaTime = 0;     // length of the current frame, seconds
    double time = 0;         // game time at the start of the current frame, seconds
    double fixedTime = 0;    // game time of the current (or last) physics step
    int64_t frameCount = 0;  // frames completed
    bool inFixedStep = false;

    // The frame time, or the fixed step while the physics step runs.
    float DeltaTime() const { return inFixedStep ? FIXED_DELTA_TIME : deltaTime; }
};

}  // namespace engine

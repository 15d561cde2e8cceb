#pragma once
// A sound: mono samples in [-1, 1] at a sample rate.

#include <string>
#include <vector>

namespace engine {

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<float> samples;
    // A looping clip is made so that its end joins its start without a click.
    bool seamlessLoop = false;

    float length() const { return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0.0f; }
};

}  // namespace engine

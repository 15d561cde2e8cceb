#pragma once
// Connects the engine's Mixer to the sound card: with a device, SDL's audio thread pulls
// frames from the mixer; headless (or when no device opens), every frame mixes its own
// length of sound into the mixer's inspection buffer instead, so the same voices run and end.

#include <vector>

#include "platform/engine/Engine.h"

namespace engine {

class AudioSystem : public EngineSystem {
public:
    // openDevice false: headless.
    AudioSystem(Engine& engine, bool openDevice);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    bool hasDevice() const { return device_ != 0; }

    static constexpr double MAX_RECORDING_SECONDS = 120;

    // Headless only: keeps what every frame mixes from now on, up to `maxSeconds` (the rest is
    // dropped), so a run can be listened to afterwards (tanks --record-audio).
    void StartRecording(double maxSeconds);
    // Interleaved stereo at Mixer::SAMPLE_RATE.
    const std::vector<float>& recording() const { return recording_; }
    bool recordingFull() const { return recordingFull_; }
    void EndFrame(Engine& engine) override;

private:
    Engine& engine_;
    unsigned device_ = 0;
    double owed_ = 0;  // fractional frames carried between engine frames
    bool recordingOn_ = false;
    bool recordingFull_ = false;
    size_t recordingLimit_ = 0;  // samples
    std::vector<float> recording_;
};

}  // namespace engine

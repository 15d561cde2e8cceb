#pragma once
// Connects the engine's Mixer to the sound card: with a device, SDL's audio thread pulls
// frames from the mixer; headless (or when no device opens), every frame mixes its own
// length of sound into the mixer's inspection buffer instead, so the same voices run and end.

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
    void EndFrame(Engine& engine) override;

private:
    Engine& engine_;
    unsigned device_ = 0;
    double owed_ = 0;  // fractional frames carried between engine frames
};

}  // namespace engine

#pragma once
// Our own mixer: every playing source is a voice whose volume and pitch may change every frame
// (the engine sound follows the throttle), with looping and a global volume. The audio device
// (AudioSystem) pulls stereo float frames from Mix on its own thread; headless, the engine's
// frame pulls them instead so the output can be inspected. Pitch resamples the clip (pitch 2
// plays it twice as fast, an octave up).

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/engine/audio/AudioClip.h"

namespace engine {

class Engine;

// Which level a voice sounds under besides the global volume: effects (shots, engines, the
// interface) or music.
enum class AudioBus { Effects = 0, Music = 1 };

class Mixer {
public:
    static constexpr int SAMPLE_RATE = 44100;
    static constexpr int CHANNELS = 2;

    // The mixer of an engine (kept in its resource cache).
    static Mixer& Of(Engine& engine);

    // Starts a voice; returns its id (never 0). A null clip starts nothing and returns 0.
    int Play(std::shared_ptr<const AudioClip> clip, float volume, float pitch, bool loop,
             AudioBus bus = AudioBus::Effects);
    void SetVolume(int voice, float volume);
    void SetPitch(int voice, float pitch);
    void SetLoop(int voice, bool loop);
    // All three at once (what a playing source hands over every frame).
    void SetVoice(int voice, float volume, float pitch, bool loop);
    void Stop(int voice);
    void StopAll();
    bool IsPlaying(int voice) const;
    int voiceCount() const;

    // Master volume in [0, 1] (the "music" setting / 100).
    void SetGlobalVolume(float volume);
    float globalVolume() const;
    // Level of one bus in [0, 1], under the global volume.
    void SetBusVolume(AudioBus bus, float volume);
    float busVolume(AudioBus bus) const;

    // Whether something takes the mixer's output (the sound card or the headless frame pull):
    // music is rendered and started only then, so engines nobody listens to (bots) skip it.
    void SetOutputAttached(bool attached);
    bool outputAttached() const;

    // The output stage: samples up to 0.5 pass unchanged, louder ones bend smoothly toward
    // full scale and never reach past it.
    static float SoftLimit(float x);

    // Mixes `frames` stereo frames into `out` (interleaved L, R), replacing its contents, and
    // advances every voice. Finished non-looping voices end.
    void Mix(float* out, int frames);
    // Headless: mixes `frames` into the inspection buffer (kept for tests and tools).
    void MixToBuffer(int frames);
    const std::vector<float>& lastOutput() const { return lastOutput_; }

private:
    struct Voice {
        int id;
        std::shared_ptr<const AudioClip> clip;
        double position = 0;  // in clip samples
        float volume = 1, pitch = 1;
        bool loop = false;
        AudioBus bus = AudioBus::Effects;
    };
    Voice* FindLocked(int id);
    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    int nextId_ = 1;
    float globalVolume_ = 1;
    float busVolume_[2] = {1, 1};
    int outputs_ = 0;
    std::vector<float> lastOutput_;
};

}  // namespace engine

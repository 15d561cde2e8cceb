/*
 * Drives the Mixer from one of two sides. With a device, SDL calls Callback whenever it needs
 * sound, and EndFrame does nothing; without one, EndFrame mixes as much sound as the frame lasted
 * and can append it to a recording.
 */
#include "platform/engine/audio/AudioSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/Log.h"
#include "platform/engine/audio/Mixer.h"

namespace engine {

namespace {
void Callback(void* user, Uint8* stream, int bytes) {
    auto* mixer = static_cast<Mixer*>(user);
    // SDL counts bytes, the mixer counts frames: 8192 bytes of stereo floats are 1024 frames.
    mixer->Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float) * Mixer::CHANNELS));
}
}  // namespace

AudioSystem::AudioSystem(Engine& engine, bool openDevice) : engine_(engine) {
    Mixer::Of(engine).SetOutputAttached(true);
    if (!openDevice) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("No sound: ") + SDL_GetError());
        return;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = Mixer::SAMPLE_RATE;
    want.format = AUDIO_F32SYS;
    want.channels = Mixer::CHANNELS;
    want.samples = 1024;
    want.callback = Callback;
    want.userdata = &Mixer::Of(engine);
    // The final 0 allows no format changes, so SDL converts if needed and Callback can rely on the
    // requested float layout.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        Log::Warning(std::string("No sound device: ") + SDL_GetError());
        // Undoes the init here, because the destructor does so only when a device is open.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    // SDL opens devices paused; this starts the callbacks.
    SDL_PauseAudioDevice(device_, 0);
}

AudioSystem::~AudioSystem() {
    Mixer::Of(engine_).SetOutputAttached(false);
    if (device_) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void AudioSystem::EndFrame(Engine& engine) {
    if (device_) return;
    owed_ += static_cast<double>(engine.time().deltaTime) * Mixer::SAMPLE_RATE;
    int frames = static_cast<int>(owed_);
    // Carries the fraction over: of 735.5 frames owed, 735 are mixed now and 0.5 waits, so the
    // sound does not drift behind game time.
    owed_ -= frames;
    Mixer& mixer = Mixer::Of(engine);
    mixer.MixToBuffer(frames);
    if (!recordingOn_) return;
    const std::vector<float>& out = mixer.lastOutput();
    // Cannot wrap below zero, since each insert is cut to the room left and StartRecording empties
    // the buffer before setting a new limit.
    size_t room = recordingLimit_ - recording_.size();
    if (out.size() > room) recordingFull_ = true;
    recording_.insert(recording_.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::min(room, out.size())));
}

void AudioSystem::StartRecording(double maxSeconds) {
    recordingOn_ = !device_;
    recordingFull_ = false;
    recording_.clear();
    // NaN and infinity give 0, and 1000 gives 120.
    const double seconds = std::isfinite(maxSeconds) ? std::clamp(maxSeconds, 0.0, MAX_RECORDING_SECONDS) : 0.0;
    // Cut to whole frames before multiplying by the channels, so the limit never splits a frame.
    recordingLimit_ = static_cast<size_t>(seconds * Mixer::SAMPLE_RATE) * Mixer::CHANNELS;
}

}  // namespace engine

/*
 * Adds up the playing voices into interleaved stereo and bends the sum through a soft limiter.
 * Play stores a voice and returns an id, and later calls look the voice up by that id, so an id
 * whose voice has ended does nothing. One mutex guards the voices and levels. Mix holds it for its
 * whole pass, so a change from another thread takes effect between buffers, not inside one.
 */
#include "platform/engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"

namespace engine {

float Mixer::SoftLimit(float x) {
    // Unchanged up to the knee; above it a smooth curve toward full scale, so that a volley of
    // shots over an explosion grows louder without the hard edges of clipping.
    constexpr float KNEE = 0.5f;
    const float a = std::fabs(x);
    // The negated test also catches NaN, which turns into silence. Infinity goes on to the curve
    // and comes out at full scale. An input of 1.0 gives 0.5 + 0.5 * tanh(1), about 0.88.
    if (!(a > KNEE)) return std::isfinite(x) ? x : 0.0f;
    const float limited = KNEE + (1 - KNEE) * std::tanh((a - KNEE) / (1 - KNEE));
    return x < 0 ? -limited : limited;
}

Mixer& Mixer::Of(Engine& engine) {
    return *engine.resources().Cached<Mixer>("engine:audio-mixer", [] { return std::make_shared<Mixer>(); });
}

int Mixer::Play(std::shared_ptr<const AudioClip> clip, float volume, float pitch, bool loop, AudioBus bus) {
    // Mix reads samples and wraps by the clip's length without checking for an empty clip, so none
    // may enter the list.
    if (!clip || clip->samples.empty()) return 0;
    std::lock_guard lock(mutex_);
    Voice v;
    v.id = nextId_++;
    if (nextId_ <= 0) nextId_ = 1;
    v.clip = std::move(clip);
    v.volume = volume;
    v.pitch = pitch;
    v.loop = loop;
    v.bus = bus;
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

// The caller must hold mutex_, which cannot be locked twice by one thread. The pointer is good
// only until the lock is released, since adding or erasing voices moves them.
Mixer::Voice* Mixer::FindLocked(int id) {
    for (auto& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

void Mixer::SetVolume(int voice, float volume) {
    std::lock_guard lock(mutex_);
    if (Voice* v = FindLocked(voice)) v->volume = volume;
}

void Mixer::SetPitch(int voice, float pitch) {
    std::lock_guard lock(mutex_);
    if (Voice* v = FindLocked(voice)) v->pitch = pitch;
}

void Mixer::SetLoop(int voice, bool loop) {
    std::lock_guard lock(mutex_);
    if (Voice* v = FindLocked(voice)) v->loop = loop;
}

void Mixer::SetVoice(int voice, float volume, float pitch, bool loop) {
    std::lock_guard lock(mutex_);
    if (Voice* v = FindLocked(voice)) {
        v->volume = volume;
        v->pitch = pitch;
        v->loop = loop;
    }
}

void Mixer::Stop(int voice) {
    std::lock_guard lock(mutex_);
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; }),
                  voices_.end());
}

void Mixer::StopAll() {
    std::lock_guard lock(mutex_);
    voices_.clear();
}

bool Mixer::IsPlaying(int voice) const {
    std::lock_guard lock(mutex_);
    return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; });
}

int Mixer::voiceCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(voices_.size());
}

void Mixer::SetGlobalVolume(float volume) {
    std::lock_guard lock(mutex_);
    // Clamping would let NaN through, so non-finite levels become silence first.
    globalVolume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

float Mixer::globalVolume() const {
    std::lock_guard lock(mutex_);
    return globalVolume_;
}

void Mixer::SetBusVolume(AudioBus bus, float volume) {
    std::lock_guard lock(mutex_);
    busVolume_[static_cast<int>(bus)] = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

float Mixer::busVolume(AudioBus bus) const {
    std::lock_guard lock(mutex_);
    return busVolume_[static_cast<int>(bus)];
}

void Mixer::SetOutputAttached(bool attached) {
    std::lock_guard lock(mutex_);
    // A count, not a flag: with two outputs attached, detaching one still leaves the mixer
    // attached.
    outputs_ = std::max(0, outputs_ + (attached ? 1 : -1));
}

bool Mixer::outputAttached() const {
    std::lock_guard lock(mutex_);
    return outputs_ > 0;
}

void Mixer::Mix(float* out, int frames) {
    std::fill(out, out + static_cast<size_t>(frames) * CHANNELS, 0.0f);
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        const std::vector<float>& s = v.clip->samples;
        const double n = static_cast<double>(s.size());
        // Pitch and the clip's own rate both change how fast we walk through it.
        const double step = std::max(0.0f, v.pitch) * v.clip->sampleRate / static_cast<double>(SAMPLE_RATE);
        // Negative volume counts as silence. Negative pitch was raised to a step of 0 above, which
        // holds the voice in place.
        const float gain = std::max(0.0f, v.volume) * busVolume_[static_cast<int>(v.bus)];
        for (int f = 0; f < frames; ++f) {
            if (v.position >= n) {
                if (!v.loop) break;
                // Keeps the fraction past the end, so the loop stays in time: with 100 samples,
                // position 100.5 becomes 0.5.
                v.position = std::fmod(v.position, n);
            }
            size_t i = static_cast<size_t>(v.position);
            double frac = v.position - static_cast<double>(i);
            // The neighbour to blend with: position 2.25 takes 0.75 of sample 2 and 0.25 of sample
            // 3. At the last sample a loop blends into its first, while a one-shot repeats the
            // last.
            size_t j = i + 1 < s.size() ? i + 1 : (v.loop ? 0 : i);
            float sample = static_cast<float>(s[i] * (1 - frac) + s[j] * frac) * gain;
            out[f * 2] += sample;
            out[f * 2 + 1] += sample;
            v.position += step;
        }
    }
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [](const Voice& v) { return !v.loop && v.position >= static_cast<double>(v.clip->samples.size()); }),
                  voices_.end());
    // The limiter works on the finished sum after the master level, so a lower master can bring a
    // loud mix back under the knee.
    const float master = globalVolume_;
    for (size_t k = 0; k < static_cast<size_t>(frames) * CHANNELS; ++k) out[k] = SoftLimit(out[k] * master);
}

void Mixer::MixToBuffer(int frames) {
    lastOutput_.resize(static_cast<size_t>(std::max(0, frames)) * CHANNELS);
    if (frames > 0) Mix(lastOutput_.data(), frames);
}

}  // namespace engine

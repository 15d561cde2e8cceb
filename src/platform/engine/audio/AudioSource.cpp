/*
 * Plays a named clip through the engine's Mixer and tracks its main voice. Play looks the clip up
 * in ClipLibrary and keeps the voice id, where 0 means none; LateUpdate then advances a playhead
 * in game time and passes volume, pitch and loop on to that voice.
 */
#include "platform/engine/audio/AudioSource.h"

#include <cmath>

#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/audio/ClipLibrary.h"
#include "platform/engine/audio/Mixer.h"

namespace engine {

TANKS_COMPONENT(AudioSource) {
    fields.Add("clip", &AudioSource::clip);
    fields.Add("volume", &AudioSource::volume);
    fields.Add("pitch", &AudioSource::pitch);
    fields.Add("loop", &AudioSource::loop);
    fields.Add("playOnAwake", &AudioSource::playOnAwake);
}

void AudioSource::Awake() {
    if (playOnAwake) Play();
}

void AudioSource::Play() {
    Mixer& mixer = Mixer::Of(engine());
    // Stopped before the lookup, so an unknown clip name also silences the previous sound.
    if (voice_) mixer.Stop(voice_);
    voice_ = 0;
    playing_ = false;
    auto c = ClipLibrary::Of(engine()).Find(clip);
    if (!c) return;  // silence, already logged
    voice_ = mixer.Play(c, volume, pitch, loop);
    playing_ = voice_ != 0;
    playhead_ = 0;
    length_ = c->length();
}

void AudioSource::Stop() {
    if (voice_) Mixer::Of(engine()).Stop(voice_);
    voice_ = 0;
    playing_ = false;
}

void AudioSource::PlayOneShot(const std::string& clipName, float volumeScale) {
    auto c = ClipLibrary::Of(engine()).Find(clipName);
    // The voice id is not kept, so Stop and later volume changes do not reach this sound.
    if (c) Mixer::Of(engine()).Play(c, volume * volumeScale, pitch, false);
}

void AudioSource::LateUpdate() {
    if (!playing_) return;
    // A 2 s clip at pitch 2 ends after 1 s. A negative pitch counts as 0 and holds the playhead
    // still.
    playhead_ += static_cast<double>(DeltaTime()) * std::max(0.0f, pitch);
    if (!loop && playhead_ >= length_) {
        Stop();
        return;
    }
    Mixer::Of(engine()).SetVoice(voice_, volume, pitch, loop);
}

void AudioSource::OnDisable() { Stop(); }
void AudioSource::OnDestroy() { Stop(); }

}  // namespace engine

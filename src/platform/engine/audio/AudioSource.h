#pragma once
// A sound on a scene object. Template fields: clip (a name from ClipNames.h), volume, pitch,
// loop, playOnAwake. Volume and pitch may be changed every frame; the mixer follows at the end
// of the frame. isPlaying() follows the clip's length at the current pitch in game time, so it
// behaves the same with and without an audio device.

#include <string>

#include "platform/engine/Component.h"

namespace engine {

class AudioSource : public Component {
public:
    std::string clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool playOnAwake = false;

    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }
    // A second, independent voice of `clipName` that plays once (overlapping shots).
    void PlayOneShot(const std::string& clipName, float volumeScale = 1);
    int voice() const { return voice_; }

    void Awake() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    int voice_ = 0;
    bool playing_ = false;
    double playhead_ = 0;  // seconds into the clip
    float length_ = 0;
};

}  // namespace engine

#pragma once
// Background music of a scene: loops one song (a song file, Song.h) through the mixer's music
// bus at `volume`, from the first frame there is an output to hear it until the object goes.
// Each engine renders a song once and keeps the clip for the next scene that plays it.

#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/audio/AudioClip.h"

namespace engine {

class MusicPlayer : public Component {
public:
    std::string song;      // resource path, e.g. "Music/BattleTheme"
    float volume = 0.35f;  // of the music bus; the loudest note of a song is at 0.9

    bool isPlaying() const { return voice_ != 0; }
    int voice() const { return voice_; }

    // The rendered clip of a song file (cached per engine); null (logged once) when the file is
    // missing or wrong.
    static std::shared_ptr<const AudioClip> Load(Engine& engine, const std::string& path);

    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Stop();
    int voice_ = 0;
    bool failed_ = false;
};

}  // namespace engine

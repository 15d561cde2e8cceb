#pragma once
// The device's stored sound levels and where they apply. At start the sound manager of a scene
// publishes the stored "music" and "transparent" levels (50 when never set, or when what is
// stored is not a level from 0 to 100) on the engine's MenuStreams and sets the game's volume
// to music / 100. The settings panel calls the setters below when its sliders move; the
// battle screen follows the transparency, any view the music level.

#include "platform/engine/Component.h"
#include "platform/rx/BehaviorSubject.h"

namespace engine {
class Engine;
}

class SoundManager : public engine::Component {
public:
    static constexpr float DEFAULT_LEVEL = 50;
    static constexpr float MAX_LEVEL = 100;
    static constexpr const char* MUSIC_KEY = "music";
    static constexpr const char* TRANSPARENT_KEY = "transparent";

    // This engine's level streams (MenuStreams), starting at 50.
    static rx::BehaviorSubject<float>& musicSubject(engine::Engine& engine);
    static rx::BehaviorSubject<float>& transparentSubject(engine::Engine& engine);

    // Publishes a music level (clamped to [0, 100]; a value that is not a number is ignored).
    // With `store`: keeps it under "music" and sets the game's volume to level / 100.
    static void SetMusicLevel(engine::Engine& engine, float level, bool store = true);
    // Publishes a transparency level in [0, 100]; with `store`, keeps it under "transparent".
    static void SetTransparentLevel(engine::Engine& engine, float level, bool store = true);
    // The effects under the global volume (the settings' sound slider, not stored): level / 100.
    static void SetSoundLevel(engine::Engine& engine, float level);

    void Start() override;
};

#pragma once
// The streams the menu canvas and the settings publish, which the battle screen follows: the
// pop-up menu's visibility and the music and transparency levels (0..100, starting at 50).
// Each engine has its own; they outlive scenes.
//
// The music level becomes the game's volume through SetMusicVolume. Today that is the mixer's
// global volume; when the mixer gains a music level of its own, `volumeSetter` is pointed at
// it (a test may capture it the same way).

#include <functional>
#include <string>

#include "platform/rx/BehaviorSubject.h"

namespace engine {
class Engine;
class Preferences;
}  // namespace engine

class MenuStreams {
public:
    static constexpr float DEFAULT_LEVEL = 50;
    static constexpr float MIN_LEVEL = 0, MAX_LEVEL = 100;
    static constexpr const char* MUSIC_KEY = "music";
    static constexpr const char* TRANSPARENT_KEY = "transparent";

    static MenuStreams& Of(engine::Engine& engine);

    rx::BehaviorSubject<bool> menuVisibleSubject{false};
    rx::BehaviorSubject<float> musicSubject{DEFAULT_LEVEL};
    rx::BehaviorSubject<float> transparentSubject{DEFAULT_LEVEL};

    // Where the volume goes (0..1); empty: the engine's mixer, globally.
    std::function<void(float volume)> volumeSetter;

    // A level stored in the device's preferences; the default (50) when it is missing, not a
    // number or outside 0..100 (logged).
    static float StoredLevel(const engine::Preferences& preferences, const std::string& key);
    // Sets the volume of the engine's sound to level / 100.
    static void SetMusicVolume(engine::Engine& engine, float level);
};

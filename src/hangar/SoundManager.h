#pragma once
// Applies the device's stored levels when a scene starts: the music level (the game's volume
// is music / 100) and the transparency of the on-screen controls, both published on the
// engine's MenuStreams for the settings panel and the battle screen to follow.

#include <string>

#include "platform/engine/Component.h"

namespace engine {
class Preferences;
}

class SoundManager : public engine::Component {
public:
    static constexpr const char* MUSIC_KEY = "music";
    static constexpr const char* TRANSPARENT_KEY = "transparent";
    static constexpr float MIN_LEVEL = 0, MAX_LEVEL = 100;

    // A stored level: the default (50) when it is missing, not a number or outside 0..100.
    static float StoredLevel(const engine::Preferences& preferences, const std::string& key);

    void Start() override;
};

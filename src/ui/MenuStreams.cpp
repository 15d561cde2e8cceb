/*
 * Finds an engine's menu streams, converts a level into a volume, and validates levels read from
 * the preferences.
 */
#include "ui/MenuStreams.h"

#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/audio/Mixer.h"

MenuStreams& MenuStreams::Of(engine::Engine& engine) {
    return engine.Context<MenuStreams>();
}

void MenuStreams::SetMusicVolume(engine::Engine& engine, float level) {
    // Level 50 gives 0.5; the level is not clamped here.
    const float volume = level / 100.0f;
    MenuStreams& self = Of(engine);
    if (self.volumeSetter)
        self.volumeSetter(volume);
    else
        engine::Mixer::Of(engine).SetGlobalVolume(volume);
}

float MenuStreams::StoredLevel(const engine::Preferences& preferences, const std::string& key) {
    if (!preferences.HasKey(key)) return DEFAULT_LEVEL;
    // If the fallback is returned, NAN fails the isfinite test below and ends in the warning and
    // the default.
    const float level = preferences.GetFloat(key, NAN);
    if (std::isfinite(level) && level >= MIN_LEVEL && level <= MAX_LEVEL) return level;
    engine::Log::Warning("the stored \"" + key + "\" is not a level from 0 to 100; using " +
                         std::to_string(static_cast<int>(DEFAULT_LEVEL)));
    return DEFAULT_LEVEL;
}

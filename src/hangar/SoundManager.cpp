#include "hangar/SoundManager.h"

#include <cmath>

#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "ui/MenuStreams.h"

TANKS_COMPONENT(SoundManager) {}

float SoundManager::StoredLevel(const engine::Preferences& preferences, const std::string& key) {
    if (!preferences.HasKey(key)) return MenuStreams::DEFAULT_LEVEL;
    const float level = preferences.GetFloat(key, NAN);
    if (std::isfinite(level) && level >= MIN_LEVEL && level <= MAX_LEVEL) return level;
    engine::Log::Warning("the stored \"" + key + "\" is not a level from 0 to 100; using " +
                         std::to_string(static_cast<int>(MenuStreams::DEFAULT_LEVEL)));
    return MenuStreams::DEFAULT_LEVEL;
}

void SoundManager::Start() {
    const float music = StoredLevel(engine().preferences(), MUSIC_KEY);
    const float transparent = StoredLevel(engine().preferences(), TRANSPARENT_KEY);
    MenuStreams& streams = MenuStreams::Of(engine());
    streams.musicSubject.OnNext(music);
    streams.transparentSubject.OnNext(transparent);
    MenuStreams::SetMusicVolume(engine(), music);
}

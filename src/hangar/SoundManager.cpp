/*
 * Sends music and transparency levels to the engine's shared streams, and optionally to the
 * preferences. Start replays the stored levels, and the static setters take new ones from callers
 * that need no SoundManager instance. The streams belong to MenuStreams, so listeners there hear
 * both.
 */
#include "hangar/SoundManager.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/audio/Mixer.h"
#include "ui/MenuStreams.h"

namespace {

// NaN and infinities give no level, and the setters then do nothing. Finite values are clamped:
// 150 becomes 100 and -5 becomes 0.
std::optional<float> Level(float value) {
    if (!std::isfinite(value)) return std::nullopt;
    return std::clamp(value, 0.0f, SoundManager::MAX_LEVEL);
}

}  // namespace

TANKS_COMPONENT(SoundManager) {}

rx::BehaviorSubject<float>& SoundManager::musicSubject(engine::Engine& engine) {
    return MenuStreams::Of(engine).musicSubject;
}

rx::BehaviorSubject<float>& SoundManager::transparentSubject(engine::Engine& engine) {
    return MenuStreams::Of(engine).transparentSubject;
}

// With store false only the stream's subscribers see the level; the preference and the volume keep
// their values.
void SoundManager::SetMusicLevel(engine::Engine& engine, float level, bool store) {
    auto value = Level(level);
    if (!value) return;
    musicSubject(engine).OnNext(*value);
    if (!store) return;
    engine.preferences().SetFloat(MUSIC_KEY, *value);
    MenuStreams::SetMusicVolume(engine, *value);
}

void SoundManager::SetTransparentLevel(engine::Engine& engine, float level, bool store) {
    auto value = Level(level);
    if (!value) return;
    transparentSubject(engine).OnNext(*value);
    if (store) engine.preferences().SetFloat(TRANSPARENT_KEY, *value);
}

// Sets the effects bus directly, without a stream: level 25 gives a bus volume of 0.25.
void SoundManager::SetSoundLevel(engine::Engine& engine, float level) {
    if (auto value = Level(level))
        engine::Mixer::Of(engine).SetBusVolume(engine::AudioBus::Effects, *value / MAX_LEVEL);
}

// Publishes directly instead of through the setters, so starting a scene does not write the
// preferences.
void SoundManager::Start() {
    const float music = MenuStreams::StoredLevel(engine().preferences(), MenuStreams::MUSIC_KEY);
    const float transparent = MenuStreams::StoredLevel(engine().preferences(), MenuStreams::TRANSPARENT_KEY);
    MenuStreams& streams = MenuStreams::Of(engine());
    streams.musicSubject.OnNext(music);
    streams.transparentSubject.OnNext(transparent);
    MenuStreams::SetMusicVolume(engine(), music);
}

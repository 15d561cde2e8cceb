#include "hangar/SoundManager.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/audio/Mixer.h"

namespace {

struct SoundLevels {
    rx::BehaviorSubject<float> music{SoundManager::DEFAULT_LEVEL};
    rx::BehaviorSubject<float> transparent{SoundManager::DEFAULT_LEVEL};
};

std::optional<float> Level(float value) {
    if (!std::isfinite(value)) return std::nullopt;
    return std::clamp(value, 0.0f, SoundManager::MAX_LEVEL);
}

}  // namespace

TANKS_COMPONENT(SoundManager) {}

rx::BehaviorSubject<float>& SoundManager::musicSubject(engine::Engine& engine) {
    return engine.Context<SoundLevels>().music;
}

rx::BehaviorSubject<float>& SoundManager::transparentSubject(engine::Engine& engine) {
    return engine.Context<SoundLevels>().transparent;
}

float SoundManager::StoredLevel(engine::Engine& engine, const char* key) {
    return Level(engine.preferences().GetFloat(key, DEFAULT_LEVEL)).value_or(DEFAULT_LEVEL);
}

void SoundManager::SetMusicLevel(engine::Engine& engine, float level, bool store) {
    auto value = Level(level);
    if (!value) return;
    musicSubject(engine).OnNext(*value);
    if (!store) return;
    engine.preferences().SetFloat(MUSIC_KEY, *value);
    engine::Mixer::Of(engine).SetGlobalVolume(*value / MAX_LEVEL);
}

void SoundManager::SetTransparentLevel(engine::Engine& engine, float level, bool store) {
    auto value = Level(level);
    if (!value) return;
    transparentSubject(engine).OnNext(*value);
    if (store) engine.preferences().SetFloat(TRANSPARENT_KEY, *value);
}

void SoundManager::SetSoundLevel(engine::Engine& engine, float level) {
    if (auto value = Level(level))
        engine::Mixer::Of(engine).SetBusVolume(engine::AudioBus::Effects, *value / MAX_LEVEL);
}

void SoundManager::Start() {
    engine::Engine& e = engine();
    float music = StoredLevel(e, MUSIC_KEY);
    musicSubject(e).OnNext(music);
    transparentSubject(e).OnNext(StoredLevel(e, TRANSPARENT_KEY));
    engine::Mixer::Of(e).SetGlobalVolume(music / MAX_LEVEL);
}

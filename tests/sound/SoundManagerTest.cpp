// The stored sound levels: what a scene's sound manager applies at start and what the settings
// panel's setters publish, store and apply.

#include <gtest/gtest.h>

#include <cmath>

#include "hangar/SoundManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/audio/Mixer.h"

namespace {

struct Levels {
    engine::Engine engine;
    float music = -1, transparent = -1;
    rx::Subscription a =
        SoundManager::musicSubject(engine).Subscribe([this](const float& v) { music = v; });
    rx::Subscription b = SoundManager::transparentSubject(engine).Subscribe(
        [this](const float& v) { transparent = v; });

    void StartManager() {
        engine.scene().CreateObject("Sound").AddComponent<SoundManager>();
        engine.RunFrame(0.02f);
    }
    float volume() { return engine::Mixer::Of(engine).globalVolume(); }
};

TEST(SoundManagerTest, StartAppliesTheStoredLevelsOrFifty) {
    Levels fresh;
    fresh.StartManager();
    EXPECT_EQ(fresh.music, 50);
    EXPECT_EQ(fresh.transparent, 50);
    EXPECT_FLOAT_EQ(fresh.volume(), 0.5f);
    EXPECT_FALSE(fresh.engine.preferences().HasKey("music")) << "starting stores nothing";

    Levels stored;
    stored.engine.preferences().SetFloat("music", 20);
    stored.engine.preferences().SetFloat("transparent", 70);
    stored.StartManager();
    EXPECT_EQ(stored.music, 20);
    EXPECT_EQ(stored.transparent, 70);
    EXPECT_FLOAT_EQ(stored.volume(), 0.2f);
    EXPECT_FLOAT_EQ(fresh.volume(), 0.5f) << "each engine has its own levels and mixer";

    Levels broken;
    broken.engine.preferences().SetFloat("music", 900);
    broken.StartManager();
    EXPECT_EQ(broken.music, 50) << "a stored value out of range gives the default";
    EXPECT_FLOAT_EQ(broken.volume(), 0.5f);
}

TEST(SoundManagerTest, SettersPublishAndStoreOnlyWhenAsked) {
    Levels l;
    l.StartManager();
    // Loading the sliders publishes without storing or changing the volume.
    SoundManager::SetMusicLevel(l.engine, 30, false);
    SoundManager::SetTransparentLevel(l.engine, 10, false);
    EXPECT_EQ(l.music, 30);
    EXPECT_EQ(l.transparent, 10);
    EXPECT_FALSE(l.engine.preferences().HasKey("music"));
    EXPECT_FALSE(l.engine.preferences().HasKey("transparent"));
    EXPECT_FLOAT_EQ(l.volume(), 0.5f);
    // Moving the music slider to 80.
    SoundManager::SetMusicLevel(l.engine, 80);
    SoundManager::SetTransparentLevel(l.engine, 40);
    EXPECT_EQ(l.engine.preferences().GetFloat("music"), 80);
    EXPECT_EQ(l.engine.preferences().GetFloat("transparent"), 40);
    EXPECT_FLOAT_EQ(l.volume(), 0.8f);
    // Out of range and not-a-number.
    SoundManager::SetMusicLevel(l.engine, -5);
    EXPECT_EQ(l.music, 0);
    EXPECT_FLOAT_EQ(l.volume(), 0.0f);
    SoundManager::SetMusicLevel(l.engine, std::nanf(""));
    EXPECT_EQ(l.music, 0);
    EXPECT_EQ(l.engine.preferences().GetFloat("music"), 0);
    // The sound slider sets the effects under the global volume, and is not stored.
    SoundManager::SetSoundLevel(l.engine, 25);
    EXPECT_FLOAT_EQ(engine::Mixer::Of(l.engine).busVolume(engine::AudioBus::Effects), 0.25f);
    EXPECT_FLOAT_EQ(engine::Mixer::Of(l.engine).busVolume(engine::AudioBus::Music), 1.0f);
}

}  // namespace

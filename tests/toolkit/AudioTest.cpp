/*
 * Checks the mixer's arithmetic by itself, then sound sources played through a headless engine.
 * The mixer tests feed it ramps, where a sample's value tells its position, and read the
 * interleaved output. Mixing moves each voice forward, so what a call should give depends on the
 * calls before it. In the engine tests a source starts a voice, the audio system mixes during each
 * frame, and the mixer's last output is inspected.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/audio/AudioSystem.h"
#include "platform/engine/audio/ClipLibrary.h"
#include "platform/engine/audio/ClipNames.h"
#include "platform/engine/audio/Mixer.h"

using namespace engine;

namespace {

// A ramp 0, 1, 2, ... scaled small: easy to tell which sample the mixer read.
std::shared_ptr<AudioClip> Ramp(int n, float step = 0.001f) {
    auto c = std::make_shared<AudioClip>();
    c->name = "ramp";
    // At the mixer's own rate and pitch 1, one output frame uses up exactly one sample.
    c->sampleRate = Mixer::SAMPLE_RATE;
    for (int i = 0; i < n; ++i) c->samples.push_back(i * step);
    return c;
}

float Peak(const std::vector<float>& s) {
    float p = 0;
    for (float v : s) p = std::max(p, std::fabs(v));
    return p;
}

}  // namespace

TEST(MixerTest, PitchResamplesAndVolumesScale) {
    Mixer m;
    int v = m.Play(Ramp(1000), 1, 1, false);
    // Two floats a frame, left then right, so frame n starts at out[2 * n].
    std::vector<float> out(2 * 4);
    m.Mix(out.data(), 4);
    EXPECT_FLOAT_EQ(out[2], 0.001f) << "frame 1 reads sample 1";
    EXPECT_EQ(out[2], out[3]) << "mono into both channels";
    m.SetPitch(v, 2);
    m.SetVolume(v, 0.5f);
    m.Mix(out.data(), 4);
    // Position 4 onward, two samples per frame, half volume.
    EXPECT_FLOAT_EQ(out[0], 0.004f * 0.5f);
    EXPECT_FLOAT_EQ(out[2], 0.006f * 0.5f);
    // The first call read samples 0 to 3, the second 4, 6, 8 and 10, which leaves the position at
    // 12. Half pitch now reads 12 and 12.5.
    m.SetPitch(v, 0.5f);
    m.Mix(out.data(), 2);
    EXPECT_NEAR(out[2] - out[0], 0.0005f * 0.5f, 1e-6) << "half pitch interpolates between samples";
    m.SetGlobalVolume(0.25f);
    m.SetVolume(v, 1);
    m.SetPitch(v, 1);
    // Two frames at half pitch moved the position from 12 to 13, hence 0.0130 before the global
    // volume.
    m.Mix(out.data(), 1);
    EXPECT_NEAR(out[0], 0.0130f * 0.25f, 1e-6) << "global volume scales the sum";
}

TEST(MixerTest, NonLoopingVoicesEndAndLoopsWrap) {
    Mixer m;
    int once = m.Play(Ramp(100), 1, 1, false);
    int loop = m.Play(Ramp(100), 1, 1, true);
    std::vector<float> out(2 * 150);
    m.Mix(out.data(), 150);
    EXPECT_FALSE(m.IsPlaying(once));
    EXPECT_TRUE(m.IsPlaying(loop));
    // Frame 120 is 20 samples into the loop's second pass, so it reads sample 20, 0.020.
    EXPECT_NEAR(out[2 * 120], 0.020f, 1e-6) << "after the end only the loop sounds, from its start again";
    EXPECT_EQ(m.Play(nullptr, 1, 1, false), 0) << "a missing clip starts nothing";
}

TEST(AudioSourceTest, PlaysSynthesisedClipsHeadlessAndFollowsPitch) {
    EngineOptions o;
    o.headless = true;
    Engine e(o);
    AudioSystem audio(e, false);
    e.AddSystem(&audio);
    GameObject& obj = e.scene().CreateObject("Gun");
    auto& src = obj.AddComponent<AudioSource>();
    src.clip = clips::GUN_SHOT;
    src.volume = 1;
    src.Play();
    ASSERT_TRUE(src.isPlaying());
    e.RunFrame(0.05f);
    float loud = Peak(Mixer::Of(e).lastOutput());
    EXPECT_GT(loud, 0.05f) << "the headless mixer produced sound";
    // 0.05 s at 44100 frames a second is 2205 frames, with two samples each.
    EXPECT_EQ(Mixer::Of(e).lastOutput().size(), 2u * 2205) << "one frame's worth of stereo samples";
    src.volume = 0;
    e.RunFrame(0.05f);
    e.RunFrame(0.05f);
    EXPECT_EQ(Peak(Mixer::Of(e).lastOutput()), 0) << "volume follows every frame";
    // Length 0.9 s at pitch 2 ends after 0.45 s.
    src.pitch = 2;
    src.Play();
    // Eight frames make 0.40 s, short of the 0.45 s the clip lasts; two more make 0.50 s and pass
    // its end.
    e.RunFrames(8, 0.05f);
    EXPECT_TRUE(src.isPlaying());
    e.RunFrames(2, 0.05f);
    EXPECT_FALSE(src.isPlaying());
    // The first shot had played just 0.15 s when Play was called again, so a count of zero also
    // shows that its voice was not left running beside the new one.
    EXPECT_EQ(Mixer::Of(e).voiceCount(), 0);
    // audio is declared after the engine and destroyed before it, so the engine must let go of it
    // first.
    e.RemoveSystem(&audio);
}

TEST(AudioSourceTest, EveryNamedClipExistsAndUnknownNamesAreSilentOnce) {
    EngineOptions o;
    o.headless = true;
    Engine e(o);
    for (const char* name : clips::ALL) {
        auto c = ClipLibrary::Of(e).Find(name);
        ASSERT_TRUE(c) << name;
        EXPECT_GT(c->length(), 0.04f) << name;
        EXPECT_LE(Peak(c->samples), 1.0f) << name;
        EXPECT_GT(Peak(c->samples), 0.05f) << name << " is audible";
    }
    // Capturing starts after the named clips were looked up, so the count covers the unknown name
    // alone. Two Play calls give one warning.
    LogCapture log;
    GameObject& obj = e.scene().CreateObject("S");
    auto& src = obj.AddComponent<AudioSource>();
    src.clip = "NoSuchSound";
    src.Play();
    src.Play();
    EXPECT_FALSE(src.isPlaying());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

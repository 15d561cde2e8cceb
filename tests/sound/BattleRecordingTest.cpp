// A recording of a short training battle, written as a WAV file and read back: it is not
// silent, the battle theme runs through it at its level, and the shells' hits are in it.

#include <cmath>
#include <filesystem>
#include <map>

#include "TankFixture.h"
#include "battle/BattleScenes.h"
#include "tank/ShellController.h"
#include "battle/TrainingRange.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/audio/AudioSystem.h"
#include "platform/engine/audio/ClipLibrary.h"
#include "platform/engine/audio/Mixer.h"
#include "platform/engine/audio/MusicPlayer.h"
#include "platform/engine/audio/WavFile.h"

namespace {

constexpr float MUSIC_VOLUME = 0.4f;   // Map/BattleSound
constexpr float GLOBAL_VOLUME = 0.5f;  // the "music" level with nothing stored

// Normalised correlation of a with b (b shifted by `at` into a), over b's length.
double Correlation(const std::vector<float>& a, size_t at, const std::vector<float>& b) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < b.size() && at + i < a.size(); ++i) {
        ab += a[at + i] * b[i];
        aa += a[at + i] * a[at + i];
        bb += b[i] * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// A clip as the mixer plays it (its rate, volume, pitch and the global volume), mono.
std::vector<float> AsMixed(std::shared_ptr<const engine::AudioClip> clip, float volume, float pitch,
                           size_t frames, bool loop) {
    engine::Mixer m;
    m.SetGlobalVolume(GLOBAL_VOLUME);
    m.Play(clip, volume, pitch, loop);
    std::vector<float> stereo(frames * 2), mono(frames);
    m.Mix(stereo.data(), static_cast<int>(frames));
    for (size_t i = 0; i < frames; ++i) mono[i] = stereo[2 * i];
    return mono;
}

class BattleRecordingTest : public TankFixture {};

TEST_F(BattleRecordingTest, ShortBattleWithShellsHasMusicAndHits) {
    RegisterBattleScenes(engine);
    engine::AudioSystem audio(engine, false);
    engine.AddSystem(&audio);
    struct Detach {
        engine::Engine& e;
        engine::AudioSystem& a;
        ~Detach() { e.RemoveSystem(&a); }
    } detach{engine, audio};
    ASSERT_TRUE(engine.LoadSceneNow("training"));
    scene().FindObjectOfType<TrainingRange>()->targetsAreBots = false;

    // Which sound each outcome plays, and when (in recorded frames) the shell met something.
    using Holder = engine::Handle<engine::GameObject> ShellController::*;
    const std::map<ShellOutcome, Holder> sourceOf = {
        {ShellOutcome::Penetrated, &ShellController::AudioPenetrate},
        {ShellOutcome::ExplodedOnArmor, &ShellController::AudioBounce},
        {ShellOutcome::Bounced, &ShellController::AudioBounce},
        {ShellOutcome::Ricocheted, &ShellController::AudioRicochet},
        {ShellOutcome::HitGround, &ShellController::AudioHitGround},
        {ShellOutcome::TrackHit, &ShellController::AudioTrackHit}};
    struct Hit {
        size_t frame;
        std::string clip;
        float volume, pitch;
    };
    std::vector<Hit> hits;
    std::map<const ShellController*, ShellOutcome> seen;

    constexpr float SECONDS = 3;
    audio.StartRecording(SECONDS + 1);
    // The first frame starts the scene: the music, the tanks in their places.
    engine.RunFrame(DT);
    Playground* pg = scene().FindObjectOfType<Playground>();
    ASSERT_NE(pg, nullptr);
    TankController* me = pg->myTank.Get();
    ASSERT_NE(me, nullptr);
    TankController* target = nullptr;
    for (auto& t : pg->tanks)
        if (t.Get() != me) target = t.Get();
    ASSERT_NE(target, nullptr);
    me->SetInput(std::make_unique<ScriptedTankInput>(*me));
    ScriptedTankInput& script = Script(*me);
    for (int frame = 1; frame < static_cast<int>(SECONDS / DT); ++frame) {
        script.turretAngle = engine::math::AngleOfUp(target->transform().position().xy() -
                                                     me->transform().position().xy());
        script.fire = true;
        size_t before = audio.recording().size() / 2;
        engine.RunFrame(DT);
        for (ShellController* s : scene().FindObjectsOfType<ShellController>()) {
            if (s->lastOutcome == ShellOutcome::None)
                seen.erase(s);  // a new shell where an old one was
            auto it = sourceOf.find(s->lastOutcome);
            if (it == sourceOf.end() || seen[s] == s->lastOutcome) continue;
            seen[s] = s->lastOutcome;
            auto* source = (s->*(it->second))->GetComponent<engine::AudioSource>();
            hits.push_back({before, source->clip, source->volume, source->pitch});
        }
    }
    ASSERT_FALSE(hits.empty()) << "the shells met something";

    auto file = std::filesystem::path(testing::TempDir()) / "battle-recording.wav";
    engine::WavData out;
    out.samples = audio.recording();
    std::string error;
    ASSERT_TRUE(engine::WriteWav(file, out, error)) << error;
    auto wav = engine::ReadWav(file, error);
    ASSERT_TRUE(wav) << error;
    std::filesystem::remove(file);
    ASSERT_EQ(wav->sampleRate, engine::Mixer::SAMPLE_RATE);
    ASSERT_NEAR(static_cast<double>(wav->frames()) / wav->sampleRate, SECONDS, 0.05);
    std::vector<float> left(wav->frames());
    for (size_t i = 0; i < left.size(); ++i) left[i] = wav->samples[2 * i];

    // Not silent anywhere: every tenth of a second has sound.
    const size_t tenth = engine::Mixer::SAMPLE_RATE / 10;
    for (size_t at = 0; at + tenth <= left.size(); at += tenth) {
        double sum = 0;
        for (size_t i = at; i < at + tenth; ++i) sum += left[i] * left[i];
        EXPECT_GT(std::sqrt(sum / tenth), 0.01) << "silence at " << at;
    }

    // The battle theme from its first note (it starts with the battle's first frame), at its
    // level: the recording's part along the theme is the theme itself.
    auto theme = engine::MusicPlayer::Load(engine, "Music/BattleTheme");
    ASSERT_TRUE(theme);
    std::vector<float> music = AsMixed(theme, MUSIC_VOLUME, 1, left.size(), true);
    double along = 0, norm = 0;
    for (size_t i = 0; i < left.size(); ++i) {
        along += left[i] * music[i];
        norm += music[i] * music[i];
    }
    EXPECT_NEAR(along / norm, 1.0, 0.15) << "the music's share of the recording";
    EXPECT_GT(Correlation(left, 0, music), 0.15);
    EXPECT_LT(std::fabs(Correlation(left, engine::Mixer::SAMPLE_RATE / 3, music)), 0.1)
        << "a theme a third of a second late is not what was heard";

    // Each hit's own sound starts where the shell met something, at the pitch it drew; found
    // in what is left once the music is taken out.
    std::vector<float> rest(left.size());
    for (size_t i = 0; i < left.size(); ++i) rest[i] = left[i] - music[i];
    int heard = 0;
    for (const Hit& hit : hits) {
        auto clip = engine::ClipLibrary::Of(engine).Find(hit.clip);
        ASSERT_TRUE(clip) << hit.clip;
        size_t length = std::min<size_t>(engine::Mixer::SAMPLE_RATE / 5,
                                         left.size() - std::min(left.size(), hit.frame));
        if (length < engine::Mixer::SAMPLE_RATE / 20) continue;  // at the very end
        std::vector<float> expected = AsMixed(clip, hit.volume, hit.pitch, length, false);
        double there = Correlation(rest, hit.frame, expected);
        double early =
            Correlation(rest, hit.frame > 4410 ? hit.frame - 4410 : hit.frame + 4410, expected);
        EXPECT_GT(there, 0.3) << hit.clip << " at frame " << hit.frame;
        EXPECT_GT(there, std::fabs(early) + 0.2) << hit.clip << " at frame " << hit.frame;
        ++heard;
    }
    EXPECT_GT(heard, 0);
}

}  // namespace

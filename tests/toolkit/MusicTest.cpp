// Music written as notes: the note text, the sequencer's rendering (pitch, repeats, a loop
// without a seam), the game's two themes, the music player on the mixer's music bus and the
// output stage.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/audio/AudioSystem.h"
#include "platform/engine/audio/Mixer.h"
#include "platform/engine/audio/MusicPlayer.h"
#include "platform/engine/audio/Song.h"

using namespace engine;

namespace {

constexpr int RATE = 22050;

Song OneTrack(const std::string& instrument, const std::string& notes, double tempo = 120,
              int bars = 1) {
    std::string error;
    auto song = ParseSong(R"({"tempo": )" + std::to_string(tempo) + R"(, "bars": )" +
                              std::to_string(bars) + R"(, "tracks": [{"instrument": ")" +
                              instrument + R"(", "notes": ")" + notes + R"("}]})",
                          "test", error);
    EXPECT_TRUE(song) << error;
    return song ? *song : Song{};
}

double Rms(const std::vector<float>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to && i < s.size(); ++i) sum += s[i] * s[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
}

// Strength of one frequency in a stretch of samples (a single DFT bin, normalised).
double Tone(const std::vector<float>& s, size_t from, size_t to, double hz, int rate) {
    double re = 0, im = 0;
    for (size_t i = from; i < to; ++i) {
        double w = 2 * M_PI * hz * static_cast<double>(i) / rate;
        re += s[i] * std::cos(w);
        im += s[i] * std::sin(w);
    }
    return std::hypot(re, im) / static_cast<double>(to - from);
}

}  // namespace

TEST(SongTest, NoteTextGivesPitchesLengthsChordsAndRests) {
    double length = 0;
    std::string error;
    auto notes = ParseNotes("C4:0.5 A4 | r:1 C#5+E5:2 Bb-1:0.5 x", length, error);
    ASSERT_TRUE(notes) << error;
    ASSERT_EQ(notes->size(), 6u);
    const int midi[] = {60, 69, 73, 76, 10, 36};
    const double beat[] = {0, 0.5, 2, 2, 4, 4.5};
    const double beats[] = {0.5, 0.5, 2, 2, 0.5, 0.5};
    for (size_t i = 0; i < notes->size(); ++i) {
        EXPECT_EQ((*notes)[i].midi, midi[i]) << i;
        EXPECT_DOUBLE_EQ((*notes)[i].beat, beat[i]) << i;
        EXPECT_DOUBLE_EQ((*notes)[i].beats, beats[i]) << i << ": a length carries to the next note";
    }
    EXPECT_DOUBLE_EQ(length, 5);
    EXPECT_NEAR(MidiToHz(69), 440, 1e-9);
    EXPECT_NEAR(MidiToHz(57), 220, 1e-9);
    for (const char* bad :
         {"H4", "C", "C4:", "C4:0", "C4:-1", "C4:1e9", "C4:nan", "C4+", "C44", "A9"}) {
        EXPECT_FALSE(ParseNotes(bad, length, error)) << bad;
    }
    for (const char* bad :
         {"[]", R"({"tracks": []})",
          R"({"tempo": 5000, "tracks": [{"instrument": "lead", "notes": "C4"}]})",
          R"({"bars": 1000000, "tracks": [{"instrument": "lead", "notes": "C4"}]})",
          R"({"tracks": [{"instrument": "kazoo", "notes": "C4"}]})",
          R"({"tracks": [{"instrument": "lead", "volume": 3, "notes": "C4"}]})",
          R"({"tracks": [{"instrument": "lead", "notes": ""}]})"}) {
        EXPECT_FALSE(ParseSong(bad, "song.json", error)) << bad;
        EXPECT_NE(error.find("song.json"), std::string::npos) << error;
    }
}

TEST(SongTest, RendersThePitchRepeatsShortTracksAndLoopsWithoutASeam) {
    // A2 = 110 Hz on the bass for the first beat of a 4-beat bar at 120 bpm (0.5 s a beat).
    AudioClip bass = RenderSong(OneTrack("bass", "A2:1 r:3"), RATE);
    ASSERT_EQ(bass.samples.size(), static_cast<size_t>(2 * RATE));
    EXPECT_TRUE(bass.seamlessLoop);
    const size_t beat = RATE / 2;
    double at110 = Tone(bass.samples, 0, beat, 110, RATE);
    EXPECT_GT(at110, 5 * Tone(bass.samples, 0, beat, 131, RATE))
        << "the note sounds at its own pitch";
    EXPECT_GT(at110, 5 * Tone(bass.samples, 0, beat, 98, RATE));
    EXPECT_LT(Rms(bass.samples, 2 * beat, 4 * beat), 1e-4)
        << "rests are silent once the release ended";

    // A note above what the rate can carry is left out, not folded back into a runaway tone.
    AudioClip high = RenderSong(OneTrack("brass", "C8:1 A4:2 r:1"), 4000);
    EXPECT_EQ(Rms(high.samples, 0, 2000), 0);
    EXPECT_GT(Rms(high.samples, 2000, 8000), 0.05) << "the note it can carry sounds";

    // One kick a beat, written once, fills a two-bar song: eight hits.
    AudioClip kicks = RenderSong(OneTrack("kick", "x:1", 120, 2), RATE);
    int hits = 0;
    for (int b = 0; b < 8; ++b) {
        size_t at = static_cast<size_t>(b) * beat;
        if (Rms(kicks.samples, at, at + RATE / 50) >
            5 * Rms(kicks.samples, at + beat - RATE / 50, at + beat))
            ++hits;
    }
    EXPECT_EQ(hits, 8);

    // A pad chord on the last beat rings past the end: its release is heard at the start, so
    // the loop joins without a click; a song that starts silent and has no last note is silent
    // there.
    AudioClip wrapped = RenderSong(OneTrack("pad", "r:3 C4+E4+G4:1"), RATE);
    EXPECT_GT(Rms(wrapped.samples, 0, RATE / 20), 0.01);
    EXPECT_LT(std::fabs(wrapped.samples.front() - wrapped.samples.back()), 0.2f);
    AudioClip clean = RenderSong(OneTrack("pad", "C4+E4+G4:1 r:3"), RATE);
    EXPECT_LT(std::fabs(clean.samples.front()), 0.01f);
}

TEST(SongTest, TheGamesThemesParseFillTheirBarsAndSound) {
    Engine e;
    for (const char* path : {"Music/MenuTheme", "Music/BattleTheme"}) {
        auto text = e.resources().ReadAssetText(std::filesystem::path("resources") /
                                                (std::string(path) + ".json"));
        ASSERT_TRUE(text) << path;
        std::string error;
        auto song = ParseSong(*text, path, error);
        ASSERT_TRUE(song) << error;
        EXPECT_GE(song->lengthSeconds(), 10) << path;
        for (size_t i = 0; i < song->tracks.size(); ++i) {
            const SongTrack& t = song->tracks[i];
            // A track that does not divide the song would be cut off mid-phrase at the loop.
            double repeats = song->lengthBeats() / t.lengthBeats;
            EXPECT_DOUBLE_EQ(repeats, std::round(repeats))
                << path << " track " << i << " is " << t.lengthBeats << " beats";
        }
        auto clip = MusicPlayer::Load(e, path);
        ASSERT_TRUE(clip) << path;
        EXPECT_NEAR(clip->length(), song->lengthSeconds(), 0.01) << path;
        // Never silent for long: every half second of the loop has sound.
        for (size_t at = 0; at + clip->sampleRate / 2 <= clip->samples.size();
             at += clip->sampleRate / 2)
            EXPECT_GT(Rms(clip->samples, at, at + clip->sampleRate / 2), 0.02)
                << path << " at " << at;
        EXPECT_EQ(MusicPlayer::Load(e, path), clip) << "rendered once per engine";
    }
    LogCapture log;
    EXPECT_FALSE(MusicPlayer::Load(e, "Music/NoSuchSong"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

TEST(MusicPlayerTest, LoopsOnTheMusicBusOnceThereIsAnOutput) {
    Engine e;
    GameObject& obj = e.scene().CreateObject("Music");
    auto& player = obj.AddComponent<MusicPlayer>();
    player.song = "Music/BattleTheme";
    player.volume = 0.4f;
    e.RunFrames(3, 0.02f);
    EXPECT_FALSE(player.isPlaying()) << "nobody listens to an engine without audio output (a bot)";
    {
        AudioSystem audio(e, false);
        e.AddSystem(&audio);
        e.RunFrame(0.02f);
        ASSERT_TRUE(player.isPlaying());
        Mixer& mixer = Mixer::Of(e);
        auto clip = MusicPlayer::Load(e, player.song);
        // Each frame's output against the stretch of the song it played (the song is rendered
        // at half the mixer's rate).
        size_t played = 0;
        auto level = [&] {
            const auto& out = mixer.lastOutput();
            size_t from = played / 2;
            played += out.size() / 2;
            return Rms(out, 0, out.size()) / Rms(clip->samples, from, played / 2);
        };
        EXPECT_NEAR(level(), 0.4, 0.06) << "the player's volume";
        mixer.SetBusVolume(AudioBus::Music, 0.25f);
        e.RunFrame(0.02f);
        EXPECT_NEAR(level(), 0.1, 0.015) << "under the music bus";
        mixer.SetBusVolume(AudioBus::Effects, 0);
        e.RunFrame(0.02f);
        EXPECT_NEAR(level(), 0.1, 0.015) << "music is not an effect";
        mixer.SetBusVolume(AudioBus::Music, 1);
        // Past the end of the song it starts again.
        e.RunFrames(static_cast<int>(clip->length() / 0.02f) + 10, 0.02f);
        EXPECT_TRUE(mixer.IsPlaying(player.voice()));
        int voice = player.voice();
        e.scene().Destroy(&obj);
        e.RunFrame(0.02f);
        EXPECT_FALSE(mixer.IsPlaying(voice)) << "the music ends with its object";
        e.RemoveSystem(&audio);
    }
}

TEST(MixerTest, LoudSumsBendTowardFullScaleWithoutClipping) {
    EXPECT_EQ(Mixer::SoftLimit(0.3f), 0.3f);
    EXPECT_EQ(Mixer::SoftLimit(-0.5f), -0.5f);
    EXPECT_EQ(Mixer::SoftLimit(std::nanf("")), 0.0f);
    float previous = 0.5f;
    EXPECT_EQ(Mixer::SoftLimit(100.0f), 1.0f);
    EXPECT_EQ(Mixer::SoftLimit(-INFINITY), -1.0f);
    for (float x = 0.55f; x < 3; x += 0.25f) {
        float y = Mixer::SoftLimit(x);
        EXPECT_GT(y, previous) << "louder stays louder at " << x;
        EXPECT_LT(y, 1.0f);
        EXPECT_EQ(Mixer::SoftLimit(-x), -y);
        previous = y;
    }
    // Two full-scale voices together stay below full scale.
    auto clip = std::make_shared<AudioClip>();
    clip->samples.assign(100, 0.9f);
    Mixer m;
    m.Play(clip, 1, 1, false);
    m.Play(clip, 1, 1, false);
    std::vector<float> out(2 * 10);
    m.Mix(out.data(), 10);
    EXPECT_GT(out[0], 0.9f);
    EXPECT_LT(out[0], 1.0f);
}

// `tanks --record-audio FILE`: the sound of a run, mixed without a sound card on fixed frame
// times, written as a WAV file of exactly the frames run.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/App.h"
#include "app/CommandLine.h"
#include "battle/BattleScenes.h"
#include "platform/engine/audio/WavFile.h"

namespace {

TEST(RecordAudioOption, WritesTheSoundOfTheFramesRun) {
    std::string error;
    // The option needs a file name, and a run of bots cannot be recorded.
    for (std::vector<std::string> bad :
         {std::vector<std::string>{"--record-audio"}, {"--record-audio", "x.wav", "--bot", "2"}}) {
        error.clear();
        EXPECT_FALSE(app::ParseCommandLine(bad, error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_NE(app::UsageText().find("--record-audio FILE"), std::string::npos);

    auto file = std::filesystem::path(testing::TempDir()) / "record-audio-option.wav";
    auto options = app::ParseCommandLine({"--scene", "training-drill", "--headless", "--frames",
                                          "90", "--record-audio", file.string()},
                                         error);
    ASSERT_TRUE(options) << error;
    // RunApp must have returned before the file is read: the recording is complete only once the
    // run is over.
    ASSERT_EQ(app::RunApp(*options, [](engine::Engine& e) { RegisterBattleScenes(e); }), 0);
    auto wav = engine::ReadWav(file, error);
    ASSERT_TRUE(wav) << error;
    std::filesystem::remove(file);
    EXPECT_EQ(wav->channels, 2);
    // 90 / 60 = 1.5 s. The tolerance of 0.01 s is shorter than one game frame (about 0.017 s), so
    // a single frame too many or too few fails.
    EXPECT_NEAR(static_cast<double>(wav->frames()) / wav->sampleRate, 1.5, 0.01)
        << "90 frames at 60 a second";
    // Root mean square over the samples of both channels: a silent file of the right length gives
    // 0 and fails here.
    double sum = 0;
    for (float v : wav->samples) sum += v * v;
    EXPECT_GT(std::sqrt(sum / wav->samples.size()), 0.01)
        << "the battle's music and engines are in it";
}

}  // namespace

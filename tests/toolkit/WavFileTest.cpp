// The WAV files a recording of the mixer is written to: 16-bit PCM written and read back, and
// damaged files refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/engine/audio/WavFile.h"

using namespace engine;

TEST(WavFileTest, WritesAndReadsSixteenBitPcm) {
    WavData wav;
    wav.sampleRate = 44100;
    wav.channels = 2;
    for (int i = 0; i < 1000; ++i) {
        wav.samples.push_back(std::sin(i * 0.05f) * 0.8f);
        wav.samples.push_back(i % 2 ? 2.0f : -2.0f);  // out of range: clamped
    }
    auto file = std::filesystem::path(testing::TempDir()) / "wav-test.wav";
    std::string error;
    ASSERT_TRUE(WriteWav(file, wav, error)) << error;
    EXPECT_EQ(std::filesystem::file_size(file), 44u + 4000u);
    auto back = ReadWav(file, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->sampleRate, 44100);
    EXPECT_EQ(back->channels, 2);
    ASSERT_EQ(back->frames(), 1000u);
    for (size_t i = 0; i < wav.samples.size(); ++i)
        EXPECT_NEAR(back->samples[i], std::clamp(wav.samples[i], -1.0f, 1.0f), 1.0 / 32767) << i;
    // Damaged files are refused, not read past their end.
    std::string bytes(44, '\0');
    {
        std::ifstream in(file, std::ios::binary);
        in.read(bytes.data(), 44);
    }
    bytes[43] = '\x7f';  // data size far past the end
    for (const std::string& bad : {std::string("RIFF"), bytes, std::string(44, 'x')}) {
        auto damaged = std::filesystem::path(testing::TempDir()) / "wav-bad.wav";
        std::ofstream(damaged, std::ios::binary)
            .write(bad.data(), static_cast<std::streamsize>(bad.size()));
        EXPECT_FALSE(ReadWav(damaged, error));
    }
    std::filesystem::remove(file);
}

#pragma once
// 16-bit PCM WAV files: the mixer's output written for a person to listen to (a recorded
// battle), and read back by the tests that check what it holds.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct WavData {
    int sampleRate = 44100;
    int channels = 2;
    std::vector<float> samples;  // interleaved, in [-1, 1]

    size_t frames() const {
        return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0;
    }
};

// Writes interleaved samples (clamped to [-1, 1]) as 16-bit PCM; false and `error` on failure.
bool WriteWav(const std::filesystem::path& file, const WavData& data, std::string& error);
// Reads a 16-bit PCM WAV (1 to 8 channels); nullopt and `error` on anything else.
std::optional<WavData> ReadWav(const std::filesystem::path& file, std::string& error);

}  // namespace engine

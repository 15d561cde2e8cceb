/*
 * Converts between interleaved float samples and 16-bit PCM WAV bytes. The writer builds the
 * complete file in memory, a 44-byte header followed by the samples, and only then opens the
 * target, so a rejected format or an oversized recording leaves an existing file untouched. The
 * reader loads the file whole and walks its chunks until it reaches the samples. Both report
 * failure through the return value and put the reason in error.
 */
#include "platform/engine/audio/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace engine {

namespace {

// RIFF is little-endian whatever the machine.
void Put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
uint32_t Get32(const std::string& in, size_t at) {
    uint32_t v = 0;
    // Goes from the highest byte down: the bytes 44 AC 00 00 give 0x0000AC44, which is 44100. The
    // cast to unsigned char keeps a byte of 0x80 or more from being sign-extended over the others.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(in[at + i]);
    return v;
}
uint16_t Get16(const std::string& in, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(in[at]) |
                                 (static_cast<unsigned char>(in[at + 1]) << 8));
}

constexpr uint32_t MAX_DATA_BYTES = 0x7fffffff - 64;

}  // namespace

bool WriteWav(const std::filesystem::path& file, const WavData& data, std::string& error) {
    if (data.channels < 1 || data.channels > 8 || data.sampleRate <= 0) {
        error = "bad channel count or sample rate";
        return false;
    }
    // A trailing partial frame is left out: 5 stereo samples make 2 frames, so 8 bytes. The limit
    // below then keeps 36 + bytes within the 32-bit size field.
    const uint64_t bytes = static_cast<uint64_t>(data.frames()) * data.channels * 2;
    if (bytes > MAX_DATA_BYTES) {
        error = "too long for a WAV file";
        return false;
    }
    std::string out;
    out.reserve(44 + bytes);
    out += "RIFF";
    Put32(out, static_cast<uint32_t>(36 + bytes));
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, static_cast<uint16_t>(data.channels));
    Put32(out, static_cast<uint32_t>(data.sampleRate));
    Put32(out, static_cast<uint32_t>(data.sampleRate * data.channels * 2));
    Put16(out, static_cast<uint16_t>(data.channels * 2));
    Put16(out, 16);
    out += "data";
    Put32(out, static_cast<uint32_t>(bytes));
    const size_t count = data.frames() * static_cast<size_t>(data.channels);
    for (size_t i = 0; i < count; ++i) {
        // NaN and infinity become silence, since lround has no defined result for them. Full scale
        // is 32767 both ways, so -1 is stored as -32767, and ReadWav divides by the same number.
        float v = std::isfinite(data.samples[i]) ? std::clamp(data.samples[i], -1.0f, 1.0f) : 0.0f;
        Put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767.0f))));
    }
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    if (!f || !f.write(out.data(), static_cast<std::streamsize>(out.size()))) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

std::optional<WavData> ReadWav(const std::filesystem::path& file, std::string& error) {
    std::ifstream f(file, std::ios::binary);
    if (!f) {
        error = "cannot read " + file.string();
        return std::nullopt;
    }
    std::string in((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (in.size() < 12 || in.compare(0, 4, "RIFF") != 0 || in.compare(8, 4, "WAVE") != 0) {
        error = "not a WAV file";
        return std::nullopt;
    }
    WavData data;
    bool haveFormat = false;
    size_t at = 12;
    while (at + 8 <= in.size()) {
        const std::string id = in.substr(at, 4);
        const uint32_t size = Get32(in, at + 4);
        const size_t body = at + 8;
        // Comparing with what is left, instead of adding size to body, cannot wrap around; the
        // loop condition guarantees body <= in.size().
        if (size > in.size() - body) {
            error = "chunk \"" + id + "\" runs past the end";
            return std::nullopt;
        }
        if (id == "fmt ") {
            // The size test comes first, so the reads up to byte 15 of the chunk stay inside it.
            if (size < 16 || Get16(in, body) != 1 || Get16(in, body + 14) != 16) {
                error = "only 16-bit PCM is read";
                return std::nullopt;
            }
            data.channels = Get16(in, body + 2);
            data.sampleRate = static_cast<int>(Get32(in, body + 4));
            if (data.channels < 1 || data.channels > 8 || data.sampleRate <= 0) {
                error = "bad channel count or sample rate";
                return std::nullopt;
            }
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) {
                error = "data before format";
                return std::nullopt;
            }
            // An odd last byte is dropped: a size of 5 gives 2 samples.
            data.samples.resize(size / 2);
            for (size_t i = 0; i < data.samples.size(); ++i)
                data.samples[i] = static_cast<int16_t>(Get16(in, body + 2 * i)) / 32767.0f;
            return data;
        }
        at = body + size + (size & 1);  // chunks are padded to even sizes
    }
    error = "no data chunk";
    return std::nullopt;
}

}  // namespace engine

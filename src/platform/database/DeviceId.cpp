/*
 * Turns the first machine id it can read, or random bytes when there is none, into 32 hex
 * characters, and gives an empty string when libsodium cannot start.
 */
#include "platform/database/DeviceId.h"

#include <sodium.h>

#include <array>
#include <fstream>

namespace database {

namespace {

// The game's own key for device ids; not a secret, it only makes the id specific to the game.
constexpr std::string_view DEVICE_ID_KEY = "tanks-game device id, version 1";
// The smallest hash length crypto_generichash is specified for; changing it or the key changes the
// ids derived from machine ids.
constexpr std::size_t DEVICE_ID_BYTES = 16;

std::string Hex(const unsigned char* bytes, std::size_t count) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += HEX[bytes[i] >> 4];
        out += HEX[bytes[i] & 15];
    }
    return out;
}

// Trailing line ends and spaces are cut so they cannot alter the hash. A file whose first line is
// then empty counts as missing, and the next path is tried.
std::string ReadMachineId() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(path);
        std::string line;
        if (in && std::getline(in, line)) {
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
            if (!line.empty()) return line;
        }
    }
    return {};
}

}  // namespace

std::string DeviceId::FromMachineId(std::string_view machineId) {
    // Repeated calls are allowed: 1 means already initialised, and only a negative result is a
    // failure.
    if (sodium_init() < 0) return {};
    std::array<unsigned char, DEVICE_ID_BYTES> out{};
    crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(machineId.data()),
                       machineId.size(), reinterpret_cast<const unsigned char*>(DEVICE_ID_KEY.data()),
                       DEVICE_ID_KEY.size());
    return Hex(out.data(), out.size());
}

std::string DeviceId::Derive() {
    const std::string machineId = ReadMachineId();
    if (!machineId.empty()) return FromMachineId(machineId);
    if (sodium_init() < 0) return {};
    std::array<unsigned char, DEVICE_ID_BYTES> random{};
    randombytes_buf(random.data(), random.size());
    return Hex(random.data(), random.size());
}

}  // namespace database

#pragma once
// The battle this device may go back into after its connection dropped: the room, the seat's
// proof the room gave (a token, for a service without room tickets), the player's name, and
// when the battle was last seen running. Kept in the device's preferences, so a game started
// again within the room service's hold time can offer "Вернуться в бой".

#include <cstdint>
#include <optional>
#include <string>

namespace engine {
class Engine;
}

struct RejoinRecord {
    static constexpr const char* PREFERENCE_KEY = "rejoin";

    std::string room;
    std::string token;
    std::string nickName;
    int64_t seenAtMs = 0;   // Unix ms the battle was last seen running here
    int32_t graceMs = 0;    // how long the service holds the seat after a drop
    bool automatic = false; // the link dropped in the battle: go back without asking

    // Still worth offering at `nowMs`.
    bool Valid(int64_t nowMs) const { return !room.empty() && graceMs > 0 && nowMs < seenAtMs + graceMs; }

    // The engine's record, if one is kept and still valid (a stale one is removed).
    static std::optional<RejoinRecord> Load(engine::Engine& engine);
    void Save(engine::Engine& engine) const;
    static void Clear(engine::Engine& engine);
};

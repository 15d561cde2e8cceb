#pragma once
// What the game says and does while its link to the room service is down: the message with the
// number of the reconnection attempt, the pause before each attempt (doubling, capped, so a
// service that comes back is found within seconds and a long outage does not flood the
// network), and the reason a battle given up tells the menu it returns to.

#include <algorithm>
#include <string>

namespace engine {
class Engine;
}

namespace link_loss {

inline constexpr const char* LOST_TEXT = "Нет связи с сервером…";
// A battle whose seat's hold ran out before the service could be reached again.
inline constexpr const char* BATTLE_LOST_TEXT = "Нет связи с сервером: бой покинут";
// The seat's room no longer holds it (the battle is over, the service started afresh).
inline constexpr const char* SEAT_GONE_TEXT = "Бой уже закончился";
// The longest pause between two reconnection attempts, in seconds.
inline constexpr float MAX_RETRY_SECONDS = 8.0f;
// The battle screen says the link is down after this long without a word from the service
// (the transport itself gives up some seconds later).
inline constexpr long long SILENT_MS = 3000;

// "Нет связи с сервером…", with "попытка N" once attempt N (1, 2, ...) is on its way.
inline std::string Text(int attempt) {
    return attempt > 0 ? std::string(LOST_TEXT) + " попытка " + std::to_string(attempt) : std::string(LOST_TEXT);
}

// The pause before reconnection attempt `attempt` (the first goes at once): 1, 2, 4, 8, 8...
inline float RetryDelaySeconds(int attempt) {
    if (attempt <= 1) return 0.0f;
    return std::min(MAX_RETRY_SECONDS, static_cast<float>(1 << std::min(attempt - 2, 8)));
}

// The pause after `made` attempts before the next one, never under `atLeast` seconds (a
// connection attempt itself takes a while to fail).
inline double PauseAfterAttempts(int made, double atLeast) {
    return std::max(atLeast, static_cast<double>(RetryDelaySeconds(made + 1)));
}

// A message for the next main menu (why a battle ended early): kept by the engine across the
// scene load, shown and cleared by the menu.
struct MenuNotice {
    std::string text;
    static MenuNotice& Of(engine::Engine& engine);
};

}  // namespace link_loss

#pragma once
// The remote configuration as the game reads it (AppState::RemoteConfig), built from the
// stored record at every login and never changed while the game runs.

#include <optional>
#include <string>
#include <vector>

#include "account/ConfigFB.h"
#include "account/InAppPrice.h"
#include "account/Services.h"

struct Config {
    // Fallbacks for readers while no configuration is installed.
    static constexpr int FALLBACK_BATTLE_DURATION = 120000;
    static constexpr float FALLBACK_REWARD_RATE = 0.1f;

    int version = 1;
    int playersInRoom = 6;
    int battleDuration = FALLBACK_BATTLE_DURATION;
    std::vector<std::string> maps;
    int rounds = 3;
    InAppPrice Price;
    ::Services Services;
    float reward_rate = FALLBACK_REWARD_RATE;
    std::string region;
    std::optional<std::vector<std::string>> tank_balancing;  // consumers treat none as empty
    std::optional<std::vector<int>> ranks;                   // consumers treat none as empty
    int winCupsCount = 0;
    int loseCupsCount = 0;
    int max_ping = 250;
    static constexpr int DEFAULT_BOTS_AFTER_SECONDS = 15;
    int botsAfterSeconds = DEFAULT_BOTS_AFTER_SECONDS;  // 0: rooms are never filled with bots
    std::string groupPageUrl;                           // empty: no group page

    Config() = default;
    explicit Config(const ConfigFB& r)
        : version(r.version),
          playersInRoom(r.playersInRoom),
          battleDuration(r.battleDuration),
          maps(r.maps),
          rounds(r.rounds),
          Price(r.price),
          Services(r.services),
          reward_rate(r.reward_rate),
          region(r.region),
          tank_balancing(r.tank_balancing),
          ranks(r.ranks),
          winCupsCount(r.winCupsCount),
          loseCupsCount(r.loseCupsCount),
          max_ping(r.max_ping),
          botsAfterSeconds(r.botsAfterSeconds.value_or(DEFAULT_BOTS_AFTER_SECONDS)),
          groupPageUrl(r.groupPageUrl) {}
};

#pragma once
// Stored form of the remote configuration (the "config" record), members in this order, with
// the defaults a member takes when the stored JSON lacks it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/InAppPriceFB.h"
#include "account/RecordJson.h"
#include "account/ServicesFB.h"

struct ConfigFB {
    int version = 1;  // newest game version; an older build refuses to log in
    int playersInRoom = 6;
    int battleDuration = 120000;  // milliseconds
    std::vector<std::string> maps{"playground"};
    int rounds = 3;
    InAppPriceFB price;
    ServicesFB services;
    float reward_rate = 0.1f;
    std::string region = "ru";
    std::optional<std::vector<std::string>> tank_balancing;  // none by default
    std::optional<std::vector<int>> ranks;                   // none by default
    int winCupsCount = 0;
    int loseCupsCount = 0;  // a penalty is negative
    int max_ping = 250;     // milliseconds
    // Seconds a room waits for people before bots fill its empty places; 0: no bots. None: the
    // game's default.
    std::optional<int> botsAfterSeconds;
    // The game's public group page (the menu's "Группа игры"); empty: the deployment has none.
    std::string groupPageUrl;

    static ConfigFB FromJson(const record_json::Json& json);
    // Nothing when the text is not a JSON object.
    static std::optional<ConfigFB> Parse(std::string_view text);
    record_json::OrderedJson ToJson() const;
};

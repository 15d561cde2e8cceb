#pragma once
// The `security` member of a stored profile: which device saved it and the build fingerprint.

#include <string>

#include "account/RecordJson.h"

class AppState;

struct Security {
    std::string hardware;  // the game's device id
    std::string hash;      // the build fingerprint; empty while it is not computed

    Security() = default;
    Security(std::string hardwareId, std::string fingerprint)
        : hardware(std::move(hardwareId)), hash(std::move(fingerprint)) {}

    // The game's device id and fingerprint now (taken on every save of a profile).
    static Security Of(AppState& state);

    static Security FromJson(const record_json::Json& json);
    record_json::OrderedJson ToJson() const;
};

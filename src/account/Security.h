#pragma once
// The `security` member of a stored profile: which device saved it and the build fingerprint.

#include <string>

#include "account/RecordJson.h"

struct Security {
    std::string hardware;  // AppState::hardware() at construction
    std::string hash;      // AppState::hash(); empty while the fingerprint is not computed

    Security() = default;
    Security(std::string hardwareId, std::string fingerprint)
        : hardware(std::move(hardwareId)), hash(std::move(fingerprint)) {}

    // Taken from AppState now (done on every conversion of a profile to a record).
    static Security FromAppState();

    static Security FromJson(const record_json::Json& json);
    record_json::OrderedJson ToJson() const;
};

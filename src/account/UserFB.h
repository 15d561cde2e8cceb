#pragma once
// The stored form of a profile: one JSON object with exactly these members, in this order.
// Reading fills members that are missing (or of the wrong type) with the defaults of a new
// record and ignores members it does not know.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/RecordJson.h"
#include "account/Security.h"

struct UserFB {
    int _gold = 0;
    int _silver = 0;
    int _cups = 0;
    int _maxCupsCount = 0;
    std::string _selectedTank;
    bool chatOn = false;
    bool isSecondControl = false;
    std::string name;
    // Kept for the record's shape only: the service checks passwords itself and always sends
    // this member empty, and the client never fills it.
    std::string password;
    std::vector<std::string> tanks;
    std::optional<std::vector<std::string>> groups;  // none in a new record
    std::optional<Security> security;                // none in a new record
    int version;                                     // GAME_VERSION (AuthManager::gameVersion)
    std::string lastConnection;                      // "yyyy-MM-dd", the local date

    // A new record: defaults everywhere, this build's version and today's date.
    UserFB();

    static UserFB FromJson(const record_json::Json& json);
    // Nothing when the text is not a JSON object.
    static std::optional<UserFB> Parse(std::string_view text);
    record_json::OrderedJson ToJson() const;
    std::string ToJsonText() const { return ToJson().dump(); }

    // Today's local date as "yyyy-MM-dd".
    static std::string Today();
};

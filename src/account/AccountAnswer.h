#pragma once
// What the accounts service said to a login, a sign-up or a remembered session.

#include <optional>
#include <string>

#include "account/UserFB.h"

struct AccountAnswer {
    enum class Outcome {
        Accepted,   // `record` and `token` are set
        Refused,    // no such account or a wrong password (one answer for both); or the
                    // remembered session is no longer valid
        Banned,     // the account is in the group "banned" (tested before the password)
        NameTaken,  // sign-up: the name is registered already
        BadName,    // sign-up: the name cannot be a record key
        ShortPassword,  // sign-up: the password is shorter than the service takes
        MixedScripts,   // sign-up: the name mixes alphabets (Latin letters with Cyrillic ones)
    };

    Outcome outcome = Outcome::Refused;
    std::optional<UserFB> record;
    std::string token;  // the session token of an accepted login or sign-up
};

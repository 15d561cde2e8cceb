/*
 * Converts a profile record to and from JSON. Parse checks that the text is an object and passes
 * it to FromJson, while ToJson writes the members in the order they are assigned here. The
 * optional members are left out when they hold nothing.
 */
#include "account/UserFB.h"

#include <ctime>

#include "account/GameVersion.h"

UserFB::UserFB() : version(GAME_VERSION), lastConnection(Today()) {}

std::string UserFB::Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The date takes 10 characters and a terminator, as in "2024-03-07", so 16 bytes suffice for
    // four-digit years.
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

UserFB UserFB::FromJson(const record_json::Json& json) {
    using record_json::Read;
    // Starting from a new record supplies the defaults: without a stored version, the result
    // carries this build's version.
    UserFB r;
    Read(json, "_gold", r._gold);
    Read(json, "_silver", r._silver);
    Read(json, "_cups", r._cups);
    Read(json, "_maxCupsCount", r._maxCupsCount);
    Read(json, "_selectedTank", r._selectedTank);
    Read(json, "chatOn", r.chatOn);
    Read(json, "isSecondControl", r.isSecondControl);
    Read(json, "name", r.name);
    Read(json, "password", r.password);
    Read(json, "tanks", r.tanks);
    Read(json, "groups", r.groups);
    if (const auto* s = record_json::Member(json, "security"); s && s->is_object()) r.security = Security::FromJson(*s);
    Read(json, "version", r.version);
    Read(json, "lastConnection", r.lastConnection);
    return r;
}

std::optional<UserFB> UserFB::Parse(std::string_view text) {
    auto json = record_json::Parse(text);
    if (!json || !json->is_object()) return std::nullopt;
    return FromJson(*json);
}

record_json::OrderedJson UserFB::ToJson() const {
    record_json::OrderedJson j = record_json::OrderedJson::object();
    j["_gold"] = _gold;
    j["_silver"] = _silver;
    j["_cups"] = _cups;
    j["_maxCupsCount"] = _maxCupsCount;
    j["_selectedTank"] = _selectedTank;
    j["chatOn"] = chatOn;
    j["isSecondControl"] = isSecondControl;
    j["name"] = name;
    j["password"] = password;
    j["tanks"] = tanks;
    // An empty list is still written, which keeps it distinct from having no groups.
    if (groups) j["groups"] = *groups;
    if (security) j["security"] = security->ToJson();
    j["version"] = version;
    j["lastConnection"] = lastConnection;
    return j;
}

/*
 * Carries the saving device's id and build fingerprint between AppState and the profile's JSON; a
 * fingerprint that is not there yet becomes an empty string instead of holding up the save.
 */
#include "account/Security.h"

#include "account/AppState.h"

Security Security::Of(AppState& state) { return Security(state.hardware(), state.hash().value_or("")); }

Security Security::FromJson(const record_json::Json& json) {
    Security s;
    record_json::Read(json, "hardware", s.hardware);
    record_json::Read(json, "hash", s.hash);
    return s;
}

record_json::OrderedJson Security::ToJson() const {
    record_json::OrderedJson j = record_json::OrderedJson::object();
    j["hardware"] = hardware;
    j["hash"] = hash;
    return j;
}

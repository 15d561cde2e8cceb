/*
 * Converts the stored configuration record between JSON text and a typed struct. Parse checks the
 * text and hands an object to FromJson, which reads the fields one by one; ToJson writes the same
 * keys back. A key added to one direction has to be added to the other, or its value is lost on a
 * round trip.
 */
#include "account/ConfigFB.h"

ConfigFB ConfigFB::FromJson(const record_json::Json& json) {
    using record_json::Read;
    ConfigFB r;
    Read(json, "version", r.version);
    Read(json, "playersInRoom", r.playersInRoom);
    Read(json, "battleDuration", r.battleDuration);
    Read(json, "maps", r.maps);
    Read(json, "rounds", r.rounds);
    // A price that is missing or not an object leaves the member's default in place; the same goes
    // for the services.
    if (const auto* p = record_json::Member(json, "price"); p && p->is_object()) r.price = InAppPriceFB::FromJson(*p);
    if (const auto* s = record_json::Member(json, "services"); s && s->is_object()) r.services = ServicesFB::FromJson(*s);
    Read(json, "reward_rate", r.reward_rate);
    Read(json, "region", r.region);
    Read(json, "tank_balancing", r.tank_balancing);
    Read(json, "ranks", r.ranks);
    Read(json, "winCupsCount", r.winCupsCount);
    Read(json, "loseCupsCount", r.loseCupsCount);
    Read(json, "max_ping", r.max_ping);
    Read(json, "botsAfterSeconds", r.botsAfterSeconds);
    Read(json, "groupPageUrl", r.groupPageUrl);
    return r;
}

std::optional<ConfigFB> ConfigFB::Parse(std::string_view text) {
    auto json = record_json::Parse(text);
    // Valid JSON is not enough: an array or a bare number also gives no configuration.
    if (!json || !json->is_object()) return std::nullopt;
    return FromJson(*json);
}

record_json::OrderedJson ConfigFB::ToJson() const {
    record_json::OrderedJson j = record_json::OrderedJson::object();
    j["version"] = version;
    j["playersInRoom"] = playersInRoom;
    j["battleDuration"] = battleDuration;
    j["maps"] = maps;
    j["rounds"] = rounds;
    j["price"] = price.ToJson();
    j["services"] = services.ToJson();
    j["reward_rate"] = reward_rate;
    j["region"] = region;
    // Values that are not set are left out, so reading the result back keeps them unset.
    if (tank_balancing) j["tank_balancing"] = *tank_balancing;
    if (ranks) j["ranks"] = *ranks;
    j["winCupsCount"] = winCupsCount;
    j["loseCupsCount"] = loseCupsCount;
    j["max_ping"] = max_ping;
    // A stored 0 is written, as it differs from none: Config turns none into 15 seconds, while 0
    // turns bots off.
    if (botsAfterSeconds) j["botsAfterSeconds"] = *botsAfterSeconds;
    if (!groupPageUrl.empty()) j["groupPageUrl"] = groupPageUrl;
    return j;
}

/*
 * Converts the price table between its stored JSON and the struct. Reading starts from the
 * struct's defaults and replaces what the JSON holds in a usable type.
 */
#include "account/InAppPriceFB.h"

InAppPriceFB InAppPriceFB::FromJson(const record_json::Json& json) {
    InAppPriceFB r;
    if (const auto* list = record_json::Member(json, "silver_exchange"); list && list->is_array()) {
        // Elements that are not objects are dropped and later offers move up: a list of three with
        // a null in the middle gives two.
        for (const auto& e : *list)
            if (e.is_object()) r.silver_exchange.push_back(SilverExchangeFB::FromJson(e));
    }
    if (const auto* list = record_json::Member(json, "gold_donate"); list && list->is_array()) {
        for (const auto& e : *list)
            if (e.is_object()) r.gold_donate.push_back(GoldDonateFB::FromJson(e));
    }
    record_json::Read(json, "gold_registration", r.gold_registration);
    record_json::Read(json, "gold_ads", r.gold_ads);
    return r;
}

record_json::OrderedJson InAppPriceFB::ToJson() const {
    // Created as an array explicitly, so an empty list is written as [] and not as null.
    record_json::OrderedJson exchange = record_json::OrderedJson::array();
    for (const auto& e : silver_exchange) exchange.push_back(e.ToJson());
    record_json::OrderedJson donate = record_json::OrderedJson::array();
    for (const auto& d : gold_donate) donate.push_back(d.ToJson());
    record_json::OrderedJson j = record_json::OrderedJson::object();
    j["silver_exchange"] = std::move(exchange);
    j["gold_donate"] = std::move(donate);
    j["gold_registration"] = gold_registration;
    j["gold_ads"] = gold_ads;
    return j;
}

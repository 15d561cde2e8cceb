#pragma once
// Stored form of one donate offer: `gold` and the address of its payment page.

#include <string>

#include "account/RecordJson.h"

struct GoldDonateFB {
    int gold = 0;
    std::string URL;

    static GoldDonateFB FromJson(const record_json::Json& json) {
        GoldDonateFB r;
        record_json::Read(json, "gold", r.gold);
        record_json::Read(json, "URL", r.URL);
        return r;
    }
    record_json::OrderedJson ToJson() const { return {{"gold", gold}, {"URL", URL}}; }
};

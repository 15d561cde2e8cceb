#pragma once
// Stored form of one gold-for-silver offer: the player pays `gold` and receives `silver`.

#include "account/RecordJson.h"

struct SilverExchangeFB {
    int silver = 0;
    int gold = 0;

    static SilverExchangeFB FromJson(const record_json::Json& json) {
        SilverExchangeFB r;
        record_json::Read(json, "silver", r.silver);
        record_json::Read(json, "gold", r.gold);
        return r;
    }
    record_json::OrderedJson ToJson() const { return {{"silver", silver}, {"gold", gold}}; }
};

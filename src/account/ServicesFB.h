#pragma once
// Stored form of the advertising unit ids. The defaults are the advertising SDK's published
// test units; operators store the real ids in the configuration.

#include <string>

#include "account/RecordJson.h"

struct ServicesFB {
    std::string adsId = "ca-app-pub-3940256099942544/5224354917";     // rewarded
    std::string bannerId = "ca-app-pub-3940256099942544/1033173712";  // interstitial

    static ServicesFB FromJson(const record_json::Json& json) {
        ServicesFB r;
        record_json::Read(json, "adsId", r.adsId);
        record_json::Read(json, "bannerId", r.bannerId);
        return r;
    }
    record_json::OrderedJson ToJson() const { return {{"adsId", adsId}, {"bannerId", bannerId}}; }
};

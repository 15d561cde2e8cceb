#pragma once
// Stored form of the price table: exchange and donate offers, the registration and
// advertisement gifts.

#include <vector>

#include "account/GoldDonateFB.h"
#include "account/RecordJson.h"
#include "account/SilverExchangeFB.h"

struct InAppPriceFB {
    std::vector<SilverExchangeFB> silver_exchange;
    std::vector<GoldDonateFB> gold_donate;
    int gold_registration = 500;  // gold given to a new account
    int gold_ads = 10;            // gold for one watched rewarded advertisement

    static InAppPriceFB FromJson(const record_json::Json& json);
    record_json::OrderedJson ToJson() const;
};

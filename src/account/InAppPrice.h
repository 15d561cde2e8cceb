#pragma once
// The runtime price table: the offers in their stored order and the two gold gifts.

#include <vector>

#include "account/GoldDonate.h"
#include "account/InAppPriceFB.h"
#include "account/SilverExchange.h"

struct InAppPrice {
    std::vector<SilverExchange> silver_exchange;
    std::vector<GoldDonate> gold_donate;
    int gold_registration = 0;
    int gold_ads = 0;

    InAppPrice() = default;
    explicit InAppPrice(const InAppPriceFB& r) : gold_registration(r.gold_registration), gold_ads(r.gold_ads) {
        for (const auto& e : r.silver_exchange) silver_exchange.emplace_back(e);
        for (const auto& d : r.gold_donate) gold_donate.emplace_back(d);
    }
};

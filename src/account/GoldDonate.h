#pragma once
// One donate offer of the shop.

#include <string>

#include "account/GoldDonateFB.h"

struct GoldDonate {
    int gold = 0;
    std::string URL;

    GoldDonate() = default;
    explicit GoldDonate(const GoldDonateFB& r) : gold(r.gold), URL(r.URL) {}
};

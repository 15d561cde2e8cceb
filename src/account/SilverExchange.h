#pragma once
// One gold-for-silver offer of the shop, in the order of the stored list.

#include "account/SilverExchangeFB.h"

struct SilverExchange {
    int silver = 0;
    int gold = 0;

    SilverExchange() = default;
    explicit SilverExchange(const SilverExchangeFB& r) : silver(r.silver), gold(r.gold) {}
};

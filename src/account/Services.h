#pragma once
// The advertising unit ids the shop uses.

#include <string>

#include "account/ServicesFB.h"

struct Services {
    std::string adsId;
    std::string bannerId;

    Services() = default;
    explicit Services(const ServicesFB& r) : adsId(r.adsId), bannerId(r.bannerId) {}
};

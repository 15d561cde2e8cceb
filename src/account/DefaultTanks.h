#pragma once
// The four tanks every player may always use, in the hangar's order. The first is the
// selection of a player who never chose one. (HangarManager::defaultTanks is this list.)

#include <string>
#include <vector>

inline const std::vector<std::string>& DefaultTanks() {
    static const std::vector<std::string> tanks{"T-50", "Panzer III", "M24", "AMX_40"};
    return tanks;
}

#pragma once
// The tank trees' way to the hangar: it applies the owned list to the four nations' trees and
// forwards the purchases and sales their cards confirm.

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

class AngarTanks;
class HangarManager;
class TankTree;

class TreeManager : public engine::Component {
public:
    engine::Handle<TankTree> USSR, Germany, USA, France;
    engine::Handle<HangarManager> Manager;

    // Builds the four trees, hidden or not.
    void Start() override;
    // USSR, Germany, USA, France, in that order.
    void ApplyOwnedTanks(const std::vector<std::string>& list);
    void buy(const std::string& name);
    void sell(const std::string& name);
    // The hangar list the cards select through.
    AngarTanks* Angar() const;
};

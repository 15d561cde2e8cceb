/*
 * Hands building and the owned list out to the four nation trees and passes purchases and sales on
 * to HangarManager. It keeps no state beyond its handles, and an empty handle is skipped.
 */
#include "hangar/TreeManager.h"

#include "hangar/HangarManager.h"
#include "hangar/TankTree.h"
#include "platform/engine/ComponentType.h"

TANKS_COMPONENT(TreeManager) {
    fields.Add("USSR", &TreeManager::USSR);
    fields.Add("Germany", &TreeManager::Germany);
    fields.Add("USA", &TreeManager::USA);
    fields.Add("France", &TreeManager::France);
    fields.Add("Manager", &TreeManager::Manager);
}

void TreeManager::Start() {
    for (auto* tree : {&USSR, &Germany, &USA, &France})
        if (*tree) (*tree)->Build();
}

void TreeManager::ApplyOwnedTanks(const std::vector<std::string>& list) {
    for (auto* tree : {&USSR, &Germany, &USA, &France})
        if (*tree) (*tree)->ApplyOwnedTanks(list);
}

void TreeManager::buy(const std::string& name) {
    if (Manager) Manager->BuyTank(name);
}

void TreeManager::sell(const std::string& name) {
    if (Manager) Manager->SellTank(name);
}

AngarTanks* TreeManager::Angar() const {
    // Null without a manager as well as when the manager's own handle is empty, so callers must
    // check.
    return Manager ? Manager->angarTanks.Get() : nullptr;
}

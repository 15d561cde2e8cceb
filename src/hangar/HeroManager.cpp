#include "hangar/HeroManager.h"

#include "hangar/HangarManager.h"
#include "hangar/HeroWay.h"
#include "platform/engine/ComponentType.h"

TANKS_COMPONENT(HeroManager) {
    fields.Add("HeroWay", &HeroManager::HeroWay);
    fields.Add("Manager", &HeroManager::Manager);
}

void HeroManager::Start() {
    if (HeroWay) HeroWay->Build();
}

// A tank reward of the way: the service grants it (and charges for it) itself when the way
// claims its steps, so the purchase here is the client's own view of it.
void HeroManager::buy(const std::string& name) {
    if (Manager) Manager->BuyTankGranted(name);
}

void HeroManager::sell(const std::string& name) {
    if (Manager) Manager->SellTank(name);
}

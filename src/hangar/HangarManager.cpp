/*
 * Applies purchases, sales and selections to the current User at once and, for a profile with a
 * session, then sends the purchase or sale to the gateway. Purchase and SellTank copy the user's
 * record before the first change, and AskService puts that copy back when the reply is false. Tank
 * data comes from templates through the cache in tankByName_. Next and previous walk the list
 * built by OwnedTanks, so its order is the order the player steps through. After a change of
 * ownership RefreshProgress brings the trees and the hero way up to date.
 */
#include "hangar/HangarManager.h"

#include <algorithm>

#include "account/AppState.h"
#include "account/DatabaseGateway.h"
#include "account/DefaultTanks.h"
#include "hangar/AngarTanks.h"
#include "hangar/HeroManager.h"
#include "hangar/HeroWay.h"
#include "hangar/TankUtil.h"
#include "hangar/TreeManager.h"
#include "lobby/LobbyManager.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/Operations.h"
#include "tank/TankController.h"
#include "ui/Dialogs.h"
#include "ui/MoneyText.h"

TANKS_COMPONENT(HangarManager) {
    fields.Add("tanksListContent", &HangarManager::tanksListContent);
    fields.Add("treeManager", &HangarManager::treeManager);
    fields.Add("heroManager", &HangarManager::heroManager);
}

TANKS_OPERATIONS(HangarManager) {
    ops.Add("PickNext", &HangarManager::PickNext);
    ops.Add("PickPrev", &HangarManager::PickPrev);
    ops.Add("BuyTank", static_cast<void (HangarManager::*)(const std::string&)>(&HangarManager::BuyTank));
    ops.Add("SellTank", &HangarManager::SellTank);
    ops.Add("SelectTank", &HangarManager::SelectTank);
}

const std::vector<std::string>& HangarManager::defaultTanks() {
    return DefaultTanks();
}

void HangarManager::Awake() {
    // A snapshot taken once: later changes of the user's cups do not reach cupsCount from here.
    if (User* user = CurrentUser()) cupsCount = user->Cups();
}

void HangarManager::Start() {
    if (tanksListContent) angarTanks = tanksListContent->GetComponent<AngarTanks>();
    RefreshProgress();
    // The trees show what the profile owns now, also after the service's answer changed it.
    engine::Handle<HangarManager> self(this);
    subs_.Add(AppState::Of(engine()).TankListChangedSubject.AsObservable().Subscribe([self](const bool&) {
        if (HangarManager* h = self.Get(); h && h->treeManager) h->treeManager->ApplyOwnedTanks(h->OwnedTanks());
    }));
}

std::string HangarManager::NotEnoughText(int price, int balance, bool gold) {
    // The subtraction is done in 64 bits, so a large price with a negative balance cannot overflow
    // int. A price of 15000 with a balance of 3000 gives 12000.
    return NOT_ENOUGH_PREFIX + money_text::Of(static_cast<long long>(price) - balance, gold);
}

void HangarManager::OnDestroy() {
    subs_.Dispose();
}

DatabaseGateway* HangarManager::Service() {
    // A profile without a session (a guest) is this client's alone: nobody to ask.
    if (AppState::Of(engine()).sessionToken.empty()) return nullptr;
    return scene().FindObjectOfType<DatabaseGateway>();
}

User* HangarManager::CurrentUser() const {
    return AppState::Of(engine()).currentUser.get();
}

// Duplicates are dropped at their later position: stored tanks A, B, A with defaults B, C give A,
// B, C. Without a user the list is just the default tanks.
std::vector<std::string> HangarManager::OwnedTanks() const {
    std::vector<std::string> owned;
    auto add = [&owned](const std::string& name) {
        if (std::find(owned.begin(), owned.end(), name) == owned.end()) owned.push_back(name);
    };
    if (User* user = CurrentUser())
        for (const std::string& name : user->tanks) add(name);
    for (const std::string& name : defaultTanks()) add(name);
    return owned;
}

// The cache owns the component and no entry is erased or replaced, so the returned pointer stays
// valid as long as this manager lives.
const TankController* HangarManager::GetTankTemplate(const std::string& name) {
    auto it = tankByName_.find(name);
    if (it != tankByName_.end()) return it->second.get();
    std::shared_ptr<const TankController> tank;
    if (auto t = engine().resources().TryLoadTemplate(name)) tank = TankUtil::ReadTank(*t);
    // A missing template is remembered too: asked again, it is still missing.
    return tankByName_.emplace(name, std::move(tank)).first->second.get();
}

// A scene without a lobby counts as not searching, so nothing is refused there.
bool HangarManager::Searching() const {
    const LobbyManager* lobby = scene().FindObjectOfType<LobbyManager>();
    return lobby && lobby->searching;
}

bool HangarManager::RefusedWhileSearching(const char* message) {
    if (!Searching()) return false;
    Dialogs::Of(engine()).ShowMessage(message);
    return true;
}

void HangarManager::BuyTank(const std::string& name) {
    if (RefusedWhileSearching(GARAGE_KEPT_WHILE_SEARCHING)) return;
    Purchase(name, true);
}

void HangarManager::BuyTankGranted(const std::string& name) {
    Purchase(name, false);
}

void HangarManager::Purchase(const std::string& name, bool askService) {
    User* user = CurrentUser();
    const TankController* tank = GetTankTemplate(name);
    if (!user || !tank) return;
    // The service refuses to sell an owned tank again (a default tank is always owned); paying
    // here would show a balance it never charged. A hero-way reward pays again, as it does there.
    const bool owned = TankUtil::IsDefaultTank(name) ||
                       std::find(user->tanks.begin(), user->tanks.end(), name) != user->tanks.end();
    if (askService && owned) return;
    const bool gold = TankUtil::IsGoldTank(*tank);
    const int price = gold ? tank->gold : tank->silver;
    const int balance = gold ? user->Gold() : user->Silver();
    // A balance equal to the price is enough and leaves 0. This check runs before the first
    // change, so a refused purchase leaves the user untouched.
    if (balance < price) {
        Dialogs::Of(engine()).ShowMessage(NotEnoughText(price, balance, gold));
        return;
    }
    // Must be copied before the payment: a later copy would contain the charge, and going back to
    // it would keep the player charged.
    const UserFB before = user->ToRecord();
    if (gold) user->AddGold(-tank->gold);
    else user->AddSilver(-tank->silver);
    user->AddTank(name);
    user->SetSelectedTank(name);
    // A granted purchase ends with the local change. For a guest Service returns null, and the
    // local change stands as well.
    if (askService)
        if (auto* gateway = Service()) AskService(gateway->BuyTank(name), before);
    RefreshProgress();
}

void HangarManager::AskService(rx::Observable<bool> operation, const UserFB& before) {
    engine::Handle<HangarManager> self(this);
    // The rollback is meant for the user object that made the change. If that object has been
    // released by the time of the reply, lock fails and the old record is not written over another
    // profile.
    std::weak_ptr<User> weak = AppState::Of(engine()).currentUser;
    // `before` is captured by value because the caller's copy is a local variable that may be gone
    // when the reply comes.
    subs_.Add(operation.Subscribe([self, weak, before](const bool& done) {
        if (done) return;  // the service's record is installed
        // Refused or unreachable: nothing changed there, so nothing changes here. The service's
        // own record, when it answers, is installed after this.
        if (auto user = weak.lock()) user->InstallStored(before);
        if (HangarManager* h = self.Get()) h->RefreshProgress();
    }));
}

// Adds the tank without a price check or a charge, and sends nothing to the service.
void HangarManager::BuyDonatTank(const std::string& name) {
    User* user = CurrentUser();
    if (!user) return;
    user->AddTank(name);
    // A tank paid for elsewhere is the player's at once; it is taken into battle after the search.
    if (!Searching()) user->SetSelectedTank(name);
    RefreshProgress();
}

void HangarManager::AddGold(int amount) {
    if (User* user = CurrentUser()) user->AddGold(amount);
}

void HangarManager::SellTank(const std::string& name) {
    if (RefusedWhileSearching(GARAGE_KEPT_WHILE_SEARCHING)) return;
    if (TankUtil::IsDefaultTank(name)) {
        Dialogs::Of(engine()).ShowMessage(DEFAULT_TANK_UNSELLABLE);
        return;
    }
    User* user = CurrentUser();
    const TankController* tank = GetTankTemplate(name);
    if (!user || !tank) return;
    // The service sells only what the player owns: a refund here would be taken back.
    if (std::find(user->tanks.begin(), user->tanks.end(), name) == user->tanks.end()) return;
    const UserFB before = user->ToRecord();
    // The selection moves to the first default tank before the removal, so it does not name a tank
    // the user no longer has.
    if (user->SelectedTank() == name) user->SetSelectedTank(defaultTanks().front());
    user->RemoveTank(name);
    user->AddSilver(TankUtil::Refund(*tank));
    if (auto* gateway = Service()) AskService(gateway->SellTank(name), before);
    RefreshProgress();
}

void HangarManager::SelectTank(const std::string& name) {
    // Checked before the search, so choosing the tank that is already selected stays silent
    // instead of showing the refusal.
    if (User* user = CurrentUser(); user && user->SelectedTank() == name) return;
    if (RefusedWhileSearching(TANK_KEPT_WHILE_SEARCHING)) return;
    if (User* user = CurrentUser()) user->SetSelectedTank(name);
}

void HangarManager::PickNext() {
    Pick(+1);
}

void HangarManager::PickPrev() {
    Pick(-1);
}

void HangarManager::Pick(int step) {
    User* user = CurrentUser();
    if (!user || RefusedWhileSearching(TANK_KEPT_WHILE_SEARCHING)) return;
    const std::vector<std::string> owned = OwnedTanks();
    const std::string selected = user->SelectedTank();
    // If the selected name is not in the list, stepping starts from the first tank.
    int index = 0;
    for (int i = 0; i < static_cast<int>(owned.size()); ++i)
        if (owned[i] == selected) index = i;
    const int count = static_cast<int>(owned.size());
    // Adding count keeps the left side from going negative, since % would then give a negative
    // index. With 5 tanks, stepping back from 0 gives 4, and stepping on from 4 gives 10 % 5 = 0.
    // The default tanks keep count above zero, which the division needs.
    index = (index + step + count) % count;
    user->SetSelectedTank(owned[index]);
    if (angarTanks) angarTanks->ScrollToSelected();
}

void HangarManager::RefreshProgress() {
    if (treeManager) treeManager->ApplyOwnedTanks(OwnedTanks());
    if (heroManager && heroManager->HeroWay) heroManager->HeroWay->RefreshSteps();
}

#pragma once
// Which tanks the player may take into battle, which one is selected, and every purchase and
// sale of a tank. Balances and the owned list belong to the current User: the hangar changes
// them through its operations at once, so every view answers, and asks the accounts service
// (DatabaseGateway) to do the same; the service's answer is then installed as the truth.
//
// Prices come from the tank templates only: a template with gold > 0 costs that gold and
// nothing else, any other its silver; a sale refunds silver / 2, also for a gold tank. The four
// default tanks are always owned and cannot be sold. A tank already owned is not bought again
// (the service would refuse it), except as a hero-way reward, which the service pays again too;
// a tank not owned is not sold. A purchase the purse cannot pay says how much is missing
// ("Не хватает 12 000 серебра") and changes nothing. When the service refuses a purchase or a
// sale (or cannot be reached) the screen goes back at once to the balances and tanks before it,
// and the gateway installs what the service holds. The trees follow every change of the owned
// list, also one the service's answer brings.
// While the menu's lobby searches for a battle (LobbyManager::searching) the selected tank stays
// the one the search started with: the room was found for its bracket. A new selection, next and
// previous, a purchase and a sale (both select a tank, here or in the service's answer) are
// refused with a message saying why; the search can be cancelled first.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "account/UserFB.h"
#include "platform/rx/DisposableGroup.h"
#include "platform/rx/Observable.h"

namespace engine {
class GameObject;
struct Template;
}  // namespace engine
class AngarTanks;
class DatabaseGateway;
class HeroManager;
class TankController;
class TreeManager;
class User;

class HangarManager : public engine::Component {
public:
    static constexpr const char* DEFAULT_TANK_UNSELLABLE = "Базовый танк нельзя продать";
    static constexpr const char* NOT_ENOUGH_PREFIX = "Не хватает ";
    // "Не хватает 12 000 серебра": what a purchase of `price` lacks with `balance`.
    static std::string NotEnoughText(int price, int balance, bool gold);
    static constexpr const char* TANK_KEPT_WHILE_SEARCHING = "Танк нельзя сменить во время поиска боя";
    static constexpr const char* GARAGE_KEPT_WHILE_SEARCHING = "Танки не покупают и не продают во время поиска боя";
    static const std::vector<std::string>& defaultTanks();

    engine::Handle<engine::GameObject> tanksListContent;  // carries the AngarTanks list
    engine::Handle<AngarTanks> angarTanks;                // found on it at start
    int cupsCount = 0;                                    // the user's cups when made
    engine::Handle<TreeManager> treeManager;
    engine::Handle<HeroManager> heroManager;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // The user's tanks in their stored order, then the default tanks; each name once.
    std::vector<std::string> OwnedTanks() const;
    // The template's tank component, loaded on first use; null for a name without one.
    const TankController* GetTankTemplate(const std::string& name);

    void BuyTank(const std::string& name);
    // The purchase on the client only: the hero way's tank rewards, which the service grants
    // (and pays for) itself when the way claims its steps.
    void BuyTankGranted(const std::string& name);
    void BuyDonatTank(const std::string& name);
    void AddGold(int amount);
    void SellTank(const std::string& name);
    void SelectTank(const std::string& name);
    void PickNext();
    void PickPrev();
    // Shows the ownership on the trees and the hero way.
    void RefreshProgress();

private:
    User* CurrentUser() const;
    // The scene's gateway to the accounts service while the profile has a session; else null.
    DatabaseGateway* Service();
    // True, with `message` shown, while the lobby searches for a battle.
    bool RefusedWhileSearching(const char* message);
    bool Searching() const;
    void Pick(int step);
    void Purchase(const std::string& name, bool askService);
    // Sends the operation; when the service does not carry it out, the user goes back to
    // `before` (balances, tanks and selection) and the trees with it.
    void AskService(rx::Observable<bool> operation, const UserFB& before);

    std::map<std::string, std::shared_ptr<const TankController>> tankByName_;
    rx::DisposableGroup subs_;
};

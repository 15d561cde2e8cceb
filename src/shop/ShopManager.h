#pragma once
// The shop panel of the main menu: gold for silver at the configuration's exchange offers,
// gold for a watched rewarded advertisement, the donate offers opened in the system browser,
// and the interstitial advertisement shown when the player leaves the game.
//
// Balances belong to the accounts service. An exchange or an advertisement reward changes the
// current user at once, so the purse answers the press, and then asks the service through the
// scene's DatabaseGateway; the service's record is installed when it agrees, and the change is
// taken back when it refuses (or cannot be reached). A profile without a session (a guest) is
// the client's alone and asks no service. An exchange spends gold, so it asks first ("Обменять
// 2 золота на 1 000 серебра?") and is paid only on "Да".
//
// Advertisements come through the engine's Advertising, which hands every event of the
// platform to the main thread first, so all handlers here run on the main thread. A load is
// asked for at most once per LOAD_GUARD_MS of the engine's clock; a press of the advertisement
// button while none is loaded loads one and shows it as soon as it arrives. The button is
// interactable only in the touch build, while a rewarded advertisement is loaded; the desktop
// build, where no advertisement ever loads, does not show it at all.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "account/SilverExchange.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/DisposableGroup.h"

namespace engine {
class Button;
class Engine;
class Text;
}  // namespace engine
namespace ads {
struct AdEvent;
class Advertising;
}  // namespace ads
struct Config;
class DatabaseGateway;

class ShopManager : public engine::Component {
public:
    static constexpr int64_t LOAD_GUARD_MS = 2000;
    static constexpr int EXCHANGE_OFFERS = 4;  // offers the panel shows
    static constexpr int DONATE_OFFERS = 3;
    static constexpr const char* NOT_ENOUGH_GOLD = "Недостаточно золота для обмена";
    static constexpr const char* SOMETHING_WENT_WRONG = "Что-то пошло не так";
    static constexpr const char* REWARDED_OPENING_LOG = "HandleRewardedAdOpening event received";
    static constexpr const char* BANNER_LOADED_LOG = "Баннер загружен";
    // "Обменять 2 золота на 1 000 серебра?"
    static std::string ExchangeQuestion(int gold, int silver);

    // Whether a rewarded advertisement is ready; the engine's own, outlives the panel.
    static rx::BehaviorSubject<bool>& AdsLoadedSubject(engine::Engine& engine);

    // Panel parts (found at their places in the panel template when not set).
    engine::Handle<engine::Button> adsButton;
    engine::Handle<engine::Text> exchanged_0_silver, exchanged_1_silver, exchanged_2_silver,
        exchanged_3_silver;
    engine::Handle<engine::Text> exchanged_0_gold, exchanged_1_gold, exchanged_2_gold,
        exchanged_3_gold;
    engine::Handle<engine::Text> gold_ads;
    engine::Handle<engine::Text> gold_0, gold_1, gold_2;

    std::function<void(bool)> adsLoadedCallback;  // the result of the next rewarded advertisement
    std::function<void(bool)> bannerCallback;     // the end of the interstitial
    bool showOnLoad = false;
    int64_t lastLoadRequest = 0;  // engine clock, Unix milliseconds
    rx::DisposableGroup subs;

    // Buttons of the panel.
    void Silver0Clicked() { ExchangeGold(0); }
    void Silver1Clicked() { ExchangeGold(1); }
    void Silver2Clicked() { ExchangeGold(2); }
    void Silver3Clicked() { ExchangeGold(3); }
    void GoldAdsClicked();
    void OnDonateGoldClicked();
    void Gold0Clicked() { OpenDonate(0); }
    void Gold1Clicked() { OpenDonate(1); }
    void Gold2Clicked() { OpenDonate(2); }
    // The exit button: the interstitial, then the game quits whether it was shown or not.
    void ExitGame();

    void LoadAds(bool showOnLoad, std::function<void(bool)> callback);
    void ShowRewardedAd(std::function<void(bool)> callback);
    // `callback(true)` when the interstitial closes; `callback(false)` at once when none is
    // loaded or the build has no advertising (the desktop), or later when it cannot be shown.
    void ShowInterstitial(std::function<void(bool)> callback);
    // Asks whether to pay one offer of the configuration, and pays it on "Да"; an index
    // outside the offers does nothing, too little gold shows "Недостаточно золота для обмена".
    void ExchangeGold(int index);
    // Pays the offer at once (the answer "Да").
    void ExchangeConfirmed(int index);
    void OpenDonate(int index);
    void OnAdReward(bool success);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void FindParts();
    void FillTexts();
    void OnAdEvent(const ads::AdEvent& e);
    ads::Advertising& Ads();
    DatabaseGateway* Gateway();
    const Config* RemoteConfig();
    // The configuration's exchange offer at `index`, or none (logged) when there is no such offer.
    std::optional<SilverExchange> ExchangeOffer(int index);

    engine::Handle<DatabaseGateway> gateway_;
};

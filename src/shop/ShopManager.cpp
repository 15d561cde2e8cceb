/*
 * Sells silver and gold in the shop panel and drives its advertisements. Balance changes are
 * applied locally first and then sent through the gateway; a refusal reverses them. A rewarded
 * advertisement goes from LoadAds through OnAdEvent to the stored callback, with showOnLoad
 * deciding whether its arrival shows it or only enables the button. Callbacks that can outlive the
 * panel hold handles, weak pointers or the engine, not the panel itself.
 */
#include "shop/ShopManager.h"

#include <string>
#include <vector>

#include "account/AppState.h"
#include "account/Config.h"
#include "account/DatabaseGateway.h"
#include "account/User.h"
#include "platform/ads/Advertising.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SystemBrowser.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Operations.h"
#include "platform/engine/ui/Text.h"
#include "platform/rx/MainThread.h"
#include "ui/Dialogs.h"
#include "ui/MoneyText.h"

TANKS_COMPONENT(ShopManager) {
    fields.Add("adsButton", &ShopManager::adsButton);
    fields.Add("exchanged_0_silver", &ShopManager::exchanged_0_silver);
    fields.Add("exchanged_1_silver", &ShopManager::exchanged_1_silver);
    fields.Add("exchanged_2_silver", &ShopManager::exchanged_2_silver);
    fields.Add("exchanged_3_silver", &ShopManager::exchanged_3_silver);
    fields.Add("exchanged_0_gold", &ShopManager::exchanged_0_gold);
    fields.Add("exchanged_1_gold", &ShopManager::exchanged_1_gold);
    fields.Add("exchanged_2_gold", &ShopManager::exchanged_2_gold);
    fields.Add("exchanged_3_gold", &ShopManager::exchanged_3_gold);
    fields.Add("gold_ads", &ShopManager::gold_ads);
    fields.Add("gold_0", &ShopManager::gold_0);
    fields.Add("gold_1", &ShopManager::gold_1);
    fields.Add("gold_2", &ShopManager::gold_2);
    fields.Add("showOnLoad", &ShopManager::showOnLoad);
}

TANKS_OPERATIONS(ShopManager) {
    ops.Add("Silver0Clicked", &ShopManager::Silver0Clicked);
    ops.Add("Silver1Clicked", &ShopManager::Silver1Clicked);
    ops.Add("Silver2Clicked", &ShopManager::Silver2Clicked);
    ops.Add("Silver3Clicked", &ShopManager::Silver3Clicked);
    ops.Add("GoldAdsClicked", &ShopManager::GoldAdsClicked);
    ops.Add("OnDonateGoldClicked", &ShopManager::OnDonateGoldClicked);
    ops.Add("Gold0Clicked", &ShopManager::Gold0Clicked);
    ops.Add("Gold1Clicked", &ShopManager::Gold1Clicked);
    ops.Add("Gold2Clicked", &ShopManager::Gold2Clicked);
    ops.Add("ExitGame", &ShopManager::ExitGame);
}

namespace {

// Lives in the engine's context instead of the panel, so a reopened panel picks up the current
// state. It starts false, which keeps the button off until a load is reported.
struct ShopStreams {
    rx::BehaviorSubject<bool> adsLoaded{false};
};

void Call(std::function<void(bool)>& slot, bool value) {
    // Cleared before the call: a callback may start the next advertisement.
    if (auto f = std::move(slot)) {
        // A moved-from std::function has an unspecified value, so the slot is emptied explicitly.
        // Otherwise a second event might find something to call.
        slot = nullptr;
        f(value);
    }
}

void Show(engine::Handle<engine::Text>& text, const std::string& value) {
    if (text) text->text = value;
}

}  // namespace

rx::BehaviorSubject<bool>& ShopManager::AdsLoadedSubject(engine::Engine& engine) {
    return engine.Context<ShopStreams>().adsLoaded;
}

ads::Advertising& ShopManager::Ads() {
    return ads::Advertising::Of(engine());
}

// Borrowed from AppState and null while no configuration is held. Fetch it again in each method
// instead of carrying the pointer into a callback.
const Config* ShopManager::RemoteConfig() {
    return AppState::Of(engine()).RemoteConfig.get();
}

DatabaseGateway* ShopManager::Gateway() {
    // A profile without a session (a guest) is this client's alone: nobody to ask.
    if (AppState::Of(engine()).sessionToken.empty()) return nullptr;
    // The scene is searched only while the cached handle is empty. The session test above runs on
    // every call, so a cached gateway is not used once the token is gone.
    if (!gateway_) {
        if (DatabaseGateway* g = scene().FindObjectOfType<DatabaseGateway>()) gateway_ = g;
    }
    return gateway_.Get();
}

void ShopManager::FindParts() {
    // A handle that is already set wins over the template path. A path that isn't found leaves the
    // handle empty, and Show later skips it.
    auto text = [this](engine::Handle<engine::Text>& h, const std::string& path) {
        if (h) return;
        if (engine::GameObject* o = gameObject().Find(path)) h = o->GetComponent<engine::Text>();
    };
    // Pointers to the separate fields let one index choose both the path and its target, so the
    // order here must match the offer numbers. For i = 2 the paths are "Exchange/Offer2/Silver"
    // and "Exchange/Offer2/Button/Gold".
    engine::Handle<engine::Text>* silver[] = {&exchanged_0_silver, &exchanged_1_silver,
                                              &exchanged_2_silver, &exchanged_3_silver};
    engine::Handle<engine::Text>* gold[] = {&exchanged_0_gold, &exchanged_1_gold, &exchanged_2_gold,
                                            &exchanged_3_gold};
    for (int i = 0; i < EXCHANGE_OFFERS; ++i) {
        const std::string offer = "Exchange/Offer" + std::to_string(i);
        text(*silver[i], offer + "/Silver");
        text(*gold[i], offer + "/Button/Gold");
    }
    engine::Handle<engine::Text>* donate[] = {&gold_0, &gold_1, &gold_2};
    for (int i = 0; i < DONATE_OFFERS; ++i)
        text(*donate[i], "Donate/Offer" + std::to_string(i) + "/Gold");
    text(gold_ads, "Ads/Gold");
    if (!adsButton)
        if (engine::GameObject* o = gameObject().Find("Ads/Button"))
            adsButton = o->GetComponent<engine::Button>();
}

// The lookup comes first because the button switched off below may only be known after it.
void ShopManager::Awake() {
    FindParts();
    // Off until an advertisement is known to be ready; not shown where none can ever load.
    if (adsButton) {
        adsButton->interactable = false;
        if (engine().PlatformName() != "Android") adsButton->gameObject().SetActive(false);
    }
}

void ShopManager::Start() {
    subs.Clear();
    engine::Handle<ShopManager> self(this);
    // Subscribed before the LoadAds call that ends this method, so that an event raised by that
    // load finds its handler in place.
    subs.Add(Ads().Events().Subscribe([self](const ads::AdEvent& e) {
        if (ShopManager* shop = self.Get()) shop->OnAdEvent(e);
    }));
    // Combined with the loaded state below: on another platform even loaded = true gives false, so
    // the button cannot become interactable there.
    const bool android = engine().PlatformName() == "Android";
    subs.Add(AdsLoadedSubject(engine())
                 .AsObservable()
                 .Select([android](const bool& loaded) { return loaded && android; })
                 .ObserveOnMainThread(engine().mainThread())
                 .Subscribe([self](const bool& on) {
                     if (ShopManager* shop = self.Get())
                         if (shop->adsButton) shop->adsButton->interactable = on;
                 }));
    FillTexts();
    LoadAds(false, nullptr);
}

// Ends this panel's subscriptions only; the engine's adsLoaded stream stays for the next panel.
void ShopManager::OnDestroy() {
    subs.Dispose();
}

void ShopManager::FillTexts() {
    const Config* config = RemoteConfig();
    engine::Handle<engine::Text>* silver[] = {&exchanged_0_silver, &exchanged_1_silver,
                                              &exchanged_2_silver, &exchanged_3_silver};
    engine::Handle<engine::Text>* gold[] = {&exchanged_0_gold, &exchanged_1_gold, &exchanged_2_gold,
                                            &exchanged_3_gold};
    engine::Handle<engine::Text>* donate[] = {&gold_0, &gold_1, &gold_2};
    // With fewer offers than places the places left over stay empty.
    for (int i = 0; i < EXCHANGE_OFFERS; ++i) {
        // The size is cast so that the signed index compares cleanly. With two offers configured,
        // i = 0 and 1 are filled, while 2 and 3 get empty texts, which also wipes anything the
        // template held.
        const bool has = config && i < static_cast<int>(config->Price.silver_exchange.size());
        const auto* offer = has ? &config->Price.silver_exchange[i] : nullptr;
        Show(*silver[i], offer ? std::to_string(offer->silver) : "");
        // The price carries a minus sign as gold to be spent: an offer costing 2 shows "-2".
        Show(*gold[i], offer ? "-" + std::to_string(offer->gold) : "");
    }
    Show(gold_ads, config ? std::to_string(config->Price.gold_ads) : "");
    for (int i = 0; i < DONATE_OFFERS; ++i) {
        const bool has = config && i < static_cast<int>(config->Price.gold_donate.size());
        Show(*donate[i], has ? std::to_string(config->Price.gold_donate[i].gold) : "");
    }
}

// The callback and showOnLoad are stored before the time guard, so a press during a pending load
// still counts. Say a load was requested at 10000 ms and the button is pressed at 11500: since is
// 1500, no new request is made, but the pending advertisement will be shown on arrival. A null
// callback leaves the one already waiting in place.
void ShopManager::LoadAds(bool show, std::function<void(bool)> callback) {
    if (callback) adsLoadedCallback = std::move(callback);
    showOnLoad = show;
    const int64_t now = engine().UnixMillis();
    // lastLoadRequest starts at 0, so with a Unix clock the first call passes the guard. A gap of
    // exactly 2000 ms passes too.
    const int64_t since = now - lastLoadRequest;
    // Within the guard, or the clock went back: the load asked for before is still the one.
    if (since < LOAD_GUARD_MS) return;
    const Config* config = RemoteConfig();
    const std::string rewardedUnit = config ? config->Services.adsId : std::string();
    const std::string interstitialUnit = config ? config->Services.bannerId : std::string();
    ads::Advertising& ads = Ads();
    if (!ads.RewardedLoaded()) {
        // Reported before the request, so that a Loaded event raised during LoadRewarded is not
        // overwritten by this false.
        AdsLoadedSubject(engine()).OnNext(false);
        ads.LoadRewarded(rewardedUnit);
    }
    if (!ads.InterstitialLoaded()) ads.LoadInterstitial(interstitialUnit);
    lastLoadRequest = now;
}

void ShopManager::ShowRewardedAd(std::function<void(bool)> callback) {
    ads::Advertising& ads = Ads();
    // With nothing ready, the request is handed to LoadAds with show = true; the Loaded event then
    // comes back here through OnAdEvent and takes the path below.
    if (!ads.RewardedLoaded()) {
        LoadAds(true, std::move(callback));
        return;
    }
    if (callback) adsLoadedCallback = std::move(callback);
    // Showing uses the advertisement up, so the button goes off before it opens.
    AdsLoadedSubject(engine()).OnNext(false);
    ads.ShowRewarded();
}

void ShopManager::OnAdEvent(const ads::AdEvent& e) {
    using ads::AdEventType;
    // Interstitial events must leave before the switch: its cases settle adsLoadedCallback, which
    // belongs to the rewarded advertisement.
    if (e.format == ads::AdFormat::Interstitial) {
        if (e.type == AdEventType::Loaded)
            engine::Log::Debug(BANNER_LOADED_LOG);
        else if (e.type == AdEventType::FailedToLoad)
            Call(bannerCallback, false);
        // Closed and a failed show answer the callback handed to Advertising::ShowInterstitial.
        return;
    }
    switch (e.type) {
        case AdEventType::Loaded:
            if (showOnLoad) {
                // Shown at once, so it is no longer ready: the button stays off.
                showOnLoad = false;
                // Passes a copy, which ShowRewardedAd stores back in the same slot. The slot is
                // emptied only when Call delivers the result.
                ShowRewardedAd(adsLoadedCallback);
            } else {
                AdsLoadedSubject(engine()).OnNext(true);
            }
            break;
        // Both failures settle the waiting request. After a background load, such as the one from
        // Start, no callback may be waiting, and Call then does nothing.
        case AdEventType::FailedToLoad:
        case AdEventType::FailedToShow:
            Call(adsLoadedCallback, false);
            break;
        // Call empties the slot, so one stored callback pays at most one reward.
        case AdEventType::Rewarded:
            Call(adsLoadedCallback, true);
            break;
        case AdEventType::Opening:
            engine::Log::Debug(REWARDED_OPENING_LOG);
            break;
        case AdEventType::Closed:
        case AdEventType::LeftApplication:
            break;
    }
}

void ShopManager::GoldAdsClicked() {
    engine::Handle<ShopManager> self(this);
    ShowRewardedAd([self](bool success) {
        if (ShopManager* shop = self.Get()) shop->OnAdReward(success);
    });
}

void ShopManager::OnAdReward(bool success) {
    engine::Engine& e = engine();
    if (!success) {
        Dialogs::Of(e).ShowMessage(SOMETHING_WENT_WRONG);
        return;
    }
    const Config* config = RemoteConfig();
    const std::shared_ptr<User> user = AppState::Of(e).currentUser;
    if (config && user) {
        const int gold = config->Price.gold_ads;
        user->AddGold(gold);  // the purse answers now; the service's record follows
        // Null for a guest as well as for a scene without a gateway; the gold added above stays in
        // both cases.
        if (DatabaseGateway* gateway = Gateway()) {
            // Ties the reversal to the user object that was paid. If that object has been freed by
            // the time the answer comes, lock() gives null and no other user is charged.
            std::weak_ptr<User> weak = user;
            engine::Engine* target = &e;
            gateway->ClaimAdReward().Subscribe([weak, gold, target](const bool& paid) {
                if (paid) return;
                // Not paid (the day's rewards are used up, or no service): taken back.
                if (auto u = weak.lock()) u->AddGold(-gold);
                Dialogs::Of(*target).ShowMessage(SOMETHING_WENT_WRONG);
            });
        } else {
            engine::Log::Warning(
                "shop: no database gateway in the scene; the advertisement reward is not claimed");
        }
    }
    engine::Handle<ShopManager> self(this);
    // This method runs while the Rewarded event is being handled; posting hands the next load to
    // the main thread instead of starting it here.
    e.mainThread().Post([self] {
        if (ShopManager* shop = self.Get()) shop->LoadAds(false, nullptr);
    });
}

void ShopManager::ShowInterstitial(std::function<void(bool)> callback) {
    // Stored before the checks, so an immediate refusal and a later result both go through Call,
    // which answers once and clears the slot.
    bannerCallback = std::move(callback);
    ads::Advertising& ads = Ads();
    if (engine().PlatformName() != "Android" || !ads.InterstitialLoaded()) {
        Call(bannerCallback, false);
        return;
    }
    engine::Handle<ShopManager> self(this);
    ads.ShowInterstitial([self](bool shown) {
        // Reads the slot instead of capturing the callback: if a failure event has already
        // answered it, this finds it empty.
        if (ShopManager* shop = self.Get()) Call(shop->bannerCallback, shown);
    });
}

void ShopManager::ExitGame() {
    // The callback needs only the engine, so quitting doesn't depend on the panel still existing.
    // It ignores its argument: on the desktop ShowInterstitial answers false at once and the game
    // quits right away.
    engine::Engine* e = &engine();
    ShowInterstitial([e](bool) { e->Quit(); });
}

std::string ShopManager::ExchangeQuestion(int gold, int silver) {
    return "Обменять " + money_text::Gold(gold) + " на " + money_text::Silver(silver) + "?";
}

// Returns a copy, so the caller's offer stays valid if the configuration is replaced. With four
// offers, 0 to 3 are accepted; -1 and 4 are logged and give nullopt.
std::optional<SilverExchange> ShopManager::ExchangeOffer(int index) {
    const Config* config = RemoteConfig();
    const auto* offers = config ? &config->Price.silver_exchange : nullptr;
    if (!offers || index < 0 || index >= static_cast<int>(offers->size())) {
        engine::Log::Debug("shop: no exchange offer " + std::to_string(index));
        return std::nullopt;
    }
    return (*offers)[index];
}

void ShopManager::ExchangeGold(int index) {
    engine::Engine& e = engine();
    const std::optional<SilverExchange> found = ExchangeOffer(index);
    if (!found) return;
    const SilverExchange offer = *found;
    const std::shared_ptr<User> user = AppState::Of(e).currentUser;
    if (!user) return;
    // Having exactly the price is enough: 2 gold pays for an offer of 2.
    if (user->Gold() < offer.gold) {
        Dialogs::Of(e).ShowMessage(NOT_ENOUGH_GOLD);
        return;
    }
    engine::Handle<ShopManager> self(this);
    // Only the index is carried to the answer. ExchangeConfirmed looks up the offer and checks the
    // balance again, since either may change while the dialog is open.
    Dialogs::Of(e).Confirm(ExchangeQuestion(offer.gold, offer.silver), [self, index] {
        if (ShopManager* shop = self.Get()) shop->ExchangeConfirmed(index);
    });
}

void ShopManager::ExchangeConfirmed(int index) {
    engine::Engine& e = engine();
    const std::optional<SilverExchange> found = ExchangeOffer(index);
    if (!found) return;
    const SilverExchange offer = *found;
    engine::Log::Debug("shop: exchange offer " + std::to_string(index) + ": " +
                       std::to_string(offer.gold) + " gold for " + std::to_string(offer.silver) +
                       " silver");
    const std::shared_ptr<User> user = AppState::Of(e).currentUser;
    if (!user) return;
    if (user->Gold() < offer.gold) {
        Dialogs::Of(e).ShowMessage(NOT_ENOUGH_GOLD);
        return;
    }
    // Measured around the add because silver saturates. If an offer gives 1000 but only 400 fit,
    // silverAdded is 400, and a refusal takes back 400, not 1000, leaving the earlier silver
    // intact.
    const int silverBefore = user->Silver();
    user->AddGold(-offer.gold);
    user->AddSilver(offer.silver);
    const int silverAdded = user->Silver() - silverBefore;  // what the saturating add really gave
    DatabaseGateway* gateway = Gateway();
    // Without a gateway the local exchange stands and nothing is sent.
    if (!gateway) {
        engine::Log::Debug("shop: no session; the exchange is not sent");
        return;
    }
    // The answer needs no panel, only the user, and it does not keep that user alive.
    std::weak_ptr<User> weak = user;
    gateway->ExchangeGold(index).Subscribe([weak, offer, silverAdded](const bool& done) {
        if (done) return;  // the service's record is installed
        if (auto u = weak.lock()) {
            // Reverses by differences instead of restoring old balances, so changes made meanwhile
            // survive. With 10 gold and a price of 2, the purse drops to 8; if 5 more arrive
            // before the refusal, 13 becomes 15.
            u->AddSilver(-silverAdded);
            u->AddGold(offer.gold);
        }
    });
}

void ShopManager::OpenDonate(int index) {
    const Config* config = RemoteConfig();
    // The panel has a fixed number of places, but the configuration may list fewer offers: with
    // two, a press on the third place (index 2) is logged and opens nothing.
    if (!config || index < 0 || index >= static_cast<int>(config->Price.gold_donate.size())) {
        engine::Log::Debug("shop: no donate offer " + std::to_string(index));
        return;
    }
    // Only an http(s) address reaches the browser; anything else is refused with a log line.
    engine::SystemBrowser::Of(engine()).Open(config->Price.gold_donate[index].URL);
}

// Opens no offer, which is OpenDonate's work; it only asks for advertisements, subject to the time
// guard.
void ShopManager::OnDonateGoldClicked() {
    LoadAds(false, nullptr);
}

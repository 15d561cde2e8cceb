// The shop of the real "MainMenu" scene against the real accounts service on loopback: the
// exchange offers at exactly their price and one gold short, the advertisement load guard on
// the engine's clock, the rewarded advertisement (loaded on demand, paid once, taken back when
// the service refuses), the exit button's interstitial, and the donate addresses. The
// scripted advertising platform raises its events from its own thread; each frame waits for
// it to hand them over, and for the accounts client to be answered, so nothing here waits on
// the wall clock.

#include <memory>
#include <string>
#include <vector>

#include "account/Config.h"
#include "account/ConfigFB.h"
#include "account/StateLoader.h"
#include "account/UserFB.h"
#include "platform/ads/AdScreen.h"
#include "platform/ads/Advertising.h"
#include "platform/ads/ScriptedAdProvider.h"
#include "platform/engine/Clock.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SystemBrowser.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Text.h"
#include "shop/ShopManager.h"
#include "ui/ConfirmBox.h"
#include "tests/account/GameAccountTest.h"

namespace account_testing {
namespace {

constexpr float DT = 0.02f;

class ShopTest : public GameAccountTest {
protected:
    ShopTest() { engineOptions.clock = clock_; }

    // An account with exactly `gold` gold and no silver, logged in as the login scene does,
    // and the service's configuration installed.
    std::shared_ptr<User> LogIn(const std::string& name, int gold) {
        SignUpDirectly(name, "secret-pw");
        const int gift = StoredUser(name).value("_gold", 0);
        if (gold != gift) {
            const Answer g =
                admin_->Post("/v1/admin/users/" + name + "/grant",
                             Json{{"currency", "gold"}, {"amount", gold - gift}}, ADMIN_TOKEN);
            EXPECT_EQ(g.status, 200) << g.raw;
        }
        const Answer login = admin_->Login(name, "secret-pw");
        EXPECT_EQ(login.status, 200) << login.raw;
        state().sessionToken = login.body.value("token", std::string());
        StateLoader::LoadUser(state(), UserFB::FromJson(login.body["user"]));
        const Answer config = admin_->Get("/v1/config");
        auto record = ConfigFB::Parse(config.raw);
        EXPECT_TRUE(record) << config.raw;
        if (record) state().RemoteConfig = std::make_shared<Config>(*record);
        return state().currentUser;
    }

    // The menu with the shop opened by its button.
    ShopManager& OpenShop() {
        EXPECT_TRUE(engine().LoadSceneNow("MainMenu"));
        Frames(2);
        EXPECT_FALSE(At("Canvas/Shop").activeSelf());
        Click("Canvas/BottomBar/ShopButton");
        EXPECT_TRUE(At("Canvas/Shop").activeSelf()) << "the shop button opens the panel";
        Frames(1);
        return *At("Canvas/Shop").GetComponent<ShopManager>();
    }

    // Frames of DT with the wall clock of the engine in step; before each, whatever the
    // advertising platform's thread and the accounts client have in hand has arrived.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Settle();
            clock_->Advance(static_cast<int64_t>(DT * 1000));
            engine().RunFrame(DT);
        }
        Settle();
    }
    void Settle() {
        if (provider_) provider_->Flush();
        database::AccountsClient::DefaultInstance()->WaitIdle(5);
    }
    // Frames until `done` holds, at most `limit` of them.
    bool FramesUntil(const std::function<bool()>& done, int limit = 500) {
        for (int i = 0; i < limit && !done(); ++i) Frames(1);
        return done();
    }

    ads::ScriptedAdProvider& ScriptedAds(ads::ScriptedAdOptions options) {
        auto provider = std::make_shared<ads::ScriptedAdProvider>(engine(), options);
        provider_ = provider.get();
        ads::Advertising::Install(engine(), provider);
        return *provider;
    }

    engine::GameObject& At(const std::string& path) {
        engine::GameObject* o = engine().scene().Find(path);
        if (!o) ADD_FAILURE() << "no " << path;
        return *o;
    }
    std::string TextAt(const std::string& path) {
        return At(path).GetComponent<engine::Text>()->text;
    }
    engine::GameObject* AdScreen() { return engine().scene().Find("AdScreen"); }
    ConfirmBox* Question() { return Dialogs::Of(engine()).OpenConfirm(); }
    void PressEscape() {
        engine().input().SetKey(engine::Key::Escape, true);
        engine().input().SetKey(engine::Key::Escape, false);
        Frames(1);
    }

    // A mouse click at the centre of an element: press and release within one frame.
    void Click(const std::string& path) {
        engine::GameObject& o = At(path);
        engine::Canvas* canvas = engine::ui::CanvasOf(o);
        ASSERT_NE(canvas, nullptr) << path;
        const engine::UiRect r = engine::ui::RectOf(o);
        engine().input().SetPointer(canvas->CanvasToScreen({r.x + r.w / 2, r.y + r.h / 2}));
        engine().input().SetKey(engine::Key::MouseLeft, true);
        engine().input().SetKey(engine::Key::MouseLeft, false);
        Frames(1);
    }

    std::shared_ptr<engine::ManualClock> clock_ = std::make_shared<engine::ManualClock>();
    ads::ScriptedAdProvider* provider_ = nullptr;
};

class TouchShopTest : public ShopTest {
protected:
    TouchShopTest() { engineOptions.touch = true; }

    // Leaves the menu by the button "Выход" with the shop never opened (the menu asks for
    // the interstitial itself), or by Escape, which first closes the open shop and then asks:
    // after "Да" the interstitial shows, and the game quits when it closes.
    void LeaveThroughTheInterstitial(bool escape) {
        ads::ScriptedAdOptions scripted;
        scripted.loadSeconds = 0.5;
        scripted.showSeconds = 1;
        ScriptedAds(scripted);
        LogIn("leaver", 500);
        if (escape) {
            OpenShop();
        } else {
            ASSERT_TRUE(engine().LoadSceneNow("MainMenu"));
            Frames(2);
        }
        Frames(40);  // the advertisements have loaded
        if (escape) {
            PressEscape();
            EXPECT_FALSE(At("Canvas/Shop").activeSelf()) << "Escape closes the shop first";
            EXPECT_EQ(Question(), nullptr);
            PressEscape();
        } else {
            Click("Canvas/ExitButton");
        }
        ASSERT_NE(Question(), nullptr);
        EXPECT_EQ(Question()->Text(), "Выйти из игры?");
        EXPECT_EQ(AdScreen(), nullptr) << "nothing before the answer";
        Click("ConfirmDialog/Panel/YesButton");
        Frames(1);
        ASSERT_NE(AdScreen(), nullptr);
        EXPECT_EQ(TextAt("AdScreen/Panel/Countdown"), "Закроется через 1 с");
        EXPECT_FALSE(engine().quitRequested()) << "not while the interstitial is on screen";
        ASSERT_TRUE(FramesUntil([&] { return engine().quitRequested(); }, 100));
        EXPECT_EQ(AdScreen(), nullptr);
        EXPECT_EQ(state().currentUser->Gold(), 500) << "an interstitial pays nothing";
    }
};

TEST_F(ShopTest, ExchangeAsksFirstThenPaysAtExactlyThePriceAndRefusesOneGoldShort) {
    struct Case {
        const char* name;
        int gold;
        bool paid;
    };
    // Offer 2 of the configuration: 5000 silver for 10 gold.
    for (const Case c : {Case{"exact", 10, true}, Case{"short", 9, false}}) {
        SCOPED_TRACE(c.name);
        messages.clear();
        const std::shared_ptr<User> user = LogIn(c.name, c.gold);
        OpenShop();
        EXPECT_EQ(TextAt("Canvas/Shop/Exchange/Offer2/Silver"), "5000");
        EXPECT_EQ(TextAt("Canvas/Shop/Exchange/Offer2/Button/Gold"), "-10");
        Click("Canvas/Shop/Exchange/Offer2/Button");
        if (c.paid) {
            // Gold is spent only on the answer "Да"; "Нет" spends nothing.
            ASSERT_NE(Question(), nullptr);
            EXPECT_EQ(Question()->Text(), "Обменять 10 золота на 5\u00A0000 серебра?");
            Click("ConfirmDialog/Panel/NoButton");
            EXPECT_EQ(Question(), nullptr);
            Frames(2);
            EXPECT_EQ(user->Gold(), c.gold);
            EXPECT_EQ(StoredUser(c.name).value("_gold", -1), c.gold);
            Click("Canvas/Shop/Exchange/Offer2/Button");
            Click("ConfirmDialog/Panel/YesButton");
        } else {
            EXPECT_EQ(Question(), nullptr) << "nothing to ask: the gold is not there";
        }
        const int gold = c.paid ? 0 : c.gold, silver = c.paid ? 5000 : 0;
        EXPECT_EQ(user->Gold(), gold) << "the purse answers the press at once";
        EXPECT_EQ(user->Silver(), silver);
        Frames(2);  // the service's answer is installed
        EXPECT_EQ(user->Gold(), gold);
        EXPECT_EQ(user->Silver(), silver);
        EXPECT_EQ(StoredUser(c.name).value("_gold", -1), gold);
        EXPECT_EQ(StoredUser(c.name).value("_silver", -1), silver);
        EXPECT_EQ(messages, c.paid ? std::vector<std::string>{}
                                   : std::vector<std::string>{"Недостаточно золота для обмена"});
    }
}

// The purse showed gold the service does not hold (a change made elsewhere): the service
// refuses, and the screen shows the service's balances at once.
TEST_F(ShopTest, ARefusedExchangeShowsTheServicesBalances) {
    const std::shared_ptr<User> user = LogIn("stale", 0);
    user->AddGold(10);
    OpenShop();
    Click("Canvas/Shop/Exchange/Offer2/Button");
    Click("ConfirmDialog/Panel/YesButton");
    EXPECT_EQ(user->Silver(), 5000) << "the purse answers the press at once";
    // The refusal puts the purse back (10 gold), then the record read back from the service
    // (no gold): each answer lands on a frame of its own.
    FramesUntil([&] { return user->Gold() == 0 && user->Silver() == 0; }, 50);
    EXPECT_EQ(user->Gold(), 0);
    EXPECT_EQ(user->Silver(), 0);
    EXPECT_EQ(StoredUser("stale").value("_silver", -1), 0);
}

TEST_F(ShopTest, OffersOutsideTheConfigurationDoNothingAndOnlyWebAddressesOpen) {
    const std::shared_ptr<User> user = LogIn("picky", 500);
    std::vector<std::string> opened;
    engine::SystemBrowser::Of(engine()).SetOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    auto& donate = state().RemoteConfig->Price.gold_donate;
    ASSERT_EQ(donate.size(), 3u);
    donate[1].URL = "javascript:alert(1)";
    donate[2].URL = "file:///etc/passwd";
    ShopManager& shop = OpenShop();
    EXPECT_EQ(TextAt("Canvas/Shop/Donate/Offer1/Gold"), "550");

    for (int index : {-1, 4, 99}) shop.ExchangeGold(index);
    for (int index : {-1, 3}) shop.OpenDonate(index);
    Frames(2);
    EXPECT_EQ(user->Gold(), 500);
    EXPECT_EQ(user->Silver(), 0);
    EXPECT_EQ(StoredUser("picky").value("_gold", -1), 500);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(opened.empty());

    for (int i = 0; i < 3; ++i) Click("Canvas/Shop/Donate/Offer" + std::to_string(i) + "/Button");
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/tanks/donate?gold=100"});
}

// Counts the loads it is asked for and never answers.
class CountingAds : public ads::AdProvider {
public:
    void Attach(Sink) override {}
    void Load(ads::AdFormat format, const std::string&) override {
        ++loads[static_cast<int>(format)];
    }
    void Show(ads::AdFormat) override {}
    int loads[2] = {0, 0};
};

TEST_F(ShopTest, LoadRequestsWithinTwoSecondsOfTheLastAreDropped) {
    auto counting = std::make_shared<CountingAds>();
    ads::Advertising::Install(engine(), counting);
    LogIn("guard", 500);
    ShopManager& shop = OpenShop();  // the panel's start asks for both advertisements
    auto loads = [&] { return std::vector<int>{counting->loads[0], counting->loads[1]}; };
    ASSERT_EQ(loads(), (std::vector<int>{1, 1}));
    const int64_t first = shop.lastLoadRequest;
    struct Step {
        int64_t at;  // milliseconds after the first request
        std::vector<int> loads;
    };
    for (const Step& s : {Step{1500, {1, 1}}, Step{1999, {1, 1}}, Step{2000, {2, 2}},
                          Step{1000, {2, 2}},  // the clock went back
                          Step{3999, {2, 2}}, Step{4000, {3, 3}}}) {
        clock_->Set(first + s.at);
        shop.OnDonateGoldClicked();
        EXPECT_EQ(loads(), s.loads) << "at " << s.at << " ms";
    }
}

TEST_F(ShopTest, OnTheDesktopTheAdButtonIsNotShownAndTheExitQuitsAtOnce) {
    LogIn("desk", 500);
    ShopManager& shop = OpenShop();
    Frames(10);
    EXPECT_FALSE(At("Canvas/Shop/Ads/Button").GetComponent<engine::Button>()->interactable);
    EXPECT_FALSE(At("Canvas/Shop/Ads/Button").activeInHierarchy()) << "no advertisement ever loads here";
    EXPECT_TRUE(At("Canvas/Shop/AdsNote").activeInHierarchy()) << "the desktop says why";
    std::vector<bool> answers;
    shop.ShowInterstitial([&](bool shown) { answers.push_back(shown); });
    EXPECT_EQ(answers, std::vector<bool>{false}) << "at once, not a frame later";
    Frames(5);
    EXPECT_EQ(answers, std::vector<bool>{false});

    EXPECT_FALSE(engine().quitRequested());
    Click("Canvas/ExitButton");
    EXPECT_FALSE(engine().quitRequested()) << "the exit button asks first";
    ASSERT_NE(Question(), nullptr);
    EXPECT_EQ(Question()->Text(), "Выйти из игры?");
    engine::GameObject& yes = At("ConfirmDialog/Panel/YesButton");
    engine::Canvas* canvas = engine::ui::CanvasOf(yes);
    const engine::UiRect r = engine::ui::RectOf(yes);
    engine().input().SetPointer(canvas->CanvasToScreen({r.x + r.w / 2, r.y + r.h / 2}));
    engine().input().SetKey(engine::Key::MouseLeft, true);
    engine().input().SetKey(engine::Key::MouseLeft, false);
    engine().RunFrame(DT);
    EXPECT_TRUE(engine().quitRequested()) << "the frame of \"Да\" quits";
    EXPECT_TRUE(messages.empty());
}

TEST_F(TouchShopTest, AdPressedBeforeOneLoadedShowsOnArrivalAndIsPaidOnce) {
    auto options = accounts::testing::FastOptions(dir_.Path());
    options.adRewardsPerDay = 1;
    StartService(options);
    ads::ScriptedAdOptions scripted;
    scripted.loadSeconds = 1;
    scripted.showSeconds = 2;
    ads::ScriptedAdProvider& provider = ScriptedAds(scripted);
    ASSERT_NE(provider.eventThread(), std::this_thread::get_id());
    const std::shared_ptr<User> user = LogIn("viewer", 500);
    ShopManager& shop = OpenShop();
    auto* button = At("Canvas/Shop/Ads/Button").GetComponent<engine::Button>();
    EXPECT_EQ(TextAt("Canvas/Shop/Ads/Gold"), "10");
    EXPECT_FALSE(button->interactable) << "nothing loaded yet";
    EXPECT_FALSE(At("Canvas/Shop/AdsNote").activeInHierarchy());

    // Pressed while the first load is under way: it shows as soon as it has loaded.
    shop.GoldAdsClicked();
    ASSERT_TRUE(FramesUntil([&] { return AdScreen() != nullptr; }));
    EXPECT_FALSE(button->interactable) << "the advertisement on screen is used up";
    EXPECT_EQ(user->Gold(), 500);
    ASSERT_TRUE(FramesUntil([&] { return user->Gold() != 500; }));
    EXPECT_EQ(user->Gold(), 510);
    Frames(200);  // the next one loads meanwhile
    EXPECT_EQ(AdScreen(), nullptr);
    EXPECT_EQ(user->Gold(), 510) << "paid once";
    EXPECT_EQ(StoredUser("viewer").value("_gold", -1), 510);
    EXPECT_TRUE(messages.empty());

    // The next advertisement is ready and the button is on; the service pays one a day here.
    ASSERT_TRUE(button->interactable);
    Click("Canvas/Shop/Ads/Button");
    ASSERT_NE(AdScreen(), nullptr);
    ASSERT_TRUE(FramesUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(messages, std::vector<std::string>{"Что-то пошло не так"});
    EXPECT_EQ(user->Gold(), 510) << "the refused reward is taken back";
    EXPECT_EQ(StoredUser("viewer").value("_gold", -1), 510);
}

TEST_F(TouchShopTest, TheExitButtonAsksThenShowsTheInterstitialThoughTheShopNeverOpened) {
    LeaveThroughTheInterstitial(/*escape=*/false);
}

TEST_F(TouchShopTest, EscapeClosesTheShopThenAsksThenShowsTheInterstitial) {
    LeaveThroughTheInterstitial(/*escape=*/true);
}

TEST_F(TouchShopTest, AdThatFailsOrIsClosedEarlyPaysNothing) {
    struct Case {
        const char* name;
        bool loadFails;
        std::vector<std::string> messages;
    };
    for (const Case& c :
         {Case{"nofill", true, {"Что-то пошло не так"}}, Case{"quitter", false, {}}}) {
        SCOPED_TRACE(c.name);
        messages.clear();
        ads::ScriptedAdOptions scripted;
        scripted.loadSeconds = 0.5;
        scripted.loadFails = c.loadFails;
        ScriptedAds(scripted);
        const std::shared_ptr<User> user = LogIn(c.name, 500);
        ShopManager& shop = OpenShop();
        Frames(110);  // past the load guard
        shop.GoldAdsClicked();
        Frames(50);
        if (!c.loadFails) {
            ASSERT_NE(AdScreen(), nullptr);
            Click("AdScreen/Panel/CloseButton");
            Frames(10);
            EXPECT_EQ(AdScreen(), nullptr);
        }
        Frames(10);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(user->Gold(), 500);
        EXPECT_EQ(StoredUser(c.name).value("_gold", -1), 500);
    }
}

}  // namespace
}  // namespace account_testing

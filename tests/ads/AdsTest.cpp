// The advertising platform's event paths: the desktop provider that never loads, and the
// scripted provider whose events come from its own thread and whose advertisement screen is
// watched to the end, closed early, or lost with its scene. Game code sees every event on the
// main thread, in order, and never after its Advertising is gone.

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "platform/ads/AdScreen.h"
#include "platform/ads/Advertising.h"
#include "platform/ads/DesktopAdProvider.h"
#include "platform/ads/ScriptedAdProvider.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/Operations.h"
#include "platform/engine/ui/Text.h"

using ads::AdEventType;
using ads::AdFormat;

namespace {

constexpr float DT = 0.1f;

struct Seen {
    AdFormat format;
    AdEventType type;
    bool onMainThread;
};

class AdsTest : public ::testing::Test {
protected:
    engine::Engine engine;
    std::vector<Seen> seen;
    std::thread::id mainThread = std::this_thread::get_id();
    rx::Subscription subscription;

    void Follow(ads::Advertising& a) {
        subscription = a.Events().Subscribe([this](const ads::AdEvent& e) {
            seen.push_back({e.format, e.type, std::this_thread::get_id() == mainThread});
        });
    }
    // Frames, each after the provider's thread has handed over all that was raised before it:
    // an event raised between frames is seen in the next frame, one raised during a frame
    // (a load answered by a timer, a screen that closes itself) in that frame or the next.
    void Frames(int n, ads::ScriptedAdProvider* provider = nullptr) {
        for (int i = 0; i < n; ++i) {
            if (provider) provider->Flush();
            engine.RunFrame(DT);
        }
        if (provider) provider->Flush();
    }
    std::vector<AdEventType> Types(AdFormat format) const {
        std::vector<AdEventType> out;
        for (const Seen& s : seen)
            if (s.format == format) out.push_back(s.type);
        return out;
    }
    engine::GameObject* Screen() { return engine.scene().Find("AdScreen"); }
};

TEST_F(AdsTest, OnTheDesktopNothingLoadsAndTheExitCallbackHearsFalseAtOnce) {
    ads::Advertising& a = ads::Advertising::Of(engine);
    ASSERT_NE(dynamic_cast<ads::DesktopAdProvider*>(&a.provider()), nullptr)
        << "not the touch build";
    Follow(a);
    a.LoadRewarded("rewarded-unit");
    a.LoadInterstitial("banner-unit");
    EXPECT_TRUE(seen.empty()) << "events wait for the main thread's turn";
    Frames(1);
    EXPECT_EQ(Types(AdFormat::Rewarded), std::vector<AdEventType>{AdEventType::FailedToLoad});
    EXPECT_EQ(Types(AdFormat::Interstitial), std::vector<AdEventType>{AdEventType::FailedToLoad});
    EXPECT_FALSE(a.RewardedLoaded());
    EXPECT_FALSE(a.InterstitialLoaded());
    int calls = 0;
    bool shown = true;
    a.ShowInterstitial([&](bool s) {
        ++calls;
        shown = s;
    });
    EXPECT_EQ(calls, 1) << "at once, not a frame later";
    EXPECT_FALSE(shown);
    a.ShowRewarded();
    Frames(3);
    EXPECT_EQ(Types(AdFormat::Rewarded).back(), AdEventType::FailedToShow);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Screen(), nullptr);
}

TEST_F(AdsTest, ScriptedRewardedAdLoadsOffThreadAndPaysWhenWatchedToTheEnd) {
    ads::ScriptedAdOptions options;
    options.loadSeconds = 0.5;
    options.showSeconds = 3;
    auto provider = std::make_shared<ads::ScriptedAdProvider>(engine, options);
    ads::Advertising a(provider, engine.mainThread());
    Follow(a);
    EXPECT_NE(provider->eventThread(), mainThread)
        << "like a real platform, events come from elsewhere";

    a.ShowRewarded();  // nothing loaded yet
    a.LoadRewarded("unit");
    Frames(3, provider.get());
    EXPECT_EQ(Types(AdFormat::Rewarded), std::vector<AdEventType>{AdEventType::FailedToShow});
    EXPECT_FALSE(a.RewardedLoaded()) << "still loading after 0.3 s";
    Frames(4, provider.get());  // answered at 0.5 s, seen by 0.7 s
    ASSERT_TRUE(a.RewardedLoaded());
    EXPECT_EQ(Types(AdFormat::Rewarded).back(), AdEventType::Loaded);

    a.ShowRewarded();
    Frames(1, provider.get());
    ASSERT_NE(Screen(), nullptr) << "the advertisement screen is up";
    EXPECT_FALSE(a.RewardedLoaded()) << "a shown advertisement is used up";
    auto* countdown = Screen()->Find("Panel/Countdown")->GetComponent<engine::Text>();
    EXPECT_EQ(countdown->text, "Награда через 3 с");
    Frames(15, provider.get());
    EXPECT_EQ(countdown->text, "Награда через 2 с");
    Frames(20, provider.get());
    EXPECT_EQ(Screen(), nullptr) << "it closed itself";
    const std::vector<AdEventType> expected = {AdEventType::FailedToShow, AdEventType::Loaded,
                                               AdEventType::Opening, AdEventType::Rewarded,
                                               AdEventType::Closed};
    EXPECT_EQ(Types(AdFormat::Rewarded), expected);
    for (const Seen& s : seen) EXPECT_TRUE(s.onMainThread);
}

TEST_F(AdsTest, ScriptedAdClosedEarlyOrLostWithItsSceneGivesNoReward) {
    ads::ScriptedAdOptions options;
    options.loadSeconds = 0;
    auto provider = std::make_shared<ads::ScriptedAdProvider>(engine, options);
    ads::Advertising a(provider, engine.mainThread());
    Follow(a);
    auto watchAndThen = [&](auto stop) {
        seen.clear();
        a.LoadRewarded("unit");
        Frames(2, provider.get());
        ASSERT_TRUE(a.RewardedLoaded());
        a.ShowRewarded();
        Frames(2, provider.get());
        ASSERT_NE(Screen(), nullptr);
        stop();
        Frames(2, provider.get());
        EXPECT_EQ(Screen(), nullptr);
        const std::vector<AdEventType> expected = {AdEventType::Loaded, AdEventType::Opening,
                                                   AdEventType::Closed};
        EXPECT_EQ(Types(AdFormat::Rewarded), expected);
    };
    // The screen's own button.
    watchAndThen(
        [&] { ASSERT_TRUE(engine::Operations::Invoke(*Screen(), "AdScreen", "Close", nullptr)); });
    // A scene change under it.
    watchAndThen([&] { engine.scene().Destroy(Screen()); });
}

TEST_F(AdsTest, ScriptedInterstitialAnswersTheExitCallbackWhenItCloses) {
    ads::ScriptedAdOptions options;
    options.loadSeconds = 0.2;
    options.showSeconds = 1;
    options.offThread = false;  // the touch build's setting does not matter to the game
    auto provider = std::make_shared<ads::ScriptedAdProvider>(engine, options);
    ads::Advertising a(provider, engine.mainThread());
    Follow(a);
    a.LoadInterstitial("banner");
    Frames(3);
    ASSERT_TRUE(a.InterstitialLoaded());
    std::vector<bool> answers;
    a.ShowInterstitial([&](bool shown) { answers.push_back(shown); });
    Frames(5);
    EXPECT_TRUE(answers.empty()) << "still on screen";
    EXPECT_EQ(Screen()->Find("Panel/Countdown")->GetComponent<engine::Text>()->text,
              "Закроется через 1 с");
    Frames(8);
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(
        Types(AdFormat::Interstitial),
        (std::vector<AdEventType>{AdEventType::Loaded, AdEventType::Opening, AdEventType::Closed}));
    EXPECT_TRUE(Types(AdFormat::Rewarded).empty()) << "an interstitial pays nothing";
    a.ShowInterstitial([&](bool shown) { answers.push_back(shown); });
    EXPECT_EQ(answers, (std::vector<bool>{true, false})) << "used up: false at once";

    // A platform with nothing to offer.
    ads::ScriptedAdOptions failing;
    failing.loadFails = true;
    failing.loadSeconds = 0;
    auto empty = std::make_shared<ads::ScriptedAdProvider>(engine, failing);
    ads::Advertising b(empty, engine.mainThread());
    std::vector<AdEventType> bSeen;
    auto keep = b.Events().Subscribe([&](const ads::AdEvent& e) { bSeen.push_back(e.type); });
    b.LoadRewarded("unit");
    Frames(2, empty.get());
    EXPECT_EQ(bSeen, std::vector<AdEventType>{AdEventType::FailedToLoad});
    EXPECT_FALSE(b.RewardedLoaded());
}

TEST_F(AdsTest, EventsInFlightWhenTheAdvertisingGoesAreDropped) {
    ads::ScriptedAdOptions options;
    options.loadSeconds = 0;
    auto provider = std::make_shared<ads::ScriptedAdProvider>(engine, options);
    {
        auto a = std::make_unique<ads::Advertising>(provider, engine.mainThread());
        Follow(*a);
        a->ShowRewarded();  // answered from the provider's thread: "failed to show"
        provider->Flush();  // the answer waits in the main thread's queue
        EXPECT_EQ(engine.mainThread().PendingCount(), 1u);
    }
    Frames(2, provider.get());
    EXPECT_TRUE(seen.empty());
    // The provider may also go first: its screen and timers find it gone.
    {
        auto gone = std::make_shared<ads::ScriptedAdProvider>(engine, options);
        ads::Advertising a(gone, engine.mainThread());
        a.LoadRewarded("unit");
        Frames(2, gone.get());
        a.ShowRewarded();
        Frames(1, gone.get());
        ASSERT_NE(Screen(), nullptr);
    }
    Frames(80);
    EXPECT_EQ(Screen(), nullptr);
}

TEST(AdsTouchBuildTest, TheTouchBuildShowsTheScriptedPlatform) {
    engine::EngineOptions o;
    o.touch = true;
    engine::Engine e(o);
    EXPECT_NE(dynamic_cast<ads::ScriptedAdProvider*>(&ads::Advertising::Of(e).provider()), nullptr);
    EXPECT_EQ(&ads::Advertising::Of(e), &ads::Advertising::Of(e)) << "one per engine";
}

}  // namespace

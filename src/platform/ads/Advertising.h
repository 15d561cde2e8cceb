#pragma once
// Advertisements for game code, on the main thread. Wraps a provider, moves its events to the
// main thread of one engine (rx::MainThread) before anybody sees them, and keeps what the game
// has been told: whether a rewarded or an interstitial advertisement is loaded.
//
//   auto& ads = ads::Advertising::Of(engine);       // the provider of this build
//   ads.Events().Subscribe(...);                    // loaded, failed, rewarded, closed
//   ads.LoadRewarded(config.Services.adsId);
//   if (ads.RewardedLoaded()) ads.ShowRewarded();
//   ads.ShowInterstitial([](bool shown) { ... });    // the exit button; false at once if none
//
// Events that arrive after the Advertising or its engine are gone are dropped.

#include <functional>
#include <memory>
#include <string>

#include "platform/ads/AdProvider.h"
#include "platform/rx/MainThread.h"
#include "platform/rx/Observable.h"

namespace engine {
class Engine;
}

namespace ads {

class Advertising {
public:
    Advertising(std::shared_ptr<AdProvider> provider, rx::MainThread& mainThread);
    ~Advertising();
    Advertising(const Advertising&) = delete;
    Advertising& operator=(const Advertising&) = delete;

    // The advertising of an engine, made on first use with the build's provider: the scripted
    // one in the touch build (its own short advertisement screen), else the desktop one, where
    // no advertisement ever loads.
    static Advertising& Of(engine::Engine& engine);
    static std::shared_ptr<AdProvider> ProviderFor(engine::Engine& engine);
    // Replaces the engine's advertising with one over `provider` (a test's scripted platform
    // with its own timings); what was made before is dropped with its pending events.
    static Advertising& Install(engine::Engine& engine, std::shared_ptr<AdProvider> provider);

    void LoadRewarded(const std::string& unitId);
    void LoadInterstitial(const std::string& unitId);
    bool RewardedLoaded() const;
    bool InterstitialLoaded() const;
    void ShowRewarded();
    // Shows the loaded interstitial and calls `done(true)` when it closes, `done(false)` when it
    // cannot be shown; with none loaded calls `done(false)` at once.
    void ShowInterstitial(std::function<void(bool shown)> done);

    // Every event of the provider, on the main thread, in the order the provider raised them.
    rx::Observable<AdEvent> Events() const;

    AdProvider& provider() { return *provider_; }

private:
    struct State;
    std::shared_ptr<State> state_;
    std::shared_ptr<AdProvider> provider_;
};

}  // namespace ads

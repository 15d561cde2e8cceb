/*
 * Brings the events of an advertising provider to the main thread and keeps the state game code
 * asks about. Load and Show calls go straight to the provider, and its answers come back through
 * the sink given to Attach, which posts each one to the main thread's queue. There State::Deliver
 * updates the loaded flags, completes a waiting interstitial and then passes the event to the
 * subscribers of Events. Each engine holds its own instance, made on first use by Of or replaced
 * by Install.
 */
#include "platform/ads/Advertising.h"

#include "platform/ads/DesktopAdProvider.h"
#include "platform/ads/ScriptedAdProvider.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/rx/Subject.h"

namespace ads {

const char* ToString(AdFormat format) {
    return format == AdFormat::Rewarded ? "rewarded" : "interstitial";
}

const char* ToString(AdEventType type) {
    switch (type) {
        case AdEventType::Loaded:
            return "loaded";
        case AdEventType::FailedToLoad:
            return "failed to load";
        case AdEventType::Opening:
            return "opening";
        case AdEventType::FailedToShow:
            return "failed to show";
        case AdEventType::Rewarded:
            return "rewarded";
        case AdEventType::Closed:
            return "closed";
        case AdEventType::LeftApplication:
            return "left the application";
    }
    return "?";
}

// Main thread only: every member is touched by work the provider's events post there.
struct Advertising::State {
    rx::Subject<AdEvent> events;
    bool loaded[2] = {false, false};
    std::function<void(bool)> interstitialDone;

    void Deliver(const AdEvent& e) {
        // The format's enum value is the index, so the array needs one slot for each AdFormat.
        bool& isLoaded = loaded[static_cast<int>(e.format)];
        switch (e.type) {
            case AdEventType::Loaded:
                isLoaded = true;
                break;
            case AdEventType::FailedToLoad:
            case AdEventType::Opening:
            case AdEventType::FailedToShow:
            case AdEventType::Closed:
                // Opening already uses the advertisement up: from then on the format counts as not
                // loaded until another Loaded arrives. Rewarded and LeftApplication leave the flag
                // alone.
                isLoaded = false;
                break;
            default:
                break;
        }
        if (e.type == AdEventType::FailedToLoad || e.type == AdEventType::FailedToShow)
            engine::Log::Debug(std::string("advertisement (") + ToString(e.format) + ") " +
                               ToString(e.type) + (e.message.empty() ? "" : ": " + e.message));
        if (e.format == AdFormat::Interstitial && interstitialDone &&
            (e.type == AdEventType::Closed || e.type == AdEventType::FailedToShow)) {
            // Moved out and cleared before the call, so the callback can start another
            // ShowInterstitial without its new callback being wiped, and a later event does not
            // run the old one again.
            auto done = std::move(interstitialDone);
            interstitialDone = nullptr;
            // True only for Closed; a failed show reports false.
            done(e.type == AdEventType::Closed);
        }
        // Sent last, so a subscriber that asks RewardedLoaded or InterstitialLoaded already sees
        // the effect of this event.
        events.OnNext(e);
    }
};

Advertising::Advertising(std::shared_ptr<AdProvider> provider, rx::MainThread& mainThread)
    : state_(std::make_shared<State>()), provider_(std::move(provider)) {
    std::weak_ptr<State> state = state_;
    // The sink holds only weak pointers, because a provider may outlive this object or the queue.
    // The main thread object must be owned by a shared_ptr, or this pointer is empty and every
    // event is dropped.
    std::weak_ptr<rx::MainThread> target = mainThread.weak_from_this();
    provider_->Attach([state, target](const AdEvent& e) {
        // Any thread: only the queue of the main thread is touched here.
        if (auto context = target.lock())
            context->Post([state, e] {
                if (auto s = state.lock()) s->Deliver(e);
            });
    });
}

Advertising::~Advertising() = default;

namespace {
struct EngineAdvertising {
    std::unique_ptr<Advertising> ads;
};
}  // namespace

// An engine with touch gets the scripted provider, any other the desktop one. Only Of asks for
// this choice; Install takes the provider it is given.
std::shared_ptr<AdProvider> Advertising::ProviderFor(engine::Engine& engine) {
    if (engine.touch()) return std::make_shared<ScriptedAdProvider>(engine);
    return std::make_shared<DesktopAdProvider>();
}

Advertising& Advertising::Of(engine::Engine& engine) {
    auto& slot = engine.Context<EngineAdvertising>().ads;
    if (!slot) slot = std::make_unique<Advertising>(ProviderFor(engine), engine.mainThread());
    return *slot;
}

Advertising& Advertising::Install(engine::Engine& engine, std::shared_ptr<AdProvider> provider) {
    auto& slot = engine.Context<EngineAdvertising>().ads;
    // The new instance is built and attached before the old one is destroyed. References that Of
    // returned earlier are invalid after this, so fetch the instance again.
    slot = std::make_unique<Advertising>(std::move(provider), engine.mainThread());
    return *slot;
}

void Advertising::LoadRewarded(const std::string& unitId) {
    provider_->Load(AdFormat::Rewarded, unitId);
}
void Advertising::LoadInterstitial(const std::string& unitId) {
    provider_->Load(AdFormat::Interstitial, unitId);
}
bool Advertising::RewardedLoaded() const {
    return state_->loaded[static_cast<int>(AdFormat::Rewarded)];
}
bool Advertising::InterstitialLoaded() const {
    return state_->loaded[static_cast<int>(AdFormat::Interstitial)];
}
// The loaded flag is not checked here: with nothing loaded, the provider answers FailedToShow, and
// the outcome is seen only through Events.
void Advertising::ShowRewarded() {
    provider_->Show(AdFormat::Rewarded);
}

void Advertising::ShowInterstitial(std::function<void(bool shown)> done) {
    if (!InterstitialLoaded()) {
        // With nothing loaded, done runs inside this call and the provider is not asked. Otherwise
        // it runs later, from Deliver, so callers must cope with both.
        if (done) done(false);
        return;
    }
    // Stored before Show, so the callback is in place by the time the provider's events are
    // delivered.
    state_->interstitialDone = std::move(done);
    provider_->Show(AdFormat::Interstitial);
}

rx::Observable<AdEvent> Advertising::Events() const {
    return state_->events.AsObservable();
}

}  // namespace ads

#pragma once
// The advertising platform as the game sees it. A provider is one advertising SDK (or a stand-in):
// it loads and shows rewarded and interstitial advertisements and reports what happens as
// events, on whatever thread its SDK uses. Advertising (Advertising.h) hands those events to
// the main thread; game code talks only to Advertising.

#include <functional>
#include <string>

namespace ads {

enum class AdFormat { Rewarded, Interstitial };

enum class AdEventType {
    Loaded,
    FailedToLoad,
    Opening,  // the advertisement is on screen
    FailedToShow,
    Rewarded,  // the viewer watched a rewarded advertisement to its end
    Closed,    // the advertisement left the screen (after Rewarded, when there was one)
    LeftApplication,
};

struct AdEvent {
    AdFormat format = AdFormat::Rewarded;
    AdEventType type = AdEventType::Loaded;
    std::string unitId;
    std::string message;  // why a load or a show failed
};

const char* ToString(AdFormat format);
const char* ToString(AdEventType type);

class AdProvider {
public:
    // Receives every event of the provider. Safe to call from any thread, any number of times.
    using Sink = std::function<void(const AdEvent&)>;

    virtual ~AdProvider() = default;

    // Called once, before any Load or Show.
    virtual void Attach(Sink sink) = 0;
    // Starts loading one advertisement of the format for the unit; answers Loaded or
    // FailedToLoad later (never inside the call's own frame on the main thread).
    virtual void Load(AdFormat format, const std::string& unitId) = 0;
    // Shows the loaded advertisement of the format: Opening, then (rewarded, watched to the
    // end) Rewarded, then Closed; FailedToShow when none is loaded.
    virtual void Show(AdFormat format) = 0;
};

}  // namespace ads

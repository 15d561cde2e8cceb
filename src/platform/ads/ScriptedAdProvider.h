#pragma once
// An advertising platform of our own, for tests and the touch build: a load answers after a
// while (or fails, when told to), and showing puts a short advertisement screen of the game's
// own over the scene (AdScreen). A rewarded advertisement watched to the end raises Rewarded
// and then Closed; closed early, only Closed. Like a real SDK it raises its events from a
// thread of its own (unless told not to), so the main-thread hand-over is exercised everywhere
// it runs.

#include <memory>
#include <string>
#include <thread>

#include "platform/ads/AdProvider.h"

namespace engine {
class Engine;
}

namespace ads {

struct ScriptedAdOptions {
    double loadSeconds = 1;  // game time from Load to Loaded (or FailedToLoad)
    bool loadFails = false;
    double showSeconds = 5;  // how long the advertisement screen stays before it closes itself
    bool offThread = true;   // raise events from the provider's own thread
};

class ScriptedAdProvider : public AdProvider {
public:
    static constexpr const char* SCREEN_TEMPLATE = "UI/AdScreen";
    static constexpr const char* LOAD_FAILED = "no fill";
    static constexpr const char* NOT_LOADED = "not loaded";

    explicit ScriptedAdProvider(engine::Engine& engine, ScriptedAdOptions options = {});
    ~ScriptedAdProvider() override;
    ScriptedAdProvider(const ScriptedAdProvider&) = delete;
    ScriptedAdProvider& operator=(const ScriptedAdProvider&) = delete;

    void Attach(Sink sink) override;
    void Load(AdFormat format, const std::string& unitId) override;
    void Show(AdFormat format) override;

    // Returns once every event raised so far has reached the sink (tests: the frame after
    // sees them all).
    void Flush();
    // The thread the events come from (the provider's own, or the caller's when not offThread).
    std::thread::id eventThread() const;

    ScriptedAdOptions options;

private:
    struct Core;
    engine::Engine& engine_;
    std::shared_ptr<Core> core_;
};

}  // namespace ads

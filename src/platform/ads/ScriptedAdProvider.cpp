/*
 * Plays the part of an advertising platform: a load is answered by a timer on the engine's main
 * thread, and a showing by a screen object put into the scene. Both end in Core::Raise, which
 * either calls the sink directly or queues the event for the thread in Core::Run. The loaded flags
 * and unit ids belong to the main thread, while the queue, the sink and the busy and stopping
 * flags change under the mutex. Timers and screens hold the Core weakly, so one that fires after
 * the provider is gone does nothing.
 */
#include "platform/ads/ScriptedAdProvider.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/ads/AdScreen.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/rx/MainThread.h"

namespace ads {

// Shared by the provider, its timers, its screen and its thread, so that whichever outlives
// the provider finds a state that says it is gone.
struct ScriptedAdProvider::Core {
    bool offThread = true;

    // Main thread only.
    bool loaded[2] = {false, false};
    // Indexed by AdFormat cast to int, like loaded, so the format values must be 0 and 1.
    std::string unitId[2];

    // Shared with the event thread.
    std::mutex mutex;
    std::condition_variable wake, idle;
    std::deque<AdEvent> queue;
    bool busy = false, stopping = false;
    Sink sink;
    std::thread thread;
    std::thread::id eventThread;

    void Raise(const AdEvent& e) {
        if (!offThread) {
            Sink s;
            {
                // The sink is copied under the lock and called without it, so a sink that calls
                // Attach or Show again does not deadlock on the non-recursive mutex.
                std::lock_guard lock(mutex);
                s = sink;
            }
            if (s) s(e);
            return;
        }
        {
            std::lock_guard lock(mutex);
            if (stopping) return;  // the provider is gone; so is whoever listened
            queue.push_back(e);
        }
        wake.notify_one();
    }

    void Run() {
        std::unique_lock lock(mutex);
        for (;;) {
            // Stopping alone does not end the loop: events queued before the stop still reach the
            // sink.
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (queue.empty()) return;  // stopping, nothing left
            AdEvent e = std::move(queue.front());
            queue.pop_front();
            busy = true;
            Sink s = sink;
            lock.unlock();
            if (s) s(e);
            lock.lock();
            busy = false;
            if (queue.empty()) idle.notify_all();
        }
    }
};

ScriptedAdProvider::ScriptedAdProvider(engine::Engine& engine, ScriptedAdOptions opts)
    : options(opts), engine_(engine), core_(std::make_shared<Core>()) {
    core_->offThread = options.offThread;
    if (core_->offThread) {
        // A raw pointer is enough because the destructor joins the thread before it lets go of the
        // Core.
        core_->thread = std::thread([core = core_.get()] { core->Run(); });
        core_->eventThread = core_->thread.get_id();
    } else {
        core_->eventThread = std::this_thread::get_id();
    }
}

ScriptedAdProvider::~ScriptedAdProvider() {
    {
        std::lock_guard lock(core_->mutex);
        core_->stopping = true;
    }
    core_->wake.notify_one();
    if (core_->thread.joinable()) core_->thread.join();
    std::lock_guard lock(core_->mutex);
    core_->sink = nullptr;
}

void ScriptedAdProvider::Attach(Sink sink) {
    std::lock_guard lock(core_->mutex);
    core_->sink = std::move(sink);
}

void ScriptedAdProvider::Flush() {
    if (!core_->offThread) return;
    std::unique_lock lock(core_->mutex);
    // An empty queue is not enough, since the last event leaves it before the sink has run; busy
    // covers that gap. Called from the sink, this would wait for itself.
    core_->idle.wait(lock, [this] { return core_->queue.empty() && !core_->busy; });
}

std::thread::id ScriptedAdProvider::eventThread() const {
    return core_->eventThread;
}

void ScriptedAdProvider::Load(AdFormat format, const std::string& unitId) {
    std::weak_ptr<Core> weak = core_;
    // Read at the call, so changing the options affects later loads only.
    const bool fails = options.loadFails;
    // The answer comes on a later frame, as a real platform's does.
    engine_.mainThread().Timers().Schedule(
        std::max(0.0, options.loadSeconds), [weak, format, unitId, fails] {
            auto core = weak.lock();
            if (!core) return;
            const int i = static_cast<int>(format);
            if (fails) {
                core->loaded[i] = false;
                core->Raise({format, AdEventType::FailedToLoad, unitId, LOAD_FAILED});
                return;
            }
            // Set before Raise, since a directly called sink may call Show from inside the Loaded
            // event.
            core->loaded[i] = true;
            core->unitId[i] = unitId;
            core->Raise({format, AdEventType::Loaded, unitId, ""});
        });
}

void ScriptedAdProvider::Show(AdFormat format) {
    const int i = static_cast<int>(format);
    if (!core_->loaded[i]) {
        core_->Raise({format, AdEventType::FailedToShow, "", NOT_LOADED});
        return;
    }
    engine::GameObject* screenObject = engine_.scene().Instantiate(SCREEN_TEMPLATE, {0, 0, 0}, 0);
    AdScreen* screen = screenObject ? screenObject->GetComponent<AdScreen>() : nullptr;
    // On this path loaded stays set, so Show can be tried again without a new load.
    if (!screen) {
        if (screenObject) engine_.scene().Destroy(screenObject);
        core_->Raise(
            {format, AdEventType::FailedToShow, core_->unitId[i], "no advertisement screen"});
        return;
    }
    core_->loaded[i] = false;  // one showing per load
    // Copied because another Load may overwrite the stored id while this screen is still open.
    const std::string unitId = core_->unitId[i];
    screen->seconds = options.showSeconds;
    screen->rewarded = format == AdFormat::Rewarded;
    std::weak_ptr<Core> weak = core_;
    screen->finished = [weak, format, unitId](bool watched) {
        auto core = weak.lock();
        if (!core) return;
        if (watched && format == AdFormat::Rewarded)
            core->Raise({format, AdEventType::Rewarded, unitId, ""});
        core->Raise({format, AdEventType::Closed, unitId, ""});
    };
    core_->Raise({format, AdEventType::Opening, unitId, ""});
}

}  // namespace ads

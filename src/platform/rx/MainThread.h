#pragma once
// The main-thread context. Other threads (database answers, advertising events) hand work to the
// main thread with Post; the engine calls Pump once per frame on the main thread, which first
// runs the timers that fell due, then the work posted so far. Work posted while pumping waits for
// the next frame, so a handler that posts again cannot stall a frame.
//
// Each engine has a context of its own, the Default while it runs its frame or loads a scene,
// so timers started by its components tick once per its frames however many engines share the
// thread (a bot host, tests with two clients). Outside any engine the Default is the process's
// context, which every engine pumps as well.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/rx/ManualScheduler.h"

namespace rx {

// Always owned by a shared_ptr (the engine's, or the process's static one), so that work posted
// from another thread can tell whether the context still exists.
class MainThread : public std::enable_shared_from_this<MainThread> {
 public:
  MainThread() = default;
  MainThread(const MainThread&) = delete;
  MainThread& operator=(const MainThread&) = delete;

  // Queues an action for the next Pump. Safe from any thread.
  void Post(std::function<void()> action);

  // Main thread only: advances Timers() to now, then runs the actions queued before this point.
  // An action that throws is reported to the unhandled-error hook; the rest still run.
  void Pump(double now);

  // The timer scheduler pumped by this context (main thread only).
  ManualScheduler& Timers() { return timers_; }

  std::size_t PendingCount() const;

  // The context of the engine running on this thread now, else the process's.
  static MainThread& Default();
  // The process's context: what was started or posted outside any engine.
  static MainThread& Process();

  // Makes a context the Default of this thread while it lives (scopes nest).
  class Scope {
   public:
    explicit Scope(MainThread& context);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    MainThread* previous_;
  };

 private:
  ManualScheduler timers_;
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> queue_;
};

}  // namespace rx

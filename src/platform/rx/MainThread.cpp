/*
 * Moves queued actions between threads under a mutex, and finds the current context through a
 * per-thread pointer that scopes swap and restore.
 */
#include "platform/rx/MainThread.h"

#include <utility>

#include "platform/rx/Error.h"

namespace rx {

void MainThread::Post(std::function<void()> action) {
  if (!action) return;
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(action));
}

void MainThread::Pump(double now) {
  timers_.AdvanceTo(now);
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // Taken out under the lock but run after its release, since an action calling Post would
    // otherwise lock the mutex twice.
    batch.swap(queue_);
  }
  for (auto& action : batch) {
    try {
      action();
    } catch (...) {
      ReportUnhandledError(std::current_exception());
    }
  }
}

std::size_t MainThread::PendingCount() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

namespace {
// Starts null on every thread, so a Scope on one thread leaves another's Default unchanged.
thread_local MainThread* scoped = nullptr;
}  // namespace

MainThread& MainThread::Process() {
  // Owned by a shared_ptr because weak_from_this would otherwise be empty and ObserveOnMainThread
  // would drop every delivery.
  static const std::shared_ptr<MainThread> instance = std::make_shared<MainThread>();
  return *instance;
}

MainThread& MainThread::Default() { return scoped ? *scoped : Process(); }

MainThread::Scope::Scope(MainThread& context) : previous_(scoped) { scoped = &context; }

MainThread::Scope::~Scope() { scoped = previous_; }

}  // namespace rx

#pragma once
// A handle to a running subscription or any other resource that must be released once.
//
// Copies and moves refer to the same subscription: disposing one disposes it for all. Dropping
// a handle does NOT dispose it (keep it in a DisposableGroup or a ScopedSubscription for that).
// Disposing is idempotent and may be done from any thread; the release action runs at most once.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace rx {

class Subscription {
 public:
  // The shared state behind the handles; also implemented by SubscriptionSlot.
  class State {
   public:
    virtual ~State() = default;
    virtual void Dispose() = 0;
    virtual bool IsDisposed() const = 0;
  };

  // An empty handle: nothing to release; IsDisposed() is true.
  Subscription() = default;
  // A handle that runs onDispose the first time it is disposed.
  explicit Subscription(std::function<void()> onDispose);
  explicit Subscription(std::shared_ptr<State> state) : state_(std::move(state)) {}

  void Dispose();
  bool IsDisposed() const;
  bool IsEmpty() const { return state_ == nullptr; }

 private:
  std::shared_ptr<State> state_;
};

// A place for a subscription that becomes known later than the need to dispose it: a stream may
// end (and ask to be released) while its own Subscribe call is still running. Disposing the slot
// before Set means the subscription given to Set is disposed at once.
class SubscriptionSlot : public Subscription::State {
 public:
  void Set(Subscription inner);
  void Dispose() override;
  bool IsDisposed() const override { return disposed_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> disposed_{false};
  std::mutex mutex_;
  Subscription inner_;
};

// Owns a subscription and disposes it when destroyed or replaced.
class ScopedSubscription {
 public:
  ScopedSubscription() = default;
  ScopedSubscription(Subscription subscription) : subscription_(std::move(subscription)) {}
  ScopedSubscription(ScopedSubscription&& other) noexcept;
  ScopedSubscription& operator=(ScopedSubscription&& other) noexcept;
  ScopedSubscription(const ScopedSubscription&) = delete;
  ScopedSubscription& operator=(const ScopedSubscription&) = delete;
  ~ScopedSubscription() { subscription_.Dispose(); }

  // Disposes the held subscription and holds the new one.
  void Reset(Subscription subscription = {});
  // Gives the subscription up without disposing it.
  Subscription Release();
  void Dispose() { subscription_.Dispose(); }
  bool IsDisposed() const { return subscription_.IsDisposed(); }

 private:
  Subscription subscription_;
};

}  // namespace rx

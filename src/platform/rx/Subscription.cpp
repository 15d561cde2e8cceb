/*
 * Runs a release action at most once, however many handles or threads ask for it. A Subscription
 * forwards to its shared state, where an atomic flag picks the one caller that does the work. The
 * slot adds a mutex because its inner subscription can arrive while another thread disposes it.
 */
#include "platform/rx/Subscription.h"

#include <utility>

namespace rx {
namespace {

class ActionState : public Subscription::State {
 public:
  explicit ActionState(std::function<void()> action) : action_(std::move(action)) {}

  void Dispose() override {
    if (disposed_.exchange(true, std::memory_order_acq_rel)) return;
    // Only the winner of the exchange touches the action; releasing it also frees whatever it
    // captured.
    auto action = std::move(action_);
    action_ = nullptr;
    if (action) action();
  }
  bool IsDisposed() const override { return disposed_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> disposed_{false};
  std::function<void()> action_;
};

}  // namespace

Subscription::Subscription(std::function<void()> onDispose)
    : state_(std::make_shared<ActionState>(std::move(onDispose))) {}

void Subscription::Dispose() {
  if (state_) state_->Dispose();
}

bool Subscription::IsDisposed() const { return !state_ || state_->IsDisposed(); }

void SubscriptionSlot::Set(Subscription inner) {
  {
    std::lock_guard lock(mutex_);
    if (!disposed_.load(std::memory_order_acquire)) {
      inner_ = std::move(inner);
      return;
    }
  }
  // Reached when the slot was disposed first. Disposing outside the lock matters: the release
  // action may call back into this slot, and std::mutex is not recursive.
  inner.Dispose();
}

void SubscriptionSlot::Dispose() {
  Subscription inner;
  {
    std::lock_guard lock(mutex_);
    if (disposed_.exchange(true, std::memory_order_acq_rel)) return;
    inner = std::move(inner_);
    inner_ = Subscription{};
  }
  inner.Dispose();
}

// Release leaves other empty, so its destructor disposes nothing.
ScopedSubscription::ScopedSubscription(ScopedSubscription&& other) noexcept
    : subscription_(other.Release()) {}

ScopedSubscription& ScopedSubscription::operator=(ScopedSubscription&& other) noexcept {
  if (this != &other) Reset(other.Release());
  return *this;
}

void ScopedSubscription::Reset(Subscription subscription) {
  // The new subscription is in place before the old release action runs.
  Subscription old = std::exchange(subscription_, std::move(subscription));
  old.Dispose();
}

Subscription ScopedSubscription::Release() { return std::exchange(subscription_, Subscription{}); }

}  // namespace rx

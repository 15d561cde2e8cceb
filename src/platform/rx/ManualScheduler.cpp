#include "platform/rx/ManualScheduler.h"

#include <algorithm>

#include "platform/rx/Error.h"

namespace rx {

ManualScheduler::ManualScheduler(double startSeconds) : state_(std::make_shared<State>()) {
  state_->now = startSeconds;
}

double ManualScheduler::Now() const { return state_->now; }

Subscription ManualScheduler::Schedule(double delaySeconds, std::function<void()> action) {
  if (!(delaySeconds > 0)) delaySeconds = 0;  // also catches NaN
  const auto key = std::make_pair(state_->now + delaySeconds, state_->nextSequence++);
  state_->queue.emplace(key, std::move(action));
  // Cancelling must work after the scheduler is gone (a subscription outliving a test's
  // scheduler), so the handle only holds a weak reference.
  std::weak_ptr<State> weak = state_;
  return Subscription([weak, key] {
    if (auto state = weak.lock()) state->queue.erase(key);
  });
}

void ManualScheduler::AdvanceTo(double now) {
  // Keep the state alive even if an action destroys this scheduler's owner.
  auto state = state_;
  while (!state->queue.empty()) {
    auto first = state->queue.begin();
    if (first->first.first > now) break;
    state->now = std::max(state->now, first->first.first);
    auto action = std::move(first->second);
    state->queue.erase(first);
    try {
      action();
    } catch (...) {
      ReportUnhandledError(std::current_exception());
    }
  }
  state->now = std::max(state->now, now);
}

void ManualScheduler::AdvanceBy(double dt) { AdvanceTo(state_->now + dt); }

std::size_t ManualScheduler::PendingCount() const { return state_->queue.size(); }

}  // namespace rx

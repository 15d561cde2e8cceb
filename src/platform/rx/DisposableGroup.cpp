#include "platform/rx/DisposableGroup.h"

#include <utility>

namespace rx {

DisposableGroup::DisposableGroup(DisposableGroup&& other) noexcept
    : items_(std::exchange(other.items_, {})), disposed_(other.disposed_) {}

DisposableGroup& DisposableGroup::operator=(DisposableGroup&& other) noexcept {
  if (this != &other) {
    Dispose();
    items_ = std::exchange(other.items_, {});
    disposed_ = other.disposed_;
  }
  return *this;
}

void DisposableGroup::Add(Subscription subscription) {
  if (disposed_) {
    subscription.Dispose();
    return;
  }
  items_.push_back(std::move(subscription));
}

void DisposableGroup::Dispose() {
  disposed_ = true;
  Clear();
}

void DisposableGroup::Clear() {
  // A disposal may add to or clear this group again (a handler tearing down its owner), so the
  // list is taken out before anything runs.
  std::vector<Subscription> items = std::exchange(items_, {});
  for (auto& item : items) item.Dispose();
}

}  // namespace rx

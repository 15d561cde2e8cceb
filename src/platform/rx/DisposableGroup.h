#pragma once
// The set of a component's live subscriptions, disposed together when the component goes away.
// Main thread only.

#include <cstddef>
#include <vector>

#include "platform/rx/Subscription.h"

namespace rx {

class DisposableGroup {
 public:
  DisposableGroup() = default;
  DisposableGroup(DisposableGroup&& other) noexcept;
  DisposableGroup& operator=(DisposableGroup&& other) noexcept;
  DisposableGroup(const DisposableGroup&) = delete;
  DisposableGroup& operator=(const DisposableGroup&) = delete;
  ~DisposableGroup() { Dispose(); }

  // Keeps the subscription; once the group is disposed, disposes it at once instead.
  void Add(Subscription subscription);
  // Disposes everything held; the group stays disposed.
  void Dispose();
  // Disposes everything held; the group stays usable.
  void Clear();

  bool IsDisposed() const { return disposed_; }
  std::size_t Size() const { return items_.size(); }

 private:
  std::vector<Subscription> items_;
  bool disposed_ = false;
};

using CompositeDisposable = DisposableGroup;

}  // namespace rx

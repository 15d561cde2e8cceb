#pragma once
// A scheduler whose clock moves only when told to: the engine advances it once per frame with
// the frame time, and tests advance it by hand. Main thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "platform/rx/Scheduler.h"

namespace rx {

class ManualScheduler : public Scheduler {
 public:
  explicit ManualScheduler(double startSeconds = 0);

  double Now() const override;
  Subscription Schedule(double delaySeconds, std::function<void()> action) override;

  // Moves the clock to now, running every action due by then in time order (ties in the order
  // they were scheduled). While an action runs, Now() is its due time, and actions it schedules
  // that fall due by `now` run in the same call. The clock never moves backwards.
  void AdvanceTo(double now);
  void AdvanceBy(double dt);

  std::size_t PendingCount() const;

 private:
  struct State {
    double now = 0;
    std::uint64_t nextSequence = 0;
    std::map<std::pair<double, std::uint64_t>, std::function<void()>> queue;
  };
  std::shared_ptr<State> state_;
};

}  // namespace rx

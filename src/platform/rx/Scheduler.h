#pragma once
// A source of time and delayed actions for the time-based operators (Interval, Timer, Sample).

#include <functional>

#include "platform/rx/Subscription.h"

namespace rx {

class Scheduler {
 public:
  virtual ~Scheduler() = default;
  // Current time in seconds.
  virtual double Now() const = 0;
  // Runs the action once, delaySeconds from now (a negative or zero delay means "as soon as
  // possible"). Disposing the result before it runs cancels it.
  virtual Subscription Schedule(double delaySeconds, std::function<void()> action) = 0;
};

// Runs tick at start + period, start + 2 period, ... (start = scheduler.Now() at the call) for as
// long as tick returns true and the result is not disposed. The grid is fixed, so late runs do
// not shift later ticks. period must be positive.
Subscription SchedulePeriodic(Scheduler& scheduler, double periodSeconds, std::function<bool()> tick);

}  // namespace rx

/*
 * Builds cold timer streams: nothing is scheduled until a subscriber arrives, and the captured
 * scheduler pointer must stay valid until then.
 */
#include "platform/rx/Sources.h"

#include <memory>

namespace rx {

Observable<std::int64_t> Interval(double periodSeconds, Scheduler& scheduler) {
  Scheduler* timers = &scheduler;
  return Observable<std::int64_t>::Create([periodSeconds, timers](Observer<std::int64_t> o) -> Subscription {
    // The negated comparison also refuses NaN, which periodSeconds <= 0 would let through.
    if (!(periodSeconds > 0)) {
      o.OnError(MakeError("Interval period must be positive"));
      return {};
    }
    // Made per subscription, so each subscriber counts from 0.
    auto next = std::make_shared<std::int64_t>(0);
    return SchedulePeriodic(*timers, periodSeconds, [o, next] {
      o.OnNext((*next)++);
      return true;
    });
  });
}

Observable<std::int64_t> Timer(double delaySeconds, Scheduler& scheduler) {
  Scheduler* timers = &scheduler;
  return Observable<std::int64_t>::Create([delaySeconds, timers](Observer<std::int64_t> o) {
    return timers->Schedule(delaySeconds, [o] {
      o.OnNext(0);
      o.OnCompleted();
    });
  });
}

}  // namespace rx

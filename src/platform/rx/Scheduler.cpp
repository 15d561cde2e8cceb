#include "platform/rx/Scheduler.h"

#include <cstdint>
#include <memory>

namespace rx {
namespace {

struct PeriodicState {
  Scheduler* scheduler = nullptr;
  double start = 0;
  double period = 0;
  std::int64_t ticks = 0;
  bool stopped = false;
  std::function<bool()> tick;
  Subscription pending;
};

void ScheduleNext(const std::shared_ptr<PeriodicState>& state) {
  ++state->ticks;
  const double due = state->start + static_cast<double>(state->ticks) * state->period;
  // The queued action owns the state, so a running periodic timer stays alive without its
  // handle, as a subscription does. The state only holds a cancel handle back, never the action.
  state->pending = state->scheduler->Schedule(due - state->scheduler->Now(), [state] {
    if (state->stopped) return;
    if (!state->tick()) {
      state->stopped = true;
      state->tick = nullptr;
      return;
    }
    if (!state->stopped) ScheduleNext(state);
  });
}

}  // namespace

Subscription SchedulePeriodic(Scheduler& scheduler, double periodSeconds, std::function<bool()> tick) {
  auto state = std::make_shared<PeriodicState>();
  state->scheduler = &scheduler;
  state->start = scheduler.Now();
  state->period = periodSeconds;
  state->tick = std::move(tick);
  ScheduleNext(state);
  return Subscription([state] {
    state->stopped = true;
    state->pending.Dispose();
    state->tick = nullptr;
  });
}

}  // namespace rx

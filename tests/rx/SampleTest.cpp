// Sample: the save-throttling operator. Periods are a fixed grid from subscription time.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/rx/Rx.h"

namespace {

// Drives the Sample operator with a hand-moved scheduler and a Subject, so period ends fall at
// exact virtual seconds and nothing waits on real time. Each value received is recorded with the
// scheduler's time and compared with the expected list. A table covers ordinary emission, and
// separate tests cover completion, errors, disposal and a zero period, mostly also checking that
// no timer stays pending.
struct Emission {
  double time;
  int value;
  // Exact comparison of doubles works here because the expected times are whole or half seconds,
  // which binary floating point holds exactly.
  bool operator==(const Emission& other) const { return time == other.time && value == other.value; }
};

std::ostream& operator<<(std::ostream& out, const Emission& e) { return out << "(" << e.time << "s: " << e.value << ")"; }

struct SampleCase {
  const char* name;
  double subscribeAt;
  std::vector<std::pair<double, int>> pushes;  // time, value
  double runUntil;
  std::vector<Emission> expected;
};

// Value i is pushed at i - 0.5, so no push coincides with a period end: 6 arrives at 5.5, the last
// before the end at 6.
std::vector<std::pair<double, int>> OnePerSecond(int count) {
  std::vector<std::pair<double, int>> pushes;
  for (int i = 1; i <= count; ++i) pushes.emplace_back(i - 0.5, i);
  return pushes;
}

std::vector<Emission> EverySixSeconds(int count) {
  std::vector<Emission> out;
  for (int k = 1; k <= count; ++k) out.push_back({6.0 * k, 6 * k});
  return out;
}

TEST(Sample, EmitsLatestValueAtEndOfEachNonEmptyPeriod) {
  const std::vector<SampleCase> cases = {
      {"two changes 1 s apart give one emission at the period end", 0, {{0.5, 1}, {1.5, 2}}, 20, {{6, 2}}},
      {"empty periods emit nothing", 0, {{1, 1}, {13, 2}}, 40, {{6, 1}, {18, 2}}},
      {"no values, no emissions", 0, {}, 30, {}},
      {"grid starts at subscription time", 2.5, {{3, 7}, {9, 8}}, 30, {{8.5, 7}, {14.5, 8}}},
      {"a change every second for a minute gives one emission every 6 s", 0, OnePerSecond(60), 61,
       EverySixSeconds(10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rx::ManualScheduler timers;
    // The clock must move before Subscribe, since that moment anchors the grid: 2.5 gives ends at
    // 8.5 and 14.5.
    timers.AdvanceTo(c.subscribeAt);
    rx::Subject<int> changes;
    std::vector<Emission> got;
    rx::ScopedSubscription sub =
        changes.AsObservable().Sample(6, timers).Subscribe([&](int v) { got.push_back({timers.Now(), v}); });
    for (const auto& [time, value] : c.pushes) {
      // Moving the clock first lets period ends before this push fire with the older value: 7 goes
      // out at 8.5, before 8 is pushed at 9.
      timers.AdvanceTo(time);
      changes.OnNext(value);
    }
    timers.AdvanceTo(c.runUntil);
    EXPECT_EQ(got, c.expected);
  }
}

TEST(Sample, CompletionWaitsForPeriodEndAndErrorsPassAtOnce) {
  rx::ManualScheduler timers;
  rx::Subject<int> source;
  std::vector<Emission> got;
  // A time the clock never shows, so a missing completion cannot pass for one.
  double completedAt = -1;
  auto sub = source.AsObservable().Sample(6, timers).Subscribe([&](int v) { got.push_back({timers.Now(), v}); }, {},
                                                                 [&] { completedAt = timers.Now(); });
  timers.AdvanceTo(2);
  source.OnNext(1);
  source.OnCompleted();
  timers.AdvanceTo(20);
  EXPECT_EQ(got, (std::vector<Emission>{{6, 1}}));
  EXPECT_EQ(completedAt, 6);
  EXPECT_TRUE(sub.IsDisposed());
  EXPECT_EQ(timers.PendingCount(), 0u);

  rx::Subject<int> failing;
  std::string error;
  got.clear();
  failing.AsObservable().Sample(6, timers).Subscribe([&](int v) { got.push_back({timers.Now(), v}); },
                                                      [&](rx::Error e) { error = rx::ErrorMessage(e); });
  failing.OnNext(5);
  failing.OnError(rx::MakeError("write failed"));
  EXPECT_EQ(error, "write failed");
  // The clock stood at 20 when this subscription began, so moving to 50 passes the period end at
  // 26 where 5 would have appeared.
  timers.AdvanceBy(30);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(timers.PendingCount(), 0u);
}

TEST(Sample, DisposingDropsThePendingValueAndStopsTheTimer) {
  rx::ManualScheduler timers;
  rx::Subject<int> source;
  int emissions = 0;
  auto sub = source.AsObservable().Sample(6, timers).Subscribe([&](int) { ++emissions; });
  timers.AdvanceTo(5);
  source.OnNext(1);  // less than 6 s before disposal: never emitted
  sub.Dispose();
  timers.AdvanceTo(60);
  EXPECT_EQ(emissions, 0);
  EXPECT_EQ(timers.PendingCount(), 0u);
  EXPECT_FALSE(source.HasObservers());
}

TEST(Sample, RejectsNonPositivePeriod) {
  rx::ManualScheduler timers;
  rx::Subject<int> source;
  std::string error;
  // The clock is never advanced, so the error has to arrive during Subscribe itself.
  source.AsObservable().Sample(0, timers).Subscribe([](int) {}, [&](rx::Error e) { error = rx::ErrorMessage(e); });
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(timers.PendingCount(), 0u);
}

}  // namespace

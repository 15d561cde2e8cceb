// Value operators, combining operators, cold streams and error routing.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rx/Rx.h"

namespace {

// Captures what reaches the unhandled-error hook during a test.
class RxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rx::SetUnhandledErrorHandler([this](const rx::Error& e) { unhandled.push_back(rx::ErrorMessage(e)); });
  }
  void TearDown() override { rx::SetUnhandledErrorHandler({}); }
  std::vector<std::string> unhandled;
};

TEST_F(RxTest, CombineLatestWaitsForBothThenEmitsOnEveryValue) {
  rx::Subject<int> a;
  rx::Subject<std::string> b;
  std::vector<std::string> got;
  bool completed = false;
  auto sub = rx::CombineLatest(a.AsObservable(), b.AsObservable(),
                               [](int x, const std::string& y) { return std::to_string(x) + y; })
                 .Subscribe([&](const std::string& v) { got.push_back(v); }, {}, [&] { completed = true; });
  a.OnNext(1);
  a.OnNext(2);  // only the latest a counts once b arrives
  EXPECT_TRUE(got.empty());
  b.OnNext("x");
  a.OnNext(3);
  b.OnNext("y");
  a.OnCompleted();  // b's later values still combine with a's last one
  b.OnNext("z");
  EXPECT_FALSE(completed);
  b.OnCompleted();
  EXPECT_EQ(got, (std::vector<std::string>{"2x", "3x", "3y", "3z"}));
  EXPECT_TRUE(completed);
}

TEST_F(RxTest, CombineLatestEndsWhenOneSideCanNeverDeliverAndMapsThrowsToErrors) {
  rx::Subject<int> a, b;
  bool completed = false;
  rx::CombineLatest(a.AsObservable(), b.AsObservable(), [](int x, int y) { return x + y; })
      .Subscribe([](int) {}, {}, [&] { completed = true; });
  b.OnNext(1);
  a.OnCompleted();  // a never delivered: no combination is possible any more
  EXPECT_TRUE(completed);
  EXPECT_FALSE(b.HasObservers());

  rx::Subject<int> c, d;
  std::string error;
  rx::CombineLatest(c.AsObservable(), d.AsObservable(),
                    [](int, int) -> int { throw std::runtime_error("bad combine"); })
      .Subscribe([](int) {}, [&](rx::Error e) { error = rx::ErrorMessage(e); });
  c.OnNext(1);
  d.OnNext(2);
  EXPECT_EQ(error, "bad combine");
  EXPECT_FALSE(c.HasObservers());
  EXPECT_FALSE(d.HasObservers());
}

TEST_F(RxTest, ValueOperators) {
  rx::Subject<int> s;
  std::vector<int> distinct, mapped, firstTwo, afterTwo, started;
  rx::DisposableGroup subs;
  subs.Add(s.AsObservable().DistinctUntilChanged().Subscribe([&](int v) { distinct.push_back(v); }));
  subs.Add(s.AsObservable().Where([](int v) { return v != 2; }).Select([](int v) { return v * 10; }).Subscribe([&](int v) {
    mapped.push_back(v);
  }));
  subs.Add(s.AsObservable().Take(2).Subscribe([&](int v) { firstTwo.push_back(v); }));
  subs.Add(s.AsObservable().Skip(2).Subscribe([&](int v) { afterTwo.push_back(v); }));
  subs.Add(s.AsObservable().StartWith(0).Subscribe([&](int v) { started.push_back(v); }));
  for (int v : {1, 1, 2, 2, 1}) s.OnNext(v);
  EXPECT_EQ(distinct, (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(mapped, (std::vector<int>{10, 10, 10}));
  EXPECT_EQ(firstTwo, (std::vector<int>{1, 1}));
  EXPECT_EQ(afterTwo, (std::vector<int>{2, 2, 1}));
  EXPECT_EQ(started, (std::vector<int>{0, 1, 1, 2, 2, 1}));
}

TEST_F(RxTest, FirstOnColdStreamRunsProducerPerSubscriptionAndReleasesIt) {
  int requests = 0, released = 0;
  auto query = rx::Observable<int>::Create([&](rx::Observer<int> o) {
    ++requests;
    o.OnNext(100 + requests);
    o.OnNext(999);  // the producer never completes, like a database answer stream
    return rx::Subscription([&] { ++released; });
  });
  std::vector<int> got;
  int completions = 0;
  auto first = query.First();
  auto s1 = first.Subscribe([&](int v) { got.push_back(v); }, {}, [&] { ++completions; });
  auto s2 = first.Subscribe([&](int v) { got.push_back(v); }, {}, [&] { ++completions; });
  EXPECT_EQ(requests, 2);
  EXPECT_EQ(got, (std::vector<int>{101, 102}));
  EXPECT_EQ(completions, 2);
  EXPECT_EQ(released, 2);
  EXPECT_TRUE(s1.IsDisposed());
  EXPECT_TRUE(s2.IsDisposed());

  std::string error;
  rx::Empty<int>().First().Subscribe([](int) {}, [&](rx::Error e) { error = rx::ErrorMessage(e); });
  EXPECT_EQ(error, "sequence contains no elements");
}

TEST_F(RxTest, MergeInterleavesAndCompletesAfterAllSources) {
  rx::Subject<int> a, b;
  std::vector<int> got;
  bool completed = false;
  rx::Merge(a.AsObservable(), b.AsObservable(), rx::Just(7))
      .Subscribe([&](int v) { got.push_back(v); }, {}, [&] { completed = true; });
  a.OnNext(1);
  b.OnNext(2);
  a.OnCompleted();
  b.OnNext(3);
  EXPECT_FALSE(completed);
  b.OnCompleted();
  EXPECT_EQ(got, (std::vector<int>{7, 1, 2, 3}));
  EXPECT_TRUE(completed);
}

TEST_F(RxTest, ErrorsEndStreamsAndUnhandledOnesGoToTheHook) {
  // Handled: no report; the stream is over.
  rx::Subject<int> s;
  std::string handled;
  std::vector<int> got;
  auto sub = s.AsObservable().Subscribe([&](int v) { got.push_back(v); }, [&](rx::Error e) { handled = rx::ErrorMessage(e); });
  s.OnError(rx::MakeError("no connection"));
  s.OnNext(1);
  EXPECT_EQ(handled, "no connection");
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(sub.IsDisposed());
  // A late subscriber to an ended subject gets its error too.
  std::string late;
  s.AsObservable().Subscribe([](int) {}, [&](rx::Error e) { late = rx::ErrorMessage(e); });
  EXPECT_EQ(late, "no connection");
  EXPECT_TRUE(unhandled.empty());

  // Unhandled: an error without onError, a throwing selector, a throwing subscriber.
  rx::Throw<int>(rx::MakeError("lost")).Subscribe([](int) {});
  rx::Just(1).Select([](int) -> int { throw std::runtime_error("bad select"); }).Subscribe([](int) {});
  rx::Subject<rx::Unit> ticks;
  int calls = 0;
  ticks.AsObservable().Subscribe([&](rx::Unit) {
    ++calls;
    throw std::runtime_error("handler failed");
  });
  EXPECT_NO_THROW(ticks.OnNext({}));
  EXPECT_NO_THROW(ticks.OnNext({}));  // a throwing handler does not end its subscription
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(unhandled, (std::vector<std::string>{"lost", "bad select", "handler failed", "handler failed"}));
}

TEST_F(RxTest, IntervalAndTimerOnManualScheduler) {
  rx::ManualScheduler timers;
  std::vector<std::pair<double, std::int64_t>> got;
  bool completed = false;
  auto sub = rx::Interval(1.0, timers).Take(3).Subscribe([&](std::int64_t v) { got.emplace_back(timers.Now(), v); }, {},
                                                         [&] { completed = true; });
  timers.AdvanceBy(0.5);
  EXPECT_TRUE(got.empty());
  timers.AdvanceTo(10);  // one jump runs every tick due by then, each at its own time
  EXPECT_EQ(got, (std::vector<std::pair<double, std::int64_t>>{{1, 0}, {2, 1}, {3, 2}}));
  EXPECT_TRUE(completed);
  EXPECT_EQ(timers.PendingCount(), 0u);  // Take released the timer

  std::vector<std::int64_t> ticks;
  auto interval = rx::Interval(0.02, timers).Subscribe([&](std::int64_t v) { ticks.push_back(v); });
  timers.AdvanceBy(0.1);
  interval.Dispose();
  timers.AdvanceBy(1);
  EXPECT_EQ(ticks.size(), 5u);
  EXPECT_EQ(timers.PendingCount(), 0u);

  double firedAt = -1;
  const double timerStart = timers.Now();
  rx::Timer(2.5, timers).Subscribe([&](std::int64_t) { firedAt = timers.Now(); });
  timers.AdvanceBy(5);
  EXPECT_DOUBLE_EQ(firedAt, timerStart + 2.5);

  std::string error;
  rx::Interval(0, timers).Subscribe([](std::int64_t) {}, [&](rx::Error e) { error = rx::ErrorMessage(e); });
  EXPECT_FALSE(error.empty());
}

TEST_F(RxTest, ManualSchedulerRunsActionsInTimeOrderIncludingOnesScheduledOnTheWay) {
  rx::ManualScheduler timers;
  std::vector<std::string> log;
  timers.Schedule(3, [&] { log.push_back("c@" + std::to_string(int(timers.Now()))); });
  timers.Schedule(1, [&] {
    log.push_back("a@" + std::to_string(int(timers.Now())));
    timers.Schedule(1, [&] { log.push_back("b@" + std::to_string(int(timers.Now()))); });
  });
  auto cancelled = timers.Schedule(2, [&] { log.push_back("cancelled"); });
  cancelled.Dispose();
  timers.AdvanceTo(5);
  EXPECT_EQ(log, (std::vector<std::string>{"a@1", "b@2", "c@3"}));
  EXPECT_EQ(timers.Now(), 5);
}

}  // namespace

// Subjects, subscriptions and disposable groups.

#include <gtest/gtest.h>

#include <vector>

#include "platform/rx/Rx.h"

namespace {

TEST(BehaviorSubject, ReplaysLatestValueToNewSubscribers) {
  rx::BehaviorSubject<bool> enabled(false);
  std::vector<bool> early, late;
  rx::DisposableGroup subs;
  subs.Add(enabled.Subscribe([&](bool v) { early.push_back(v); }));
  enabled.OnNext(true);
  subs.Add(enabled.Subscribe([&](bool v) { late.push_back(v); }));
  enabled.OnNext(false);
  EXPECT_EQ(early, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(late, (std::vector<bool>{true, false}));
  EXPECT_FALSE(enabled.Value());

  // With First, a late subscriber reads the current value and leaves.
  bool current = true;
  auto once = enabled.AsObservable().First().Subscribe([&](bool v) { current = v; });
  EXPECT_FALSE(current);
  EXPECT_TRUE(once.IsDisposed());
  EXPECT_TRUE(enabled.HasObservers());
  subs.Dispose();
  EXPECT_FALSE(enabled.HasObservers());

  // After completion a subscriber gets only the completion.
  enabled.OnCompleted();
  int values = 0;
  bool completed = false;
  enabled.Subscribe([&](bool) { ++values; }, {}, [&] { completed = true; });
  EXPECT_EQ(values, 0);
  EXPECT_TRUE(completed);
}

TEST(Subject, SubscribingAndUnsubscribingInsideOnNextIsSafe) {
  rx::Subject<int> s;
  std::vector<int> first, second, third, added;
  rx::Subscription subFirst, subSecond, subAdded;
  subFirst = s.Subscribe([&](int v) {
    first.push_back(v);
    subFirst.Dispose();   // itself
    subSecond.Dispose();  // a later observer of the same pass: it must not get this value
    subAdded = s.Subscribe([&](int w) { added.push_back(w); });  // joins from the next value on
  });
  subSecond = s.Subscribe([&](int v) { second.push_back(v); });
  auto subThird = s.Subscribe([&](int v) { third.push_back(v); });
  s.OnNext(1);
  s.OnNext(2);
  EXPECT_EQ(first, (std::vector<int>{1}));
  EXPECT_TRUE(second.empty());
  EXPECT_EQ(third, (std::vector<int>{1, 2}));
  EXPECT_EQ(added, (std::vector<int>{2}));
  subThird.Dispose();
  subAdded.Dispose();
  EXPECT_FALSE(s.HasObservers());
}

TEST(Subject, PlainSubjectDoesNotReplayAndUnitWorks) {
  rx::Subject<rx::Unit> clicked;
  clicked.OnNext({});
  int count = 0;
  rx::ScopedSubscription sub = clicked.Subscribe([&](const rx::Unit&) { ++count; });
  EXPECT_EQ(count, 0);
  clicked.OnNext({});
  EXPECT_EQ(count, 1);
}

TEST(DisposableGroup, DisposesEverythingAndLaterAdditionsAtOnce) {
  rx::Subject<int> s;
  int disposed = 0;
  {
    rx::DisposableGroup group;
    group.Add(s.Subscribe([](int) {}));
    group.Add(rx::Subscription([&] { ++disposed; }));
    group.Clear();  // disposes what it holds, stays usable
    EXPECT_EQ(disposed, 1);
    EXPECT_FALSE(s.HasObservers());
    group.Add(s.Subscribe([](int) {}));
    group.Dispose();
    group.Dispose();  // twice is harmless
    EXPECT_FALSE(s.HasObservers());
    rx::Subscription late([&] { ++disposed; });
    group.Add(late);
    EXPECT_TRUE(late.IsDisposed());
    EXPECT_EQ(disposed, 2);
  }
  {
    rx::CompositeDisposable group;
    group.Add(rx::Subscription([&] { ++disposed; }));
  }  // the destructor disposes
  EXPECT_EQ(disposed, 3);

  // A plain handle does not dispose when dropped; a scoped one does.
  { rx::Subscription dropped = s.Subscribe([](int) {}); }
  EXPECT_TRUE(s.HasObservers());
  rx::Subject<int> t;
  { rx::ScopedSubscription scoped = t.Subscribe([](int) {}); }
  EXPECT_FALSE(t.HasObservers());
  EXPECT_TRUE(rx::Subscription().IsDisposed());
}

}  // namespace

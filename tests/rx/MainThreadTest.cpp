// Moving work from other threads onto the main thread.

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "platform/rx/Rx.h"

namespace {

// A cold stream answered on a worker thread, like a database request.
rx::Observable<int> AnswerOnWorker(int value, std::thread& worker) {
  return rx::Observable<int>::Create([value, &worker](rx::Observer<int> o) {
    worker = std::thread([o, value] {
      o.OnNext(value);
      o.OnCompleted();
    });
    return rx::Subscription{};
  });
}

TEST(ObserveOnMainThread, DeliversOnlyOnPumpOnThePumpingThread) {
  auto context = std::make_shared<rx::MainThread>();
  rx::MainThread& mainThread = *context;
  std::thread worker;
  std::vector<int> got;
  std::vector<std::thread::id> threads;
  bool completed = false;
  auto sub = AnswerOnWorker(42, worker)
                 .ObserveOnMainThread(mainThread)
                 .Subscribe(
                     [&](int v) {
                       got.push_back(v);
                       threads.push_back(std::this_thread::get_id());
                     },
                     {}, [&] { completed = true; });
  worker.join();
  EXPECT_TRUE(got.empty());
  EXPECT_FALSE(completed);
  EXPECT_EQ(mainThread.PendingCount(), 2u);
  mainThread.Pump(0.016);
  EXPECT_EQ(got, (std::vector<int>{42}));
  EXPECT_EQ(threads, (std::vector<std::thread::id>{std::this_thread::get_id()}));
  EXPECT_TRUE(completed);
  EXPECT_TRUE(sub.IsDisposed());
}

// An answer that comes back after its context closed (its engine was destroyed while a request
// was out) is dropped, not posted into freed memory.
TEST(ObserveOnMainThread, AnAnswerAfterTheContextIsGoneIsDropped) {
  auto context = std::make_shared<rx::MainThread>();
  rx::Subject<int> answers;
  int values = 0;
  auto sub = answers.AsObservable().ObserveOnMainThread(*context).Subscribe([&](int) { ++values; });
  context.reset();
  std::thread worker([&] { answers.OnNext(1); });
  worker.join();
  EXPECT_EQ(values, 0);
  sub.Dispose();
}

TEST(ObserveOnMainThread, DisposedBeforePumpDeliversNothing) {
  auto context = std::make_shared<rx::MainThread>();
  rx::MainThread& mainThread = *context;
  std::thread worker;
  int values = 0;
  auto sub = AnswerOnWorker(1, worker).ObserveOnMainThread(mainThread).Subscribe([&](int) { ++values; });
  worker.join();
  sub.Dispose();  // the scene went away while the answer was queued
  mainThread.Pump(0);
  EXPECT_EQ(values, 0);
}

TEST(MainThread, PumpRunsDueTimersThenPostsSoFarAndDefersPostsMadeWhilePumping) {
  auto context = std::make_shared<rx::MainThread>();
  rx::MainThread& mainThread = *context;
  std::vector<std::string> log;
  mainThread.Timers().Schedule(1, [&] { log.push_back("timer"); });
  mainThread.Post([&] {
    log.push_back("post");
    mainThread.Post([&] { log.push_back("reposted"); });
  });
  std::thread other([&] { mainThread.Post([&] { log.push_back("from thread"); }); });
  other.join();
  mainThread.Pump(1);
  EXPECT_EQ(log, (std::vector<std::string>{"timer", "post", "from thread"}));
  mainThread.Pump(2);
  EXPECT_EQ(log.back(), "reposted");
}

}  // namespace

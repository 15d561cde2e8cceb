// A node's heartbeats through the background directory never hold up the caller (the relay
// thread), even while the directory's database hangs; the latest status is the one published,
// a dropped node registers again by itself, and a node leaving waits for nothing it sent.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "server/nodes/BackgroundNodeDirectory.h"
#include "server/rooms/NodeDirectory.h"

namespace {

using namespace std::chrono_literals;
using rooms::NodeStatus;

// The in-process directory behind a gate: while closed, a heartbeat waits as on a database
// that does not answer. Records the statuses it was given.
class GatedDirectory : public rooms::NodeDirectory {
 public:
  bool Register(const NodeStatus& status, uint64_t nowMs, std::string* error) override {
    std::lock_guard lock(mutex);
    ++registrations;
    if (refuseRegistrations) {
      *error = "address taken";
      return false;
    }
    return inner.Register(status, nowMs, error);
  }
  bool Heartbeat(const NodeStatus& status, uint64_t nowMs) override {
    std::unique_lock lock(mutex);
    ++entered;
    changed.notify_all();
    changed.wait(lock, [&] { return open; });
    published.push_back(status.playersInRooms);
    events.push_back("heartbeat");
    if (dropNext) {
      dropNext = false;
      inner.Withdraw(status.address);
      return false;
    }
    return inner.Heartbeat(status, nowMs);
  }
  void Withdraw(const std::string& address) override {
    std::lock_guard lock(mutex);
    events.push_back("withdraw");
    inner.Withdraw(address);
  }
  std::vector<NodeStatus> LiveNodes(uint64_t nowMs) override {
    std::lock_guard lock(mutex);
    return inner.LiveNodes(nowMs);
  }

  void SetOpen(bool value) {
    std::lock_guard lock(mutex);
    open = value;
    changed.notify_all();
  }
  // Waits (bounded) until `count` heartbeats have reached the gate.
  bool Entered(int count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 10s, [&] { return entered >= count; });
  }

  std::mutex mutex;
  std::condition_variable changed;
  rooms::InProcessNodeDirectory inner{60000};
  bool open = true;
  bool dropNext = false;  // the next heartbeat finds the node dropped
  bool refuseRegistrations = false;
  std::vector<std::string> events;
  int entered = 0;
  int registrations = 0;
  std::vector<uint32_t> published;  // playersInRooms of each published status
};

NodeStatus Status(uint32_t playersInRooms) {
  NodeStatus s;
  s.address = "10.0.0.1:5056";
  s.instance = "a1";
  s.capacity = 100;
  s.playersInRooms = playersInRooms;
  return s;
}

TEST(BackgroundNodeDirectory, AHangingDatabaseHoldsUpNoHeartbeatAndTheLatestStatusIsPublished) {
  auto gated = std::make_shared<GatedDirectory>();
  nodes::BackgroundNodeDirectory directory(gated);
  std::string why;
  ASSERT_TRUE(directory.Register(Status(0), 0, &why)) << why;
  ASSERT_EQ(1u, directory.LiveNodes(0).size());

  gated->SetOpen(false);
  EXPECT_TRUE(directory.Heartbeat(Status(1), 1000));  // answers while the first hangs
  ASSERT_TRUE(gated->Entered(1));
  EXPECT_TRUE(directory.Heartbeat(Status(2), 2000));
  EXPECT_TRUE(directory.Heartbeat(Status(3), 3000));  // replaces the waiting one
  EXPECT_EQ(1u, directory.LiveNodes(0).size());       // the last view meanwhile
  gated->SetOpen(true);
  directory.Drain();
  EXPECT_EQ((std::vector<uint32_t>{1, 3}), gated->published);
  const auto live = directory.LiveNodes(0);
  ASSERT_EQ(1u, live.size());
  EXPECT_EQ(3u, live[0].playersInRooms);
}

TEST(BackgroundNodeDirectory, ADroppedNodeRegistersAgainOnTheWorkerUnlessItsAddressIsTaken) {
  auto gated = std::make_shared<GatedDirectory>();
  nodes::BackgroundNodeDirectory directory(gated);
  std::string why;
  ASSERT_TRUE(directory.Register(Status(0), 0, &why)) << why;

  gated->dropNext = true;
  directory.Heartbeat(Status(1), 1000);
  directory.Drain();
  EXPECT_EQ(2, gated->registrations);
  EXPECT_TRUE(directory.Heartbeat(Status(2), 2000));

  directory.Drain();
  gated->dropNext = true;
  gated->refuseRegistrations = true;
  directory.Heartbeat(Status(3), 3000);
  directory.Drain();
  EXPECT_FALSE(directory.Heartbeat(Status(4), 4000));
  why.clear();
  EXPECT_FALSE(directory.Register(Status(4), 4000, &why));  // at once, with the reason
  EXPECT_EQ("address taken", why);
}

TEST(BackgroundNodeDirectory, ALeavingNodeWaitsForTheHeartbeatOnItsWayAndSendsNoneAfter) {
  auto gated = std::make_shared<GatedDirectory>();
  auto directory = std::make_unique<nodes::BackgroundNodeDirectory>(gated);
  std::string why;
  ASSERT_TRUE(directory->Register(Status(0), 0, &why)) << why;
  gated->SetOpen(false);
  directory->Heartbeat(Status(1), 1000);
  ASSERT_TRUE(gated->Entered(1));
  directory->Heartbeat(Status(2), 2000);
  std::thread opener([&] { gated->SetOpen(true); });
  directory->Withdraw("10.0.0.1:5056");
  opener.join();
  directory.reset();
  ASSERT_FALSE(gated->events.empty());
  EXPECT_EQ("withdraw", gated->events.back());
  EXPECT_EQ(1, std::count(gated->events.begin(), gated->events.end(), "withdraw"));
}

}  // namespace

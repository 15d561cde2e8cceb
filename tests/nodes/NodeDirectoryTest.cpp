// The contract of a room nodes' directory, for the in-process store and the PostgreSQL one:
// a live node's address is refused to another, a silent node is dropped with its rooms, a
// dropped node must register again, a withdrawn node frees its address, and a room comes
// back as it was published (its lobby properties too).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/nodes/PostgresNodeDirectory.h"
#include "server/rooms/NodeDirectory.h"
#include "tests/accounts/PostgresTestCluster.h"

namespace {

using protocol::Value;
using rooms::DirectoryRoom;
using rooms::NodeStatus;

// The in-process store runs on the test's times; PostgreSQL on its own clock, so its expiring
// store gets a zero timeout: every later transaction finds earlier heartbeats too old.
class NodeDirectoryContract : public ::testing::TestWithParam<std::string> {
 protected:
  // A store with a generous timeout (nothing expires while the test runs) or a short one; a
  // second call is another process on the same store (one object, in one process).
  std::shared_ptr<rooms::NodeDirectory> Make(bool expiring) {
    if (GetParam() == "in-process") {
      if (!inProcess) inProcess = std::make_shared<rooms::InProcessNodeDirectory>(expiring ? 1000 : 60000);
      return inProcess;
    }
    std::string why;
    auto* cluster = accounts::testing::PostgresTestCluster::Shared(&why);
    if (!cluster) return nullptr;
    if (url.empty()) url = cluster->NewDatabase();
    return std::make_shared<nodes::PostgresNodeDirectory>(url, expiring ? 0 : 60000);
  }
  void SetUp() override {
    if (GetParam() == "postgresql") {
      std::string why;
      if (!accounts::testing::PostgresTestCluster::Shared(&why)) GTEST_SKIP() << why;
    }
  }
  void TearDown() override {
    std::string why;
    if (!url.empty())
      if (auto* cluster = accounts::testing::PostgresTestCluster::Shared(&why)) cluster->DropDatabase(url);
  }
  std::string url;
  std::shared_ptr<rooms::NodeDirectory> inProcess;
};

const NodeStatus A{"10.0.0.1:5056", "a1", 100, 1, 2,
                   {DirectoryRoom{"r-1", "1.0", 4, 2, true, true, {{"level", Value("tier-3")}}},
                    DirectoryRoom{"r-2", "1.0", 8, 0, false, true, {}}}};
NodeStatus Node(const std::string& address, const std::string& instance, uint32_t capacity) {
  NodeStatus s;
  s.address = address;
  s.instance = instance;
  s.capacity = capacity;
  return s;
}
const NodeStatus B = Node("10.0.0.2:5056", "b1", 50);

TEST_P(NodeDirectoryContract, RefusesALiveNodesAddressAndPublishesRoomsAsTheyAre) {
  auto directory = Make(false);
  auto other = Make(false);  // a second process on the same store
  std::string error;
  ASSERT_TRUE(directory->Register(A, 1000, &error)) << error;
  ASSERT_TRUE(other->Register(B, 1000, &error)) << error;
  NodeStatus impostor = Node(A.address, "x1", 100);
  EXPECT_FALSE(other->Register(impostor, 1100, &error));
  EXPECT_NE(std::string::npos, error.find(A.address)) << error;
  EXPECT_FALSE(other->Heartbeat(impostor, 1100));  // not its registration

  NodeStatus a = A;
  a.rooms[0].players = 3;
  EXPECT_TRUE(directory->Heartbeat(a, 1200));
  auto nodes = other->LiveNodes(1300);
  ASSERT_EQ(2u, nodes.size());
  EXPECT_EQ(A.address, nodes[0].address);
  EXPECT_EQ(100u, nodes[0].capacity);
  EXPECT_EQ(1u, nodes[0].playersOnMaster);
  EXPECT_EQ(2u, nodes[0].playersInRooms);
  EXPECT_EQ(a.rooms, nodes[0].rooms);
  EXPECT_TRUE(nodes[1].rooms.empty());

  directory->Withdraw(A.address);  // a clean stop: its rooms go at once, its address is free
  EXPECT_TRUE(other->Register(impostor, 1400, &error)) << error;
  nodes = other->LiveNodes(1500);
  ASSERT_EQ(2u, nodes.size());
  EXPECT_EQ("x1", nodes[0].instance);
  EXPECT_TRUE(nodes[0].rooms.empty());
}

TEST_P(NodeDirectoryContract, DropsASilentNodeWithItsRoomsAndItMustRegisterAgain) {
  auto directory = Make(true);
  std::string error;
  ASSERT_TRUE(directory->Register(A, 1000, &error)) << error;
  const uint64_t later = GetParam() == "in-process" ? 2001 : 1000;
  EXPECT_TRUE(directory->LiveNodes(later).empty());
  EXPECT_FALSE(directory->Heartbeat(A, later));
  // Its address is free: a new node (or the same one afresh) takes it.
  EXPECT_TRUE(directory->Register(Node(A.address, "a2", 100), later, &error)) << error;
}

TEST_P(NodeDirectoryContract, ANodeWithMoreRoomsThanOneStatementTakesPublishesThemAll) {
  auto directory = Make(false);
  if (!directory) GTEST_SKIP();
  NodeStatus many = Node("10.0.0.3:5056", "c1", 5000);
  for (int i = 0; i < 2345; ++i)
    many.rooms.push_back(DirectoryRoom{"room-" + std::to_string(i), "1.0", 4, static_cast<uint8_t>(i % 5), i % 2 == 0,
                                       true, {{"level", Value("tier-" + std::to_string(i % 7))}}});
  std::string error;
  ASSERT_TRUE(directory->Register(many, 1000, &error)) << error;
  const auto live = directory->LiveNodes(1000);
  ASSERT_EQ(1u, live.size());
  auto published = live[0].rooms;
  auto expected = many.rooms;
  const auto byName = [](const DirectoryRoom& a, const DirectoryRoom& b) { return a.name < b.name; };
  std::sort(published.begin(), published.end(), byName);
  std::sort(expected.begin(), expected.end(), byName);
  EXPECT_EQ(expected, published);
}

// Nodes started together on a fresh database all make (or find) the tables.
TEST(PostgresNodeDirectory, NodesStartingTogetherOnAFreshDatabaseAllStart) {
  std::string why;
  auto* cluster = accounts::testing::PostgresTestCluster::Shared(&why);
  if (!cluster) GTEST_SKIP() << why;
  const std::string url = cluster->NewDatabase();
  constexpr int NODES = 6;
  std::vector<std::unique_ptr<nodes::PostgresNodeDirectory>> directories;
  for (int i = 0; i < NODES; ++i) directories.push_back(std::make_unique<nodes::PostgresNodeDirectory>(url));
  std::vector<std::string> errors(NODES);
  std::vector<int> started(NODES, 0);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < NODES; ++i) {
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      started[i] = directories[i]->Check(&errors[i]);
    });
  }
  go = true;
  for (auto& t : threads) t.join();
  for (int i = 0; i < NODES; ++i) EXPECT_TRUE(started[i]) << errors[i];
  directories.clear();
  cluster->DropDatabase(url);
}

INSTANTIATE_TEST_SUITE_P(Stores, NodeDirectoryContract, ::testing::Values("in-process", "postgresql"),
                         [](const auto& info) { return info.param == "in-process" ? std::string("InProcess") : std::string("Postgres"); });

}  // namespace

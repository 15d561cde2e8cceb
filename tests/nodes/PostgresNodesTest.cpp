// Two room nodes sharing their directory in PostgreSQL, each through a connection of its own
// as separate processes would: the lobby sends a new room to the idle node and a join random
// to the room there; the room's node refuses nobody the redirect named. The nodes run on
// their own threads against one clock the test moves, so heartbeats come when it says.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "server/nodes/PostgresNodeDirectory.h"
#include "server/rooms/RoomServer.h"
#include "tests/accounts/PostgresTestCluster.h"
#include "tests/rooms/TestClient.h"

namespace {

using namespace protocol;
using rooms_test::TestClient;

class PostgresNodesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    cluster = accounts::testing::PostgresTestCluster::Shared(&why);
    if (!cluster) GTEST_SKIP() << why;
    url = cluster->NewDatabase();
    for (int i = 0; i < 2; ++i) {
      rooms::RoomServerOptions o;
      o.directory = std::make_shared<nodes::PostgresNodeDirectory>(url);
      o.clock = [this] { return clockMs.load(); };
      o.heartbeatIntervalMs = 500;
      nodes.push_back(std::make_unique<rooms::RoomServer>(o));
      std::string error;
      ASSERT_TRUE(nodes.back()->Start(&error)) << error;
      nodes.back()->RunInThread();
    }
  }
  void TearDown() override {
    clients.clear();
    for (auto& n : nodes) n->Stop();
    if (cluster && !url.empty()) cluster->DropDatabase(url);
  }
  // A heartbeat of both nodes, seen by the test in the directory (bounded in polls).
  void Beat(const std::function<bool(const std::vector<rooms::NodeStatus>&)>& until) {
    nodes::PostgresNodeDirectory reader(url);
    clockMs += 600;
    for (int i = 0; i < 400; ++i) {
      if (until(reader.LiveNodes(0))) break;
      for (auto& c : clients) c->Poll(5);
    }
    ASSERT_TRUE(until(reader.LiveNodes(0)));
    clockMs += 600;  // a second round: each node has read the other's latest
    for (int i = 0; i < 40; ++i)
      for (auto& c : clients) c->Poll(5);
  }
  TestClient& NewClient(uint16_t port, const std::string& nick) {
    clients.push_back(std::make_unique<TestClient>());
    EXPECT_TRUE(clients.back()->Join(port, nick, "1.0")) << nick;
    return *clients.back();
  }

  accounts::testing::PostgresTestCluster* cluster = nullptr;
  std::string url;
  std::atomic<uint64_t> clockMs{1'000'000};
  std::vector<std::unique_ptr<rooms::RoomServer>> nodes;
  std::vector<std::unique_ptr<TestClient>> clients;
};

TEST_F(PostgresNodesTest, TheLobbySendsANewRoomToTheIdleNodeAndAJoinRandomToIt) {
  const std::string idleAddress = "127.0.0.1:" + std::to_string(nodes[1]->Port());
  // The lobby plays a room of its own (all idle, it takes the first), so it is the busier.
  TestClient& warm = NewClient(nodes[0]->Port(), "warm");
  warm.Send(JoinOrCreateRoom{"warm", 4, true, true, {}, {}});
  ASSERT_TRUE(warm.WaitFor<JoinedRoom>().has_value());
  TestClient& first = NewClient(nodes[0]->Port(), "first");
  Beat([&](const auto& live) { return live.size() == 2 && live[0].playersInRooms + live[1].playersInRooms == 1; });

  const Table bracket{{"level", Value("tier-3")}};
  first.Send(JoinOrCreateRoom{"x", 4, true, true, bracket, {"level"}});
  auto redirect = first.WaitFor<Redirect>();
  ASSERT_TRUE(redirect.has_value());
  EXPECT_EQ(static_cast<uint8_t>(MessageCode::JoinOrCreateRoom), redirect->request);
  EXPECT_EQ(idleAddress, redirect->host + ":" + std::to_string(redirect->port));
  EXPECT_EQ("x", redirect->roomName);
  first.Close();
  TestClient& there = NewClient(static_cast<uint16_t>(redirect->port), "first");
  there.Send(EnterRedirected{redirect->request, "x", 4, true, true, bracket, {"level"}});
  auto joined = there.WaitFor<JoinedRoom>();
  ASSERT_TRUE(joined.has_value());
  EXPECT_TRUE(joined->created);

  Beat([&](const auto& live) {
    for (const auto& n : live)
      if (n.address == idleAddress && n.rooms.size() == 1 && n.rooms[0].players == 1) return true;
    return false;
  });
  TestClient& second = NewClient(nodes[0]->Port(), "second");
  second.Send(JoinRandomRoom{bracket, 0});
  auto toRoom = second.WaitFor<Redirect>();
  ASSERT_TRUE(toRoom.has_value());
  EXPECT_EQ("x", toRoom->roomName);
  second.Send(LobbyStatsRequest{});
  auto stats = second.WaitFor<LobbyStats>([](const LobbyStats& s) { return s.rooms == 2; });
  ASSERT_TRUE(stats.has_value());
  EXPECT_EQ(2, stats->playersInRooms);

  // A node at the address of a live one is refused.
  rooms::RoomServerOptions o;
  o.port = nodes[1]->Port();
  o.directory = std::make_shared<nodes::PostgresNodeDirectory>(url);
  rooms::RoomServer impostor(o);
  std::string error;
  EXPECT_FALSE(impostor.Start(&error));
  EXPECT_NE(std::string::npos, error.find(idleAddress)) << error;
}

}  // namespace

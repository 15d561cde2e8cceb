// Room nodes behind one lobby: three room servers on loopback ports share one directory; the
// clients all connect to the first (their lobby) and are sent to the node of their room, as
// the game sees a normal join. Everything runs on the test's thread against one clock for the
// nodes and one for the clients, so heartbeats, the directory's timeout and the clients'
// connection timeout move only when the test says.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Recording.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/multiplayer/OnlineClient.h"
#include "server/rooms/NodeDirectory.h"
#include "server/rooms/RoomServer.h"

namespace {

using protocol::Value;

constexpr uint32_t HEARTBEAT_MS = 500;
constexpr uint32_t NODE_TIMEOUT_MS = 3000;
constexpr uint32_t CONNECT_TIMEOUT_MS = 2000;
const protocol::Table BRACKET{{"level", Value("tier-3")}};

struct NodePeer {
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<mp::OnlineClient> client;
  RecordingListener listener;
};

class RoomNodesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory = std::make_shared<rooms::InProcessNodeDirectory>(NODE_TIMEOUT_MS);
    for (int i = 0; i < 3; ++i) {
      rooms::RoomServerOptions o;
      o.directory = directory;
      o.clock = [this] { return nodeClockMs; };
      o.heartbeatIntervalMs = HEARTBEAT_MS;
      o.rejoinGraceMs = 0;
      nodes.push_back(std::make_unique<rooms::RoomServer>(o));
      std::string error;
      ASSERT_TRUE(nodes.back()->Start(&error)) << error;
      live.push_back(true);
    }
    Beat();
  }
  void TearDown() override {
    // Served meanwhile, so that each client's goodbye is acknowledged rather than waited out.
    for (size_t i = 0; i < nodes.size(); ++i)
      if (live[i]) nodes[i]->RunInThread();
    peers.clear();
    for (auto& n : nodes) n->Stop();
  }

  static bool InRoom(NodePeer& p) { return p.client->InRoom(); }
  rooms::RoomServer& Lobby() { return *nodes[0]; }

  NodePeer& Connect(const std::string& nick) {
    auto p = std::make_unique<NodePeer>();
    engine::EngineOptions eo;
    eo.assetDir = TANKS_TEST_DATA_DIR;
    eo.headless = true;
    eo.randomSeed = 5;
    eo.clock = clientClock;
    p->engine = std::make_unique<engine::Engine>(eo);
    p->engine->LoadSceneNow("Lobby");
    p->client = std::make_unique<mp::OnlineClient>(*p->engine);
    p->client->AddCallbackTarget(&p->listener);
    p->client->SetNickName(nick);
    peers.push_back(std::move(p));
    NodePeer& peer = *peers.back();
    Reconnect(peer);
    return peer;
  }
  // To the lobby, as a client does after losing its node.
  void Reconnect(NodePeer& p) {
    mp::ConnectSettings s;
    s.host = "127.0.0.1";
    s.port = Lobby().Port();
    s.gameVersion = "test";
    s.connectTimeoutMs = CONNECT_TIMEOUT_MS;
    ASSERT_TRUE(p.client->ConnectUsingSettings(s));
    ASSERT_TRUE(PumpUntil([&] { return p.client->State() == mp::ClientState::ConnectedToMaster; }));
  }

  void Pump() {
    for (size_t i = 0; i < nodes.size(); ++i)
      if (live[i]) nodes[i]->Service(0);
    for (auto& p : peers) p->engine->RunFrame(0.02f);
    for (size_t i = 0; i < nodes.size(); ++i)
      if (live[i]) nodes[i]->Service(1);
  }
  // Bounded in rounds, not in time: loopback delivers within a few.
  bool PumpUntil(const std::function<bool()>& cond, int rounds = 3000) {
    for (int i = 0; i < rounds; ++i) {
      if (cond()) return true;
      Pump();
    }
    return cond();
  }
  // Two heartbeats of every live node: each one's status is in every other's view.
  void Beat() {
    for (int round = 0; round < 2; ++round) {
      nodeClockMs += HEARTBEAT_MS + 100;
      for (int i = 0; i < 3; ++i) Pump();
    }
  }

  static mp::RoomOptions Bracketed(uint8_t maxPlayers = 4) {
    mp::RoomOptions o;
    o.maxPlayers = maxPlayers;
    o.customRoomProperties = BRACKET;
    o.customRoomPropertiesForLobby = {"level"};
    return o;
  }
  // The node holding the room, by index; -1 when none.
  int NodeOf(const std::string& room) {
    for (size_t i = 0; i < nodes.size(); ++i)
      if (live[i])
        for (const auto& r : nodes[i]->Rooms())
          if (r.name == room) return static_cast<int>(i);
    return -1;
  }
  bool HasEvent(NodePeer& p, uint8_t code) {
    for (const auto& e : p.listener.events)
      if (e.code == code) return true;
    return false;
  }

  uint64_t nodeClockMs = 1'000'000;
  std::shared_ptr<engine::ManualClock> clientClock = std::make_shared<engine::ManualClock>();
  std::shared_ptr<rooms::InProcessNodeDirectory> directory;
  std::vector<std::unique_ptr<rooms::RoomServer>> nodes;
  std::vector<bool> live;
  std::vector<std::unique_ptr<NodePeer>> peers;
};

TEST_F(RoomNodesTest, ALobbyMatchesClientsIntoRoomsOfEveryNodeAndForgetsANodeThatDies) {
  ASSERT_EQ(3u, directory->LiveNodes(nodeClockMs).size());

  // A new room goes to the least loaded node: the lobby itself while all are idle, then
  // another node, and the game sees a plain join.
  NodePeer& p1 = Connect("p1");
  ASSERT_TRUE(p1.client->JoinOrCreateRoom("alpha", Bracketed()));
  ASSERT_TRUE(PumpUntil([&] { return InRoom(p1); }));
  EXPECT_EQ(0, NodeOf("alpha"));
  Beat();

  NodePeer& p2 = Connect("p2");
  ASSERT_TRUE(p2.client->JoinOrCreateRoom("beta", Bracketed()));
  ASSERT_TRUE(PumpUntil([&] { return InRoom(p2); }));
  EXPECT_TRUE(p2.listener.Has("createdRoom"));
  EXPECT_EQ(1, p2.listener.CountOf("connectedToMaster"));  // the hop is not seen by the game
  EXPECT_FALSE(p2.listener.Has("leftRoom"));
  EXPECT_FALSE(p2.listener.Has("disconnected DisconnectByClientLogic"));
  const int betaNode = NodeOf("beta");
  EXPECT_NE(-1, betaNode);
  EXPECT_NE(0, betaNode);
  p2.client->SetRoomProperties({{"level", Value("tier-9")}});  // beta leaves the bracket
  Beat();

  // Join random on the bracket finds alpha; join by name finds beta on its node.
  NodePeer& p3 = Connect("p3");
  ASSERT_TRUE(p3.client->JoinRandomRoom(BRACKET));
  ASSERT_TRUE(PumpUntil([&] { return InRoom(p3) && p1.client->PlayerList().size() == 2; }));
  EXPECT_EQ("alpha", p3.client->CurrentRoom()->name);
  EXPECT_TRUE(p1.listener.Has("entered p3"));
  NodePeer& p4 = Connect("p4");
  ASSERT_TRUE(p4.client->JoinRoom("beta"));
  ASSERT_TRUE(PumpUntil([&] { return InRoom(p4) && p2.client->PlayerList().size() == 2; }));

  // Each room plays on its own node.
  p1.client->RaiseEvent(11, Value(int32_t{1}));
  p4.client->RaiseEvent(12, Value(int32_t{2}));
  ASSERT_TRUE(PumpUntil([&] { return HasEvent(p3, 11) && HasEvent(p2, 12); }));
  EXPECT_FALSE(HasEvent(p2, 11));
  EXPECT_FALSE(HasEvent(p3, 12));
  Beat();

  // The lobby's figures count every node.
  NodePeer& p5 = Connect("p5");
  p5.listener.lines.clear();
  p5.client->RequestLobbyStatistics();
  ASSERT_TRUE(PumpUntil([&] { return p5.listener.Has("lobbyStats"); }));
  EXPECT_EQ(2, p5.client->Lobby().rooms);
  EXPECT_EQ(4, p5.client->Lobby().playersInRooms);
  EXPECT_EQ(1, p5.client->Lobby().playersOnMaster);

  // beta's node stops answering. Until the directory drops it, the lobby still sends clients
  // there: the redirect fails after the connection timeout, with the failure callback.
  live[betaNode] = false;
  ASSERT_TRUE(p5.client->JoinRoom("beta"));
  for (int i = 0; i < 20; ++i) Pump();
  EXPECT_FALSE(p5.listener.Has("joinRoomFailed 14"));
  clientClock->Advance(CONNECT_TIMEOUT_MS + 1);
  ASSERT_TRUE(PumpUntil([&] { return p5.listener.Has("joinRoomFailed 14"); }));
  EXPECT_FALSE(InRoom(p5));

  // Its heartbeats stopped: within the timeout its rooms are gone from matchmaking.
  while (directory->LiveNodes(nodeClockMs).size() == 3) Beat();
  Beat();
  Reconnect(p5);
  p5.listener.lines.clear();
  ASSERT_TRUE(p5.client->JoinRoom("beta"));
  ASSERT_TRUE(PumpUntil([&] { return p5.listener.Has("joinRoomFailed 3"); }));
  p5.client->RequestLobbyStatistics();
  ASSERT_TRUE(PumpUntil([&] { return p5.listener.Has("lobbyStats"); }));
  EXPECT_EQ(1, p5.client->Lobby().rooms);

  // The node goes away; its players are told and find a room on another node.
  nodes[betaNode]->Stop();
  ASSERT_TRUE(PumpUntil([&] { return p2.client->State() == mp::ClientState::Disconnected &&
                                     p4.client->State() == mp::ClientState::Disconnected; }));
  EXPECT_TRUE(p2.listener.Has("disconnected ServerStopping"));
  EXPECT_TRUE(InRoom(p1));  // alpha, on another node, plays on
  EXPECT_TRUE(p4.listener.Has("leftRoom"));
  Reconnect(p2);
  ASSERT_TRUE(p2.client->JoinRandomRoom(BRACKET));
  ASSERT_TRUE(PumpUntil([&] { return InRoom(p2) && p1.client->PlayerList().size() == 3; }));
  EXPECT_EQ("alpha", p2.client->CurrentRoom()->name);
  Reconnect(p4);
  ASSERT_TRUE(p4.client->JoinOrCreateRoom("beta", Bracketed()));
  ASSERT_TRUE(PumpUntil([&] { return InRoom(p4); }));
  const int newBeta = NodeOf("beta");
  EXPECT_NE(-1, newBeta);
  EXPECT_NE(betaNode, newBeta);
}

}  // namespace

namespace {

TEST_F(RoomNodesTest, TwoClientsAskingForOneNewRoomMeetInItBeforeAnyHeartbeat) {
  NodePeer& warm = Connect("warm");  // the lobby plays a room: new rooms go elsewhere
  ASSERT_TRUE(warm.client->JoinOrCreateRoom("warm", Bracketed()));
  ASSERT_TRUE(PumpUntil([&] { return InRoom(warm); }));
  NodePeer& q1 = Connect("q1");
  NodePeer& q2 = Connect("q2");
  ASSERT_TRUE(q1.client->JoinOrCreateRoom("delta", Bracketed()));
  ASSERT_TRUE(PumpUntil([&] { return InRoom(q1); }));
  EXPECT_NE(0, NodeOf("delta"));
  // The lobby has not heard of delta from its node yet, but remembers where it sent it.
  ASSERT_TRUE(q2.client->JoinOrCreateRoom("delta", Bracketed()));
  ASSERT_TRUE(PumpUntil([&] { return InRoom(q2) && q1.client->PlayerList().size() == 2; }));
  EXPECT_FALSE(q2.listener.Has("createdRoom"));
}

TEST(RoomNode, AServerIsRefusedTheAddressOfALiveNode) {
  // A free port, then a node already registered there.
  uint16_t port = 0;
  {
    rooms::RoomServer probe;
    std::string error;
    ASSERT_TRUE(probe.Start(&error)) << error;
    port = probe.Port();
    probe.Stop();
  }
  auto directory = std::make_shared<rooms::InProcessNodeDirectory>(3000);
  std::string error;
  rooms::NodeStatus other;
  other.address = "127.0.0.1:" + std::to_string(port);
  other.instance = "other";
  ASSERT_TRUE(directory->Register(other, 1000, &error));
  rooms::RoomServerOptions o;
  o.port = port;
  o.directory = directory;
  o.clock = [] { return uint64_t{1500}; };
  rooms::RoomServer server(o);
  EXPECT_FALSE(server.Start(&error));
  EXPECT_NE(std::string::npos, error.find("another live room node")) << error;
  EXPECT_EQ(0, server.Port());
}

}  // namespace

#pragma once
// A real room server on an ephemeral loopback port and several online clients in one
// process, each with an engine of its own. Everything runs on the test's thread: Pump()
// polls the server and runs one frame of every engine, so a test controls when anything
// moves (and can keep the server silent).

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "LossyLink.h"
#include "Recording.h"
#include "platform/engine/Engine.h"
#include "platform/multiplayer/OnlineClient.h"
#include "server/rooms/RoomServer.h"

struct Peer {
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<mp::OnlineClient> client;
  RecordingListener listener;
};

class OnlineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    server = std::make_unique<rooms::RoomServer>(rooms::RoomServerOptions{});
    std::string error;
    ASSERT_TRUE(server->Start(&error)) << error;
  }
  void TearDown() override {
    // Served meanwhile, so that each client's goodbye is acknowledged rather than waited out.
    if (server) server->RunInThread();
    peers.clear();
    if (server) server->Stop();
  }

 public:
  static engine::EngineOptions EngineOptions() {
    engine::EngineOptions o;
    o.assetDir = TANKS_TEST_DATA_DIR;
    o.headless = true;
    o.randomSeed = 5;
    return o;
  }

 protected:
  // A client connected to the server (connection callbacks delivered).
  Peer& Connect(const std::string& nick, bool syncScene = true, uint16_t port = 0, const std::string& ticket = "") {
    auto p = std::make_unique<Peer>();
    p->engine = std::make_unique<engine::Engine>(EngineOptions());
    p->engine->LoadSceneNow("Lobby");
    p->client = std::make_unique<mp::OnlineClient>(*p->engine);
    p->client->AddCallbackTarget(&p->listener);
    p->client->SetNickName(nick);
    p->client->automaticallySyncScene = syncScene;
    mp::ConnectSettings s;
    s.host = "127.0.0.1";
    s.port = port != 0 ? port : server->Port();
    s.gameVersion = "test";
    s.pingIntervalMs = 100;
    s.ticket = ticket;
    EXPECT_TRUE(p->client->ConnectUsingSettings(s));
    peers.push_back(std::move(p));
    Peer& peer = *peers.back();
    EXPECT_TRUE(PumpUntil([&] { return peer.client->State() == mp::ClientState::ConnectedToMaster; })) << nick;
    return peer;
  }

  void Pump(bool serveToo = true) {
    if (serveToo && server) server->Service(0);
    if (link) link->Pump();
    for (auto& p : peers) p->engine->RunFrame(0.02f);
    if (link) link->Pump();
    if (serveToo && server) server->Service(0);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  // Pumps until cond holds or about two seconds passed.
  bool PumpUntil(const std::function<bool()>& cond, int maxMs = 2000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    while (std::chrono::steady_clock::now() < until) {
      if (cond()) return true;
      Pump();
    }
    return cond();
  }
  // A few rounds so that anything in flight arrives (used to show something did not happen).
  void Settle(int rounds = 30) {
    for (int i = 0; i < rounds; ++i) Pump();
  }

  // A room "r" of the given peers, the first its master.
  void Room(std::initializer_list<Peer*> members) {
    bool first = true;
    for (Peer* p : members) {
      if (first) {
        ASSERT_TRUE(p->client->CreateRoom("r", {}));
      } else {
        ASSERT_TRUE(PumpUntil([&] { return members.begin()[0]->client->InRoom(); }));
        ASSERT_TRUE(p->client->JoinRoom("r"));
      }
      ASSERT_TRUE(PumpUntil([&] { return p->client->InRoom(); }));
      first = false;
    }
    const size_t n = members.size();
    ASSERT_TRUE(PumpUntil([&] {
      for (Peer* p : members)
        if (p->client->PlayerList().size() != n) return false;
      return true;
    }));
    for (Peer* p : members) p->listener.lines.clear(), p->listener.events.clear();
  }

  std::unique_ptr<rooms::RoomServer> server;
  std::unique_ptr<LossyLink> link;  // pumped with the rest when a test makes one
  std::vector<std::unique_ptr<Peer>> peers;
};

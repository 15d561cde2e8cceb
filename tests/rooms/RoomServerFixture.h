#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "TestClient.h"
#include "server/rooms/RoomServer.h"

namespace rooms_test {

// A real room server on an ephemeral loopback port, polled on its own thread.
class RoomServerFixture : public ::testing::Test {
 protected:
  void StartServer(rooms::RoomServerOptions options = {}) {
    server = std::make_unique<rooms::RoomServer>(options);
    std::string error;
    ASSERT_TRUE(server->Start(&error)) << error;
    server->RunInThread();
  }
  void SetUp() override { StartServer(); }
  void TearDown() override {
    clients.clear();
    if (server) server->Stop();
  }

  // A connected and greeted client.
  TestClient& NewClient(const std::string& nick, const std::string& version = "1.0") {
    clients.push_back(std::make_unique<TestClient>());
    TestClient& c = *clients.back();
    EXPECT_TRUE(c.Join(server->Port(), nick, version)) << nick;
    return c;
  }

  protocol::JoinedRoom Create(TestClient& c, const std::string& room, protocol::Table props = {},
                              protocol::StringList lobbyKeys = {}, uint8_t maxPlayers = 6) {
    c.Send(protocol::JoinOrCreateRoom{room, maxPlayers, true, true, props, lobbyKeys});
    auto joined = c.WaitFor<protocol::JoinedRoom>();
    EXPECT_TRUE(joined.has_value()) << room;
    return joined.value_or(protocol::JoinedRoom{});
  }
  protocol::JoinedRoom Join(TestClient& c, const std::string& room) {
    c.Send(protocol::JoinRoom{room});
    auto joined = c.WaitFor<protocol::JoinedRoom>();
    EXPECT_TRUE(joined.has_value()) << room;
    return joined.value_or(protocol::JoinedRoom{});
  }
  // A fresh room "r" with the given players, in order; the first is its master. Clears the
  // players' inboxes.
  void Room(std::initializer_list<TestClient*> players) {
    bool first = true;
    for (TestClient* p : players) {
      if (first)
        Create(*p, "r");
      else
        Join(*p, "r");
      first = false;
    }
    for (TestClient* p : players) {
      p->Fence();
      p->inbox.clear();
    }
  }

  std::unique_ptr<rooms::RoomServer> server;
  std::vector<std::unique_ptr<TestClient>> clients;
};

}  // namespace rooms_test

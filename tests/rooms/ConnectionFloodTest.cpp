// Connection floods against the real server on loopback: forged requests that are answered
// and never acknowledged (half-open connections) hold no player's place and spend nothing of
// their address's limits; a bot host's many players from one address get in once the server
// allows them; a connection over its address's limits is told why; the guard's table of
// addresses, when full, forgets its oldest instead of locking new addresses out.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "BigEndian.h"
#include "RoomServerFixture.h"

using namespace protocol;
using namespace rooms_test;

namespace {

// An ENet CONNECT as a client's first datagram carries it, with its own connection id.
std::vector<uint8_t> Connect(uint32_t connectId) {
  std::vector<uint8_t> d = {0x8F, 0xFF, 0x00, 0x00, 0x82, 0xFF, 0x00, 0x01};  // no peer yet, sent time
  Be16(d, 0);                 // the client's peer id
  d.push_back(0xFF);          // session ids: none yet
  d.push_back(0xFF);
  Be32(d, 1392);              // mtu
  Be32(d, 32768);             // window size
  Be32(d, CHANNEL_COUNT);
  Be32(d, 0);                 // bandwidths
  Be32(d, 0);
  Be32(d, 5000);              // throttle interval, acceleration, deceleration
  Be32(d, 2);
  Be32(d, 2);
  d.resize(d.size() + 4);
  std::memcpy(d.data() + d.size() - 4, &connectId, 4);  // ENet sends it as it is
  Be32(d, 0);                 // connect data
  return d;
}

}  // namespace

TEST_F(RoomServerFixture, ForgedConnectionRequestsInAnAddresssNameNeitherTakePlacesNorHoldItsPlayersBack) {
  server->Stop();
  rooms::RoomServerOptions options;
  options.maxPeersPerAddress = 2;
  options.connectAttemptsPerAddress = 4;
  options.connectWindowMs = 600000;  // a spent bucket stays spent for the whole test
  options.halfOpenTimeoutMs = 300;
  StartServer(options);

  // 40 requests from the players' own address, ten times its bucket, none acknowledged.
  int sock = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(server->Port());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (uint32_t id = 1; id <= 40; ++id) {
    std::vector<uint8_t> d = Connect(id);
    sendto(sock, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  // A resent request is no new one: ENet only answers it again.
  for (int again = 0; again < 5; ++again) {
    std::vector<uint8_t> d = Connect(1);
    sendto(sock, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  close(sock);

  // Players of that address get in at once, as many as it may have connected: the half-open
  // connections count for nothing, neither as connections nor against its bucket.
  TestClient first, second, third;
  ASSERT_TRUE(first.Join(server->Port(), "first", "1.0", 1000));
  ASSERT_TRUE(second.Join(server->Port(), "second", "1.0", 1000));
  // One more is over the cap, and told so.
  ASSERT_TRUE(third.Connect(server->Port(), 1000));
  ASSERT_TRUE(third.WaitDisconnected());
  EXPECT_EQ(third.disconnectReason, static_cast<uint32_t>(DisconnectReason::AddressLimit));
  EXPECT_GE(server->Stats().refusedConnections, 1u);

  // The forged ones are closed after the half-open timeout, freeing their slots.
  for (int i = 0; i < 200 && server->Stats().expiredHalfOpen < 40; ++i) first.Poll(10);
  EXPECT_EQ(server->Stats().expiredHalfOpen, 40u);
}

// Each address may connect once in the test's window, and the guard remembers four: a fifth
// and sixth address still get in, pushing the oldest out, and a forgotten address starts
// afresh. An address that used its connections is told why once, then not answered.
TEST_F(RoomServerFixture, AFullGuardTableForgetsItsOldestAndLocksNoNewAddressOut) {
  server->Stop();
  rooms::RoomServerOptions options;
  options.connectAttemptsPerAddress = 1;
  options.connectWindowMs = 600000;
  options.connectGuardAddresses = 4;
  StartServer(options);
  const std::vector<std::string> addresses = {"127.3.0.1", "127.3.0.2", "127.3.0.3",
                                              "127.3.0.4", "127.3.0.5", "127.3.0.6"};
  for (const std::string& address : addresses) {
    TestClient player(address.c_str());
    EXPECT_TRUE(player.Join(server->Port(), "player", "1.0", 1000)) << address;
    player.Close();
  }
  {
    TestClient again(addresses.back().c_str());
    ASSERT_TRUE(again.Connect(server->Port(), 1000));
    ASSERT_TRUE(again.WaitDisconnected());
    EXPECT_EQ(again.disconnectReason, static_cast<uint32_t>(DisconnectReason::AddressLimit));
  }
  {
    TestClient more(addresses.back().c_str());
    EXPECT_FALSE(more.Connect(server->Port(), 500)) << "told once, not answered after";
  }
  TestClient forgotten(addresses.front().c_str());
  EXPECT_TRUE(forgotten.Join(server->Port(), "player", "1.0", 1000));
}

TEST_F(RoomServerFixture, ABotHostsPlayersFromOneAddressJoinWhenTheServerAllowsThem) {
  server->Stop();
  rooms::RoomServerOptions options;
  options.maxPeersPerAddress = 64;
  options.connectAttemptsPerAddress = 128;
  StartServer(options);
  for (int i = 0; i < 64; ++i) {
    TestClient& bot = NewClient("Бот " + std::to_string(i + 1));
    ASSERT_GT(bot.actor, 0) << i;
  }
  // The 65th is over the address's cap, and told so.
  TestClient extra;
  ASSERT_TRUE(extra.Connect(server->Port(), 1000));
  ASSERT_TRUE(extra.WaitDisconnected());
  EXPECT_EQ(extra.disconnectReason, static_cast<uint32_t>(DisconnectReason::AddressLimit));
}

// Forged requests from fresh addresses, ten for each of the server's places, take every slot;
// a real player still gets in at once: the request waiting longest gives way to a new one,
// and a real client acknowledges before its turn comes.
TEST_F(RoomServerFixture, AFloodFromFreshAddressesKeepsNoRealPlayerOut) {
  server->Stop();
  rooms::RoomServerOptions options;
  options.maxPeers = 8;
  StartServer(options);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(server->Port());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (uint32_t n = 1; n <= 80; ++n) {
    int sock = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl((127u << 24) | (2u << 16) | n);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
    std::vector<uint8_t> d = Connect(n);
    sendto(sock, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    close(sock);
  }
  TestClient player;
  EXPECT_TRUE(player.Join(server->Port(), "player", "1.0", 1000));
  EXPECT_GE(server->Stats().expiredHalfOpen, 1u);
}

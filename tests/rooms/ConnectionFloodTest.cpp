// Connection floods from one address against the real server on loopback: forged requests
// that are answered and never acknowledged (half-open connections) hold no player's place
// and lock nobody of their address out; a bot host's many players from one address get in
// once the server allows them.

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

TEST_F(RoomServerFixture, ForgedConnectionRequestsNeitherTakePlacesNorLockTheirAddressOut) {
  server->Stop();
  rooms::RoomServerOptions options;
  options.maxPeersPerAddress = 2;
  options.halfOpenTimeoutMs = 300;
  StartServer(options);

  // 33 requests from one address, one more than its burst of requests, none acknowledged.
  int sock = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(server->Port());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (uint32_t id = 1; id <= 33; ++id) {
    std::vector<uint8_t> d = Connect(id);
    sendto(sock, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  // A resent request is no new one: it takes nothing from the address's bucket.
  for (int again = 0; again < 5; ++again) {
    std::vector<uint8_t> d = Connect(1);
    sendto(sock, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  close(sock);

  // Players of that address still get in, as many as it may have connected: the half-open
  // connections count for nothing, and the bucket refills for the players' resent requests.
  TestClient first, second, third;
  ASSERT_TRUE(first.Join(server->Port(), "first", "1.0", 4000));
  ASSERT_TRUE(second.Join(server->Port(), "second", "1.0", 4000));
  EXPECT_FALSE(third.Connect(server->Port(), 800));
  EXPECT_GE(server->Stats().refusedConnections, 1u);

  // The forged ones are closed after the half-open timeout, freeing their slots.
  for (int i = 0; i < 200 && server->Stats().expiredHalfOpen < 32; ++i) first.Poll(10);
  EXPECT_EQ(server->Stats().expiredHalfOpen, 32u);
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
  TestClient extra;
  EXPECT_FALSE(extra.Connect(server->Port(), 800));  // the 65th is over the address's cap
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

// Load program: how long a real player waits to connect while forged connection requests
// flood the relay, from more addresses than the relay remembers and in the player's own name.
//
//   bench_connect_flood [--max-peers 64] [--rate 12000] [--addresses 70000] [--own-share 10]
//                       [--seconds 12]
//
// The relay runs on its own thread with --max-peers places. A flooder sends ENet CONNECT
// datagrams that are never acknowledged at --rate requests a second, cycling through
// --addresses loopback addresses from 127.1.0.0 on; one request in --own-share comes from the
// player's own address, 127.0.0.1 (0: none). Once a second a real ENet client connects from
// 127.0.0.1 and the program prints how long that took; at the end the median and the worst.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "server/rooms/RoomServer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t CHANNELS = 2;

void Be16(std::vector<uint8_t>& d, uint16_t v) {
  d.push_back(static_cast<uint8_t>(v >> 8));
  d.push_back(static_cast<uint8_t>(v));
}
void Be32(std::vector<uint8_t>& d, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) d.push_back(static_cast<uint8_t>(v >> shift));
}

// An ENet CONNECT as a client's first datagram carries it.
std::vector<uint8_t> ConnectDatagram(uint32_t connectId) {
  std::vector<uint8_t> d = {0x8F, 0xFF, 0x00, 0x00, 0x82, 0xFF, 0x00, 0x01};
  Be16(d, 0);
  d.push_back(0xFF);
  d.push_back(0xFF);
  Be32(d, 1392);
  Be32(d, 32768);
  Be32(d, CHANNELS);
  Be32(d, 0);
  Be32(d, 0);
  Be32(d, 5000);
  Be32(d, 2);
  Be32(d, 2);
  d.resize(d.size() + 4);
  std::memcpy(d.data() + d.size() - 4, &connectId, 4);
  Be32(d, 0);
  return d;
}

// Seconds a real client takes to connect; negative when it did not within `limit` seconds.
double ConnectSeconds(uint16_t port, double limit) {
  ENetHost* host = enet_host_create(nullptr, 1, CHANNELS, 0, 0);
  if (!host) return -1;
  ENetAddress address{};
  enet_address_set_host(&address, "127.0.0.1");
  address.port = port;
  const auto start = Clock::now();
  ENetPeer* peer = enet_host_connect(host, &address, CHANNELS, 0);
  double took = -1;
  ENetEvent event;
  while (peer && std::chrono::duration<double>(Clock::now() - start).count() < limit) {
    if (enet_host_service(host, &event, 5) > 0 && event.type == ENET_EVENT_TYPE_CONNECT) {
      took = std::chrono::duration<double>(Clock::now() - start).count();
      enet_peer_disconnect_now(peer, 0);
      break;
    }
  }
  enet_host_destroy(host);
  return took;
}

}  // namespace

int main(int argc, char** argv) {
  int maxPeers = 64, rate = 12000, addresses = 70000, ownShare = 10, seconds = 12;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const int v = std::atoi(argv[i + 1]);
    if (a == "--max-peers") maxPeers = v;
    else if (a == "--rate") rate = v;
    else if (a == "--addresses") addresses = std::max(1, v);
    else if (a == "--own-share") ownShare = std::max(0, v);
    else if (a == "--seconds") seconds = v;
  }
  if (enet_initialize() != 0) return 1;
  rooms::RoomServerOptions options;
  options.port = 0;
  options.maxPeers = static_cast<size_t>(maxPeers);
  rooms::RoomServer server(options);
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "relay: %s\n", error.c_str());
    return 1;
  }
  const uint16_t port = server.Port();
  server.RunInThread();

  std::atomic<bool> flooding{true};
  std::atomic<long> sent{0};
  std::thread flooder([&] {
    // One socket per request, bound to its source address.
    const double perSecond = rate;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto start = Clock::now();
    uint32_t n = 0;
    while (flooding) {
      const double due = std::chrono::duration<double>(Clock::now() - start).count() * perSecond;
      while (n < due && flooding) {
        ++n;
        int sock = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        const bool own = ownShare > 0 && n % static_cast<uint32_t>(ownShare) == 0;
        from.sin_addr.s_addr =
            own ? htonl(INADDR_LOOPBACK) : htonl((127u << 24) | ((1u << 16) + n % static_cast<uint32_t>(addresses)));
        if (sock >= 0 && bind(sock, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0) {
          std::vector<uint8_t> d = ConnectDatagram(n);
          sendto(sock, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
          ++sent;
        }
        if (sock >= 0) close(sock);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });

  std::this_thread::sleep_for(std::chrono::seconds(2));  // the flood fills the places first
  std::vector<double> times;
  int failures = 0;
  for (int i = 0; i < seconds - 2; ++i) {
    const auto round = Clock::now();
    const double took = ConnectSeconds(port, 5.0);
    if (took < 0) {
      ++failures;
      std::printf("player connect: failed within 5 s\n");
    } else {
      times.push_back(took);
      std::printf("player connect: %.3f s\n", took);
    }
    std::this_thread::sleep_until(round + std::chrono::seconds(1));
  }
  flooding = false;
  flooder.join();
  const rooms::RoomServerStats stats = server.Stats();
  server.Stop();
  std::printf("relay: %llu half-open requests closed or displaced, %llu refused\n",
              static_cast<unsigned long long>(stats.expiredHalfOpen),
              static_cast<unsigned long long>(stats.refusedConnections));
  std::sort(times.begin(), times.end());
  const double median = times.empty() ? -1 : times[times.size() / 2];
  const double worst = failures ? 5.0 : times.empty() ? -1 : times.back();
  std::printf("connect flood: %ld forged requests at %d a second from %d addresses, one in %d in the player's name, %d places\n",
              sent.load(), rate, addresses, ownShare, maxPeers);
  std::printf("player connect under the flood: median %.3f s, worst %.3f s, %d of %zu failed\n", median, worst,
              failures, times.size() + failures);
  enet_deinitialize();
  return 0;
}

// What one tank state update costs on the wire above UDP/IP: one room of 12 players on the
// real room server on loopback, each streaming its tank state at 20 Hz as the tank writes it
// (TankStateStream::Write, the record packed for the wire), wrapped as the game's network
// view wraps it (one byte-array item of a stream), and nothing else. ENet
// counts the UDP payload it sends and receives (its own headers, command framing,
// acknowledgements and pings included), so the bytes of a state are
//   up:   what the players sent / states they sent            (player to server)
//   down: what the players received / states they received    (server to player)
// with ENet's aggregation of several commands in one datagram counted as it happens.
//
//   bench_wire_bytes [--seconds 3]

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "net/TankStateStream.h"
#include "platform/multiplayer/Stream.h"
#include "protocol/MessageCodec.h"
#include "server/rooms/RoomServer.h"

using namespace protocol;

namespace {

constexpr int PLAYERS = 12;
constexpr int64_t STATE_INTERVAL_NS = 50'000'000;  // 20 Hz

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct Player {
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  int32_t actor = 0;
  int32_t view = 0;
  bool joined = false;
  int64_t nextState = 0;
};

void Send(Player& p, const Message& m, bool reliable) {
  std::vector<uint8_t> bytes = Encode(m);
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (enet_peer_send(p.peer, reliable ? RELIABLE_CHANNEL : UNRELIABLE_CHANNEL, packet) != 0) enet_packet_destroy(packet);
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 3;
  for (int i = 1; i + 1 < argc; i += 2)
    if (std::string(argv[i]) == "--seconds") seconds = std::max(1, std::atoi(argv[i + 1]));
  enet_initialize();
  rooms::RoomServerOptions options;
  options.port = 0;
  options.lobbyStatsIntervalMs = 0;  // nothing but the states once the room is set up
  rooms::RoomServer server(options);
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "server: %s\n", error.c_str());
    return 1;
  }
  server.RunInThread();

  ENetAddress address{};
  enet_address_set_host_ip(&address, "127.0.0.1");
  address.port = server.Port();
  std::vector<Player> players(PLAYERS);
  for (Player& p : players) {
    p.host = enet_host_create(nullptr, 1, CHANNEL_COUNT, 0, 0);
    if (!p.host) return 1;
    p.peer = enet_host_connect(p.host, &address, CHANNEL_COUNT, 0);
  }
  // Connect, greet, join and create each player's view.
  int64_t deadline = NowNs() + 20'000'000'000;
  for (int joined = 0; joined < PLAYERS;) {
    if (NowNs() > deadline) {
      std::fprintf(stderr, "the players could not join\n");
      return 1;
    }
    for (size_t i = 0; i < players.size(); ++i) {
      Player& p = players[i];
      ENetEvent ev;
      while (enet_host_service(p.host, &ev, 0) > 0) {
        if (ev.type == ENET_EVENT_TYPE_CONNECT) {
          Send(p, Hello{"bench", "p" + std::to_string(i)}, true);
        } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
          DecodeResult r = Decode(std::span<const uint8_t>(ev.packet->data, ev.packet->dataLength));
          enet_packet_destroy(ev.packet);
          if (auto* w = std::get_if<Welcome>(&r.message)) {
            p.actor = w->actor;
            Send(p, JoinOrCreateRoom{"wire", PLAYERS, true, true, {}, {}}, true);
          } else if (std::get_if<JoinedRoom>(&r.message)) {
            p.view = p.actor * 1000 + 1;
            Send(p, Instantiate{"T-50", {}, {}, p.view, {}}, true);
          } else if (auto* o = std::get_if<ObjectInstantiated>(&r.message); o && o->viewId == p.view && !p.joined) {
            p.joined = true;
            ++joined;
          }
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // Let the joins' reliable traffic and its acknowledgements settle, then count from zero.
  std::vector<TankStateStream> tanks(players.size());
  size_t stateBytes = 0;
  auto pump = [&](int64_t until, bool stream, uint64_t& sent, uint64_t& received) {
    while (NowNs() < until) {
      int64_t now = NowNs();
      for (Player& p : players) {
        if (stream && now >= p.nextState) {
          // A tank on the move somewhere on a map.
          const float t = static_cast<float>(now % 60'000'000'000 / 1'000'000) * 0.001f;
          const float i = static_cast<float>(&p - players.data());
          const ByteArray& state = tanks[&p - players.data()].Write(
              {30 + 20 * std::sin(t * 0.1f + i), -10 + 15 * std::cos(t * 0.1f + i)}, 90 + 40 * t, -170 + 3 * t, 11.5f,
              now / 1'000'000, 40);
          stateBytes = state.size();
          ByteArray items;
          mp::Stream::Encode({Value(state)}, items);
          Send(p, State{p.view, items}, false);
          p.nextState += STATE_INTERVAL_NS;
          ++sent;
        }
        ENetEvent ev;
        while (enet_host_service(p.host, &ev, 0) > 0) {
          if (ev.type != ENET_EVENT_TYPE_RECEIVE) continue;
          DecodeResult r = Decode(std::span<const uint8_t>(ev.packet->data, ev.packet->dataLength));
          enet_packet_destroy(ev.packet);
          if (std::get_if<StateReceived>(&r.message)) ++received;
        }
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  };
  uint64_t sent = 0, received = 0;
  pump(NowNs() + 500'000'000, false, sent, received);
  int64_t start = NowNs();
  for (Player& p : players) {
    p.host->totalSentData = p.host->totalReceivedData = 0;
    p.nextState = start + static_cast<int64_t>(&p - players.data()) * STATE_INTERVAL_NS / PLAYERS;
  }
  sent = received = 0;
  pump(start + int64_t{seconds} * 1'000'000'000, true, sent, received);
  uint64_t up = 0, down = 0;
  for (Player& p : players) {
    up += p.host->totalSentData;
    down += p.host->totalReceivedData;
  }
  for (Player& p : players) {
    enet_peer_disconnect_now(p.peer, 0);
    enet_host_flush(p.host);
    enet_host_destroy(p.host);
  }
  server.Stop();

  std::printf("wire bytes: 1 room of %d players, %zu-byte tank states (in a stream item) at 20 Hz for %d s\n",
              PLAYERS, stateBytes, seconds);
  std::printf("  states sent %llu, received %llu\n", static_cast<unsigned long long>(sent),
              static_cast<unsigned long long>(received));
  std::printf("  up   (player to server) %6.2f bytes per state above UDP\n", sent ? double(up) / sent : 0.0);
  std::printf("  down (server to player) %6.2f bytes per state above UDP\n", received ? double(down) / received : 0.0);
  return 0;
}

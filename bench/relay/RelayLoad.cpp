// Relay load program: R rooms of 12 players against the real room server on loopback.
// Every player streams a 14-byte state at 20 Hz and raises an event once a second. Prints
// the messages delivered per second, the server thread's CPU seconds per second and the
// one-way relay latency (send to receive, same clock) p50 / p99.
//
//   bench_relay [--rooms 80] [--seconds 10] [--threads N] [--spin 1|0]
//               [--relay rooms|minimal|both] [--rounds 2] [--batch 1|0] [--nodes 1]
//
// --nodes N runs N room servers as room nodes behind one lobby (an in-process directory),
// each on a thread of its own: every player connects to the first, which sends each new
// room to the least loaded node, and follows the redirect there. The server CPU is the sum
// of the nodes' threads; the client threads' CPU shows whether the load program kept up.
//
// --relay minimal runs the same load against MinimalRelay, the least an ENet relay does, as
// a yardstick measured on the same machine; --relay both runs the two in turns (rounds
// slices each) and prints them side by side. --batch 0 turns the room server's datagram
// batching off (RoomServerOptions::batchDatagrams).
//
// With --spin 1 (the default) the client threads poll their sockets without sleeping: a
// sleeping receiver makes every delivery wake a thread, a cost the sender's kernel call pays
// and that would be charged to the server rather than to the relay's own work.

#include <enet/enet.h>
#include <poll.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "MinimalRelay.h"
#include "protocol/MessageCodec.h"
#include "server/rooms/RoomServer.h"

using namespace protocol;

namespace {

constexpr int PLAYERS_PER_ROOM = 12;
constexpr int64_t STATE_INTERVAL_NS = 50'000'000;   // 20 Hz
constexpr int64_t EVENT_INTERVAL_NS = 1'000'000'000;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double CpuSeconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The CPU time a group of threads has used so far, read from their own clocks.
class ThreadsCpu {
 public:
  explicit ThreadsCpu(std::vector<std::thread>& threads) : clocks_(threads.size()) {
    for (size_t i = 0; i < threads.size(); ++i) pthread_getcpuclockid(threads[i].native_handle(), &clocks_[i]);
  }
  double Seconds() const {
    double sum = 0;
    for (clockid_t c : clocks_) sum += CpuSeconds(c);
    return sum;
  }

 private:
  std::vector<clockid_t> clocks_;
};

struct BenchClient {
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  int32_t actor = 0;
  int32_t view = 0;
  bool joined = false;
  int64_t nextState = 0;
  int64_t nextEvent = 0;
  Redirect redirect;  // set (request != 0) while following a lobby's redirect
};

void SendMessage(BenchClient& c, const Message& m, bool reliable) {
  std::vector<uint8_t> bytes = Encode(m);
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (enet_peer_send(c.peer, reliable ? RELIABLE_CHANNEL : UNRELIABLE_CHANNEL, packet) != 0) enet_packet_destroy(packet);
  enet_host_flush(c.host);
}

struct Shared {
  uint16_t port = 0;
  std::atomic<int> ready{0};
  std::atomic<bool> measuring{false};
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> received{0};
  std::atomic<int> failed{0};
  bool spin = true;  // clients poll without sleeping, so deliveries need no wake-ups
  bool minimal = false;  // the yardstick relay: no protocol, a 4-byte sender header
};

void ConnectTo(BenchClient& c, uint16_t port, enet_uint32 data) {
  ENetAddress address{};
  enet_address_set_host_ip(&address, "127.0.0.1");
  address.port = port;
  c.peer = enet_host_connect(c.host, &address, CHANNEL_COUNT, data);
}

// One thread driving a share of the clients: connect and join, then send on schedule and
// receive whatever is readable.
class ClientThread {
 public:
  ClientThread(Shared& s, std::vector<int> roomsOfClients) : shared(s), rooms(std::move(roomsOfClients)) {}

  void Run() {
    if (!Setup()) {
      shared.failed.fetch_add(1);
      return;
    }
    shared.ready.fetch_add(1);
    Loop();
    for (BenchClient& c : clients) {
      enet_peer_disconnect_now(c.peer, 0);
      enet_host_flush(c.host);
      enet_host_destroy(c.host);
    }
  }

  std::vector<uint32_t> latenciesUs;

 private:
  bool Fail(const std::string& why) {
    std::fprintf(stderr, "client thread: %s\n", why.c_str());
    return false;
  }

  bool Setup() {
    clients.resize(rooms.size());
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = shared.port;
    for (BenchClient& c : clients) {
      c.host = enet_host_create(nullptr, 1, CHANNEL_COUNT, 0, 0);
      if (!c.host) return Fail("no ENet host");
      // The minimal relay groups peers by the number sent with the connect request.
      c.peer = enet_host_connect(c.host, &address, CHANNEL_COUNT, static_cast<enet_uint32>(rooms[&c - clients.data()]));
    }
    // Connect, greet, join the room and create the player's view, all clients at once.
    int64_t deadline = NowNs() + 20'000'000'000;
    size_t done = 0;
    std::vector<int> stage(clients.size(), 0);
    while (done < clients.size()) {
      if (NowNs() > deadline) return Fail("not all in within 20 s (" + std::to_string(done) + " of " + std::to_string(clients.size()) + ")");
      for (size_t i = 0; i < clients.size(); ++i) {
        BenchClient& c = clients[i];
        ENetEvent ev;
        while (enet_host_service(c.host, &ev, 0) > 0) {
          if (ev.type == ENET_EVENT_TYPE_CONNECT && shared.minimal) {
            c.view = 1;  // any valid view id: the minimal relay reads nothing
            c.joined = true;
            ++done;
          } else if (ev.type == ENET_EVENT_TYPE_CONNECT) {
            SendMessage(c, Hello{"bench", "p" + std::to_string(i)}, true);
          } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
            DecodeResult r = Decode(std::span<const uint8_t>(ev.packet->data, ev.packet->dataLength));
            enet_packet_destroy(ev.packet);
            if (auto* w = std::get_if<Welcome>(&r.message)) {
              c.actor = w->actor;
              if (c.redirect.request != 0)
                SendMessage(c, EnterRedirected{c.redirect.request, c.redirect.roomName, PLAYERS_PER_ROOM, true, true, {}, {}},
                            true);
              else
                SendMessage(c, JoinOrCreateRoom{"bench-" + std::to_string(rooms[i]), PLAYERS_PER_ROOM, true, true, {}, {}},
                            true);
            } else if (auto* to = std::get_if<Redirect>(&r.message)) {
              // The room is on another node: there, as the game's client does.
              c.redirect = *to;
              enet_peer_disconnect_now(c.peer, 0);
              ConnectTo(c, static_cast<uint16_t>(to->port), 0);
              break;
            } else if (std::get_if<JoinedRoom>(&r.message)) {
              c.view = c.actor * 1000 + 1;
              SendMessage(c, Instantiate{"T-50", {}, {}, c.view, {}}, true);
            } else if (auto* o = std::get_if<ObjectInstantiated>(&r.message)) {
              if (o->viewId == c.view && !c.joined) {
                c.joined = true;
                ++done;
              }
            }
          } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
            return Fail("disconnected while joining, stage " + std::to_string(c.joined));
          }
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  void Loop() {
    std::mt19937_64 rng(reinterpret_cast<uintptr_t>(this));
    int64_t start = NowNs();
    for (BenchClient& c : clients) {
      c.nextState = start + static_cast<int64_t>(rng() % STATE_INTERVAL_NS);
      c.nextEvent = start + static_cast<int64_t>(rng() % EVENT_INTERVAL_NS);
    }
    std::vector<pollfd> fds(clients.size());
    for (size_t i = 0; i < clients.size(); ++i) fds[i] = pollfd{clients[i].host->socket, POLLIN, 0};
    int64_t nextSweep = start;
    uint8_t state[14] = {};
    while (!shared.stop.load(std::memory_order_relaxed)) {
      int64_t now = NowNs();
      int64_t nextDue = now + 1'000'000;
      for (BenchClient& c : clients) {
        if (now >= c.nextState) {
          std::memcpy(state, &now, sizeof now);  // the send time rides in the state bytes
          SendMessage(c, State{c.view, ByteArray(state, state + sizeof state)}, false);
          c.nextState += STATE_INTERVAL_NS;
        }
        if (now >= c.nextEvent) {
          SendMessage(c, RaiseEvent{1, Receivers::Others, Value(int64_t{now})}, true);
          c.nextEvent += EVENT_INTERVAL_NS;
        }
        nextDue = std::min({nextDue, c.nextState, c.nextEvent});
      }
      int waitMs = shared.spin ? 0 : static_cast<int>(std::max<int64_t>(0, (nextDue - NowNs()) / 1'000'000));
      if (poll(fds.data(), fds.size(), waitMs) > 0) {
        for (size_t i = 0; i < fds.size(); ++i)
          if (fds[i].revents & POLLIN) Receive(clients[i]);
      }
      if (NowNs() >= nextSweep) {  // acknowledgements and pings of quiet hosts
        for (BenchClient& c : clients) Receive(c);
        nextSweep = NowNs() + 10'000'000;
      }
    }
  }

  void Receive(BenchClient& c) {
    ENetEvent ev;
    int got = enet_host_service(c.host, &ev, 0);
    while (got > 0) {
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        int64_t now = NowNs();
        // The minimal relay passes the sender's own message on behind a 4-byte header.
        size_t skip = shared.minimal ? std::min<size_t>(4, ev.packet->dataLength) : 0;
        DecodeResult r = Decode(std::span<const uint8_t>(ev.packet->data + skip, ev.packet->dataLength - skip));
        enet_packet_destroy(ev.packet);
        int64_t sent = 0;
        if (auto* s = std::get_if<StateReceived>(&r.message); s && s->data.size() == 14) {
          std::memcpy(&sent, s->data.data(), sizeof sent);
        } else if (auto* e = std::get_if<EventReceived>(&r.message)) {
          if (const int64_t* t = e->payload.As<int64_t>()) sent = *t;
        } else if (auto* st = std::get_if<State>(&r.message); st && st->data.size() == 14) {
          std::memcpy(&sent, st->data.data(), sizeof sent);
        } else if (auto* re = std::get_if<RaiseEvent>(&r.message)) {
          if (const int64_t* t = re->payload.As<int64_t>()) sent = *t;
        }
        if (sent != 0 && shared.measuring.load(std::memory_order_relaxed)) {
          shared.received.fetch_add(1, std::memory_order_relaxed);
          latenciesUs.push_back(static_cast<uint32_t>(std::max<int64_t>(0, now - sent) / 1000));
        }
      }
      got = enet_host_check_events(c.host, &ev);
    }
  }

  Shared& shared;
  std::vector<int> rooms;
  std::vector<BenchClient> clients;
};

struct RunResult {
  bool ok = false;
  double wall = 0, received = 0, queued = 0, delivered = 0, serverCpu = 0, clientCpu = 0;
  uint64_t dropped = 0, floodDropped = 0;
  uint64_t datagrams = 0, sendCalls = 0;  // batched by the room server
  std::vector<uint32_t> latenciesUs;
};

// One measurement of one relay: start it, bring the players in, measure, tear down.
RunResult RunOnce(bool minimal, int roomCount, int seconds, int threads, bool spin, bool batch, int nodeCount) {
  RunResult result;
  const int players = roomCount * PLAYERS_PER_ROOM;
  rooms::RoomServerOptions options;
  options.maxPeers = static_cast<size_t>(players) + 16;
  options.maxPeersPerAddress = options.maxPeers;  // every client comes from 127.0.0.1
  options.connectAttemptsPerAddress = static_cast<size_t>(players) * 4;
  options.lobbyStatsIntervalMs = 0;
  options.batchDatagrams = batch;
  if (!minimal && nodeCount > 1) options.directory = std::make_shared<rooms::InProcessNodeDirectory>();
  std::vector<std::unique_ptr<rooms::RoomServer>> servers;
  for (int n = 0; n < (minimal ? 1 : nodeCount); ++n) servers.push_back(std::make_unique<rooms::RoomServer>(options));
  rooms::RoomServer& server = *servers[0];  // the lobby
  bench::MinimalRelay yardstick(options.maxPeers);
  std::string error;
  if (minimal && !yardstick.Start(&error)) {
    std::fprintf(stderr, "server: %s\n", error.c_str());
    return result;
  }
  for (auto& s : servers)
    if (!minimal && !s->Start(&error)) {
      std::fprintf(stderr, "server: %s\n", error.c_str());
      return result;
    }
  std::atomic<bool> serverStop{false};
  std::vector<std::thread> serverThreads;
  for (auto& s : servers) {
    rooms::RoomServer* node = s.get();
    serverThreads.emplace_back([&, node] {
      pthread_setname_np(pthread_self(), "relay-server");
      while (!serverStop.load(std::memory_order_relaxed)) {
        if (minimal)
          yardstick.Service(1);
        else
          node->Service(1);
      }
    });
  }
  // The lobby learns of the other nodes from its heartbeat: players come once it has.
  if (servers.size() > 1) std::this_thread::sleep_for(std::chrono::milliseconds(options.heartbeatIntervalMs + 300));
  const ThreadsCpu serverCpu(serverThreads);
  auto statsNow = [&] {
    rooms::RoomServerStats sum;
    for (auto& s : servers) {
      const rooms::RoomServerStats one = s->Stats();
      sum.receivedMessages += one.receivedMessages;
      sum.deliveredMessages += one.deliveredMessages;
      sum.droppedMessages += one.droppedMessages;
      sum.floodDroppedMessages += one.floodDroppedMessages;
      sum.sentDatagrams += one.sentDatagrams;
      sum.sendCalls += one.sendCalls;
    }
    return sum;
  };

  Shared shared;
  shared.port = minimal ? yardstick.Port() : server.Port();
  shared.spin = spin;
  shared.minimal = minimal;
  std::vector<std::vector<int>> shares(static_cast<size_t>(threads));
  for (int p = 0; p < players; ++p) shares[static_cast<size_t>(p % threads)].push_back(p / PLAYERS_PER_ROOM);
  std::vector<std::unique_ptr<ClientThread>> workers;
  std::vector<std::thread> running;
  for (auto& share : shares) workers.push_back(std::make_unique<ClientThread>(shared, share));
  for (auto& w : workers) running.emplace_back([&w] { w->Run(); });
  const ThreadsCpu clientCpu(running);

  while (shared.ready.load() + shared.failed.load() < threads) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (shared.failed.load() > 0) {
    std::fprintf(stderr, "some clients could not join the %s relay (%d of %d client threads failed)\n",
                 minimal ? "minimal" : "room", shared.failed.load(), threads);
    shared.stop = true;
    for (auto& t : running) t.join();
    serverStop = true;
    for (auto& t : serverThreads) t.join();
    return result;
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));  // settle: every schedule running
  if (servers.size() > 1) {
    // Where the lobby put the rooms (the relay's own gauge, readable from any thread).
    std::printf("rooms per node      ");
    for (auto& s : servers) {
      const std::string text = s->MetricsText();
      const size_t at = text.find("\ntanks_rooms_rooms ");
      std::printf(" %s", at == std::string::npos ? "?" : text.substr(at + 19, text.find('\n', at + 1) - at - 19).c_str());
    }
    std::printf("\n");
  }

  rooms::RoomServerStats before = statsNow();
  uint64_t yardstickBefore = yardstick.Delivered();
  double cpuBefore = serverCpu.Seconds();
  double clientsBefore = clientCpu.Seconds();
  int64_t wallBefore = NowNs();
  shared.measuring = true;
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  shared.measuring = false;
  result.wall = static_cast<double>(NowNs() - wallBefore) * 1e-9;
  result.serverCpu = serverCpu.Seconds() - cpuBefore;
  result.clientCpu = clientCpu.Seconds() - clientsBefore;
  rooms::RoomServerStats after = statsNow();
  uint64_t yardstickAfter = yardstick.Delivered();

  shared.stop = true;
  for (auto& t : running) t.join();
  serverStop = true;
  for (auto& t : serverThreads) t.join();

  for (auto& w : workers) result.latenciesUs.insert(result.latenciesUs.end(), w->latenciesUs.begin(), w->latenciesUs.end());
  result.delivered = static_cast<double>(shared.received.load());
  result.queued = minimal ? static_cast<double>(yardstickAfter - yardstickBefore)
                          : static_cast<double>(after.deliveredMessages - before.deliveredMessages);
  result.received = static_cast<double>(after.receivedMessages - before.receivedMessages);
  result.dropped = after.droppedMessages - before.droppedMessages;
  result.floodDropped = after.floodDroppedMessages - before.floodDroppedMessages;
  result.datagrams = after.sentDatagrams - before.sentDatagrams;
  result.sendCalls = after.sendCalls - before.sendCalls;
  result.ok = true;
  return result;
}

void Merge(RunResult& into, RunResult&& run) {
  into.ok = run.ok;
  into.wall += run.wall;
  into.received += run.received;
  into.queued += run.queued;
  into.delivered += run.delivered;
  into.serverCpu += run.serverCpu;
  into.clientCpu += run.clientCpu;
  into.dropped += run.dropped;
  into.floodDropped += run.floodDropped;
  into.datagrams += run.datagrams;
  into.sendCalls += run.sendCalls;
  into.latenciesUs.insert(into.latenciesUs.end(), run.latenciesUs.begin(), run.latenciesUs.end());
}

double Percentile(const std::vector<uint32_t>& sorted, double q) {
  if (sorted.empty()) return 0;
  return sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size())))] / 1000.0;
}

// Prints one relay's figures; returns its p99.
double Report(bool minimal, RunResult& r, int roomCount, int threads, bool spin, int nodeCount = 1) {
  std::sort(r.latenciesUs.begin(), r.latenciesUs.end());
  const double wall = r.wall > 0 ? r.wall : 1;
  const double cpuPerSecond = r.serverCpu / wall;
  const double delivered = r.delivered / wall;
  std::printf("%s relay: rooms %d, players %d, client threads %d, nodes %d, measured %.1f s\n",
              minimal ? "minimal" : "room", roomCount, roomCount * PLAYERS_PER_ROOM, threads, minimal ? 1 : nodeCount,
              r.wall);
  if (!minimal) std::printf("server received      %10.0f messages/s\n", r.received / wall);
  std::printf("server queued        %10.0f messages/s\n", r.queued / wall);
  std::printf("clients received     %10.0f messages/s\n", delivered);
  std::printf("server CPU           %10.3f s/s\n", cpuPerSecond);
  std::printf("client threads CPU   %10.3f s/s (of %d threads)\n", r.clientCpu / wall, threads);
  std::printf("delivered per CPU-s  %10.0f messages\n", cpuPerSecond > 0 ? delivered / cpuPerSecond : 0);
  std::printf("relay latency p50    %10.3f ms\n", Percentile(r.latenciesUs, 0.50));
  std::printf("relay latency p99    %10.3f ms\n", Percentile(r.latenciesUs, 0.99));
  std::printf("relay latency p99.9  %10.3f ms\n", Percentile(r.latenciesUs, 0.999));
  if (!minimal) {
    std::printf("dropped by server    %10llu (flood %llu)\n", static_cast<unsigned long long>(r.dropped),
                static_cast<unsigned long long>(r.floodDropped));
    if (r.sendCalls > 0)
      std::printf("datagrams            %10.0f /s, %.2f messages each, %.1f per send call\n", r.datagrams / wall,
                  r.datagrams ? r.queued / static_cast<double>(r.datagrams) : 0,
                  static_cast<double>(r.datagrams) / static_cast<double>(r.sendCalls));
    else
      std::printf("datagrams            one system call each (not batched)\n");
  }
  // Spinning client threads should each get a whole core. When other work on the machine
  // takes their cores, deliveries wait in the clients' sockets and the latency measures the
  // machine's load rather than the relay.
  if (spin && r.clientCpu / wall < 0.9 * threads)
    std::printf("warning: client threads got %.2f of %d cores; latency figures are not the relay's\n",
                r.clientCpu / wall, threads);
  return Percentile(r.latenciesUs, 0.99);
}

}  // namespace

int main(int argc, char** argv) {
  int roomCount = 80;
  int seconds = 10;
  int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / 3, 1, 4);
  bool spin = true;
  std::string relay = "rooms";
  int rounds = 2;
  bool batch = true;
  int nodes = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    int value = std::atoi(argv[i + 1]);
    if (flag == "--relay") relay = argv[i + 1];
    else if (flag == "--rooms") roomCount = std::max(1, value);
    else if (flag == "--seconds") seconds = std::max(1, value);
    else if (flag == "--threads") threads = std::max(1, value);
    else if (flag == "--spin") spin = value != 0;
    else if (flag == "--rounds") rounds = std::max(1, value);
    else if (flag == "--batch") batch = value != 0;
    else if (flag == "--nodes") nodes = std::clamp(value, 1, 16);
  }
  enet_initialize();
  // "both": the room server and the minimal relay in turns, each for `rounds` slices of
  // the time, so both meet the same machine: on a shared machine the load of the moment
  // moves the latency more than any relay does.
  const bool both = relay == "both";
  const bool minimalOnly = relay == "minimal";
  RunResult room, yardstick;
  const int slices = both ? rounds : 1;
  const int slice = std::max(1, seconds / slices);
  for (int round = 0; round < slices; ++round) {
    if (!minimalOnly) {
      Merge(room, RunOnce(false, roomCount, slice, threads, spin, batch, nodes));
      if (!room.ok) return 1;
    }
    if (both || minimalOnly) {
      Merge(yardstick, RunOnce(true, roomCount, slice, threads, spin, batch, 1));
      if (!yardstick.ok) return 1;
    }
  }
  double roomP99 = 0, minimalP99 = 0;
  if (!minimalOnly) roomP99 = Report(false, room, roomCount, threads, spin, nodes);
  if (both || minimalOnly) minimalP99 = Report(true, yardstick, roomCount, threads, spin);
  if (both) {
    auto rate = [](const RunResult& r) { return r.serverCpu > 0 ? r.delivered / r.serverCpu : 0; };
    std::printf("side by side: delivered per CPU-s ratio %.2f, p99 room %.3f ms, minimal %.3f ms\n",
                rate(yardstick) > 0 ? rate(room) / rate(yardstick) : 0, roomP99, minimalP99);
  }
  return 0;
}

// Load program: the relay's memory under players who flood networked objects.
//
//   bench_instantiation_flood [--players 48] [--objects 512] [--payload 8000] [--unbudgeted]
//
// The relay runs in a child process. Each player opens its own room and instantiates --objects
// objects carrying --payload bytes, at most 16 unanswered at a time (under the flood guard's
// rate, so nothing is dropped for speed). The program prints the relay process's resident
// memory before and after, and how many instantiations it stored and refused. --unbudgeted
// lifts the relay's object byte budgets, to show what they save.
#include <enet/enet.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "protocol/MessageCodec.h"
#include "server/rooms/RoomServer.h"

using namespace protocol;

namespace {

using Clock = std::chrono::steady_clock;

long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      return value;
    }
    status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return 0;
}

struct FloodClient {
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  int32_t actor = 0;
  int stage = 0;  // 0 connecting, 1 greeted, 2 in its room
  int sent = 0;
  int stored = 0;
  int refused = 0;
  int lost = 0;  // sent and never answered (the relay drops sends to a peer it cannot keep up with)
  Clock::time_point lastAnswer;
};

void SendMessage(FloodClient& c, const Message& m) {
  std::vector<uint8_t> bytes = Encode(m);
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  if (enet_peer_send(c.peer, RELIABLE_CHANNEL, packet) != 0) enet_packet_destroy(packet);
}

// Services every client once; returns how many are done (all answers in).
int Pump(std::vector<FloodClient>& clients, int objects, int index) {
  int done = 0;
  for (FloodClient& c : clients) {
    ENetEvent ev;
    while (enet_host_service(c.host, &ev, 0) > 0) {
      if (ev.type == ENET_EVENT_TYPE_CONNECT) {
        SendMessage(c, Hello{"bench", "flooder" + std::to_string(&c - clients.data())});
      } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        DecodeResult r = Decode(std::span<const uint8_t>(ev.packet->data, ev.packet->dataLength));
        enet_packet_destroy(ev.packet);
        if (!r.Ok()) continue;
        if (auto* w = std::get_if<Welcome>(&r.message)) {
          c.actor = w->actor;
          c.stage = 1;
          SendMessage(c, JoinOrCreateRoom{"flood-" + std::to_string(index) + "-" + std::to_string(c.actor), 1, true,
                                          true, {}, {}});
        } else if (std::get_if<JoinedRoom>(&r.message)) {
          c.stage = 2;
        } else if (auto* o = std::get_if<ObjectInstantiated>(&r.message)) {
          if (o->owner == c.actor) {
            ++c.stored;
            c.lastAnswer = Clock::now();
          }
        } else if (auto* f = std::get_if<OperationFailed>(&r.message)) {
          if (f->request == static_cast<uint8_t>(MessageCode::Instantiate)) {
            ++c.refused;
            c.lastAnswer = Clock::now();
          }
        }
      }
    }
    if (c.stored + c.refused + c.lost >= objects) ++done;
  }
  return done;
}

}  // namespace

int main(int argc, char** argv) {
  int players = 48, objects = 512, payload = 8000;
  bool unbudgeted = false;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--unbudgeted") {
      unbudgeted = true;
      continue;
    }
    if (i + 1 >= argc) break;
    const int value = std::atoi(argv[++i]);
    if (flag == "--players") players = std::max(1, value);
    else if (flag == "--objects") objects = std::max(1, value);
    else if (flag == "--payload") payload = std::max(0, value);
  }

  rooms::RoomServerOptions options;
  options.maxPeersPerAddress = static_cast<size_t>(players) + 8;  // every client is on 127.0.0.1
  options.connectAttemptsPerAddress = static_cast<size_t>(players) + 8;
  if (unbudgeted) {
    options.storedBytesPerPlayer = options.storedBytesPerRoom = options.storedBytesPerServer =
        std::numeric_limits<size_t>::max() / 4;
  }
  int channel[2];
  if (pipe(channel) != 0) return 1;
  const pid_t relay = fork();
  if (relay == 0) {
    close(channel[0]);
    rooms::RoomServer server(options);
    std::string error;
    uint16_t port = 0;
    if (server.Start(&error)) {
      server.RunInThread();
      port = server.Port();
    } else {
      std::fprintf(stderr, "relay failed to start: %s\n", error.c_str());
    }
    if (write(channel[1], &port, sizeof port) != sizeof port || port == 0) _exit(1);
    for (;;) pause();
  }
  close(channel[1]);
  uint16_t port = 0;
  if (read(channel[0], &port, sizeof port) != sizeof port || port == 0) return 1;
  auto stopRelay = [&] {
    kill(relay, SIGKILL);
    waitpid(relay, nullptr, 0);
  };

  std::vector<FloodClient> clients(players);
  ENetAddress address{};
  enet_address_set_host_ip(&address, "127.0.0.1");
  address.port = port;
  for (FloodClient& c : clients) {
    c.host = enet_host_create(nullptr, 1, CHANNEL_COUNT, 0, 0);
    c.peer = enet_host_connect(c.host, &address, CHANNEL_COUNT, 0);
  }
  auto deadline = Clock::now() + std::chrono::seconds(20);
  for (;;) {
    Pump(clients, objects, 0);
    int inRooms = 0;
    for (const FloodClient& c : clients) inRooms += c.stage == 2;
    if (inRooms == players) break;
    if (Clock::now() > deadline) {
      std::fprintf(stderr, "only %d of %d players reached their rooms\n", inRooms, players);
      stopRelay();
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const long before = ResidentKb(relay);

  // At most 16 unanswered instantiations a player, and 150 a second: under the flood guard.
  const Instantiate heavy{"T-50", {}, {}, 0, {Value(ByteArray(static_cast<size_t>(payload), 0x5A))}};
  const auto start = Clock::now();
  for (FloodClient& c : clients) c.lastAnswer = start;
  deadline = start + std::chrono::seconds(20 + objects / 50);
  for (;;) {
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const int due = std::min(objects, static_cast<int>(elapsed * 150) + 1);
    for (FloodClient& c : clients) {
      // Answers missing for half a second are taken as lost, so the flood goes on.
      const int unanswered = c.sent - c.stored - c.refused - c.lost;
      if (unanswered > 0 && Clock::now() - c.lastAnswer > std::chrono::milliseconds(500)) {
        c.lost += unanswered;
        c.lastAnswer = Clock::now();
      }
      while (c.sent < due && c.sent - c.stored - c.refused - c.lost < 16) {
        SendMessage(c, heavy);
        ++c.sent;
      }
      enet_host_flush(c.host);
    }
    if (Pump(clients, objects, 0) == players) break;
    if (Clock::now() > deadline) {
      std::fprintf(stderr, "timed out waiting for the relay's answers\n");
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const long after = ResidentKb(relay);

  long stored = 0, refused = 0, lost = 0;
  for (const FloodClient& c : clients) {
    stored += c.stored;
    refused += c.refused;
    lost += c.lost;
  }
  std::printf("players            %d, each in its own room, %d objects of %d payload bytes\n", players, objects,
              payload);
  std::printf("budgets            %s\n", unbudgeted ? "lifted" : "defaults (per player, room, server)");
  std::printf("stored / refused   %ld / %ld (%ld unanswered)\n", stored, refused, lost);
  std::printf("relay resident     %.1f MB before, %.1f MB after, +%.1f MB\n", before / 1024.0, after / 1024.0,
              (after - before) / 1024.0);
  for (FloodClient& c : clients) {
    enet_peer_disconnect_now(c.peer, 0);
    enet_host_flush(c.host);
    enet_host_destroy(c.host);
  }
  stopRelay();
  return 0;
}

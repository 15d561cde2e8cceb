// The network side of the room service: the ENet host, the datagram intercept, connections,
// flood control, timers and sending. Message handling is in RoomServerHandlers.cpp.

#include "server/rooms/RoomServer.h"

#include <arpa/inet.h>
#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>

#include "protocol/Limits.h"
#include "protocol/MessageCodec.h"
#include "protocol/Recording.h"
#include "server/metrics/LogLine.h"
#include "server/metrics/Metrics.h"
#include "server/rooms/DatagramFilter.h"
#include "server/rooms/EnetLibrary.h"
#include "server/rooms/RoomServerCounters.h"

namespace rooms {

using namespace protocol;

namespace {
constexpr uint32_t TIMER_INTERVAL_MS = 100;
constexpr int32_t MAX_ACTOR = 2000000;  // view ids are actor * 1000 + n within int32
}  // namespace

// ENet offers no user pointer on a host; the compressor's context is unused because the
// service never enables compression (the intercept refuses compressed datagrams), so it
// carries the server for the intercept hook.
int InterceptDatagram(ENetHost* host, ENetEvent*) {
  auto* server = static_cast<RoomServer*>(host->compressor.context);
  if (!server) return 0;
  host->receivedDataLength = StubOversizedFragments(std::span(host->receivedData, host->receivedDataLength),
                                                    MAX_CLIENT_MESSAGE_BYTES);
  return server->DropDatagram(host->receivedAddress, host->receivedData, host->receivedDataLength) ? 1 : 0;
}

RoomServer::RoomServer(RoomServerOptions opts)
    : options(std::move(opts)),
      counters(std::make_unique<Counters>()),
      registry(std::make_unique<metrics::Registry>()),
      connectionGuard(options.connectAttemptsPerAddress, options.connectWindowMs, options.connectGuardAddresses),
      payouts(options.maxPendingPayouts, options.payRetryFirstMs, options.payRetryMaxMs) {
  if (!options.recordDir.empty())
    recordingFolder = std::make_unique<RecordingFolder>(options.recordDir, options.recordDirMaxBytes,
                                                        options.recordMinFreeBytes, options.log, options.recordFreeSpace);
  RegisterMetrics();
}

void RoomServer::RegisterMetrics() {
  Counters& c = *counters;
  metrics::Registry& r = *registry;
  auto count = [&r](const char* name, const char* help, const std::atomic<uint64_t>& value,
                    metrics::Labels labels = {}) {
    r.AddCounterFunction(name, help, labels, [&value] { return static_cast<double>(value.load(std::memory_order_relaxed)); });
  };
  r.AddGaugeFunction("tanks_rooms_rooms", "Rooms open on this relay.", {},
                     [&c] { return static_cast<double>(c.rooms.load(std::memory_order_relaxed)); });
  r.AddGaugeFunction("tanks_rooms_players", "Connections to this relay (players, bots and spectators).", {},
                     [&c] { return static_cast<double>(c.players.load(std::memory_order_relaxed)); });
  count("tanks_rooms_rooms_created_total", "Rooms created.", c.roomsCreated);
  count("tanks_rooms_rooms_closed_total", "Rooms closed (their last player left).", c.roomsClosed);
  count("tanks_rooms_connections_total", "Connections that completed the handshake.", c.connections);
  count("tanks_rooms_messages_received_total", "Messages received from peers.", c.receivedMessages);
  count("tanks_rooms_messages_delivered_total", "Messages queued to peers, one per receiver.", c.deliveredMessages);
  count("tanks_rooms_received_bytes_total", "Bytes of the messages received.", c.receivedBytes);
  count("tanks_rooms_delivered_bytes_total", "Bytes of the messages queued to peers, once per receiver.",
        c.deliveredBytes);
  count("tanks_rooms_udp_received_bytes_total", "Bytes of the UDP datagrams received, refused ones included.",
        c.udpReceivedBytes);
  count("tanks_rooms_udp_sent_bytes_total", "Bytes of the UDP datagrams sent (protocol headers, resends and acks included).",
        c.udpSentBytes);
  // Every dropped message under one reason: the named ones each count a drop, the rest (from
  // a connection being closed, too large to relay) is "other".
  const char* dropped = "tanks_rooms_dropped_messages_total";
  const char* droppedHelp = "Messages not carried out, by reason.";
  count(dropped, droppedHelp, c.floodDroppedMessages, {{"reason", "flood"}});
  count(dropped, droppedHelp, c.malformedMessages, {{"reason", "malformed"}});
  count(dropped, droppedHelp, c.refusedOperations, {{"reason", "refused"}});
  count(dropped, droppedHelp, c.unroutableMessages, {{"reason", "unroutable"}});
  r.AddCounterFunction(dropped, droppedHelp, {{"reason", "other"}}, [&c] {
    auto v = [](const std::atomic<uint64_t>& a) { return a.load(std::memory_order_relaxed); };
    const uint64_t named = v(c.floodDroppedMessages) + v(c.malformedMessages) + v(c.refusedOperations) +
                           v(c.unroutableMessages);
    const uint64_t all = v(c.droppedMessages);
    return static_cast<double>(all > named ? all - named : 0);
  });
  const char* datagrams = "tanks_rooms_dropped_datagrams_total";
  const char* datagramsHelp = "UDP datagrams refused before the protocol read them, by reason.";
  count(datagrams, datagramsHelp, c.garbageDatagrams, {{"reason", "malformed"}});
  count(datagrams, datagramsHelp, c.brokenFragments, {{"reason", "broken_fragments"}});
  count(datagrams, datagramsHelp, c.refusedConnections, {{"reason", "connection_limit"}});
  count("tanks_rooms_expired_half_open_total", "Connection requests answered but never acknowledged, closed.",
        c.expiredHalfOpen);
  count("tanks_rooms_flood_evictions_total", "Connections closed for flooding or malformed traffic.",
        c.disconnectedOffenders);
  count("tanks_rooms_closed_by_master_total", "Connections closed at a room master's request.", c.closedByMaster);
  count("tanks_rooms_spectator_refusals_total", "Game messages from spectators, not carried out.", c.spectatorRefusals);
  count("tanks_rooms_bots_requested_total", "Bots handed to bot hosts.", c.botsRequested);
  count("tanks_rooms_bots_joined_total", "Bots that entered their room.", c.botsJoined);
  count("tanks_rooms_bot_requests_dropped_total", "Bot requests with no bot host, room or place.", c.botRequestsDropped);
  c.handling = &r.GetHistogram("tanks_rooms_message_handling_seconds",
                               "Time from a message's arrival to its handling done (its sends queued).",
                               metrics::FastBounds());
}

std::string RoomServer::MetricsText() const { return registry->Render(); }

std::string RoomServer::PeerText(const Player& p) {
  char text[INET_ADDRSTRLEN] = "?";
  in_addr address{};
  address.s_addr = p.address;
  inet_ntop(AF_INET, &address, text, sizeof text);
  return std::string(text) + ":" + std::to_string(p.port);
}

RoomServer::~RoomServer() { Stop(); }

uint64_t RoomServer::NowMs() const {
  if (options.clock) return options.clock();
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Milliseconds since the server started, wrapping around in 32 bits like a service clock.
int32_t RoomServer::ServerTime() const { return static_cast<int32_t>(static_cast<uint32_t>(NowMs() - startMs)); }

size_t RoomServer::LargestJoinedRoom(const RoomServerOptions& o) {
  // Every name at its longest and every table and list empty, then the budgets on top (they
  // count the 2-byte counts in front, which the empty ones already hold).
  const std::string name(MAX_NAME_BYTES, 'n');
  JoinedRoom joined;
  joined.roomName = joined.sceneName = name;
  joined.rejoinToken = NewBotHostToken();
  joined.masterActor = 1;
  joined.players.assign(std::min<size_t>(o.maxPlayersPerRoom, MAX_LIST_ELEMENTS), PlayerInfo{1, name, {}});
  std::vector<uint8_t> bytes;
  if (!Encode(joined, bytes)) return SIZE_MAX;
  constexpr size_t EMPTY = 2;
  return bytes.size() + o.roomPropertiesBytes - 2 * EMPTY + joined.players.size() * (o.playerPropertiesBytes - EMPTY);
}

std::string RoomServer::CheckOptions(const RoomServerOptions& o) {
  if (o.maxPlayersPerRoom > MAX_LIST_ELEMENTS)
    return "at most " + std::to_string(MAX_LIST_ELEMENTS) + " players per room";
  if (o.roomPropertiesBytes < 4 || o.playerPropertiesBytes < 2) return "property budgets too small";
  size_t joined = LargestJoinedRoom(o);
  if (joined > MAX_MESSAGE_BYTES)
    return "room and player property budgets too large for a room of " + std::to_string(o.maxPlayersPerRoom) +
           " players: a joiner's JoinedRoom would take " + std::to_string(joined) + " bytes, a message at most " +
           std::to_string(MAX_MESSAGE_BYTES);
  if (!o.recordDir.empty() && o.recordMaxBytes > MAX_RECORDING_BYTES)
    return "recordings of at most " + std::to_string(MAX_RECORDING_BYTES) + " bytes";
  size_t values = (o.roomPropertiesBytes + o.maxPlayersPerRoom * o.playerPropertiesBytes) / o.BYTES_PER_VALUE;
  if (values > MAX_VALUES_PER_MESSAGE) return "room and player property budgets hold too many values";
  return "";
}

bool RoomServer::Start(std::string* error) {
  if (host) {
    if (error) *error = "already started";
    return false;
  }
  if (std::string wrong = CheckOptions(options); !wrong.empty()) {
    if (error) *error = wrong;
    return false;
  }
  if (!InitializeEnet()) {
    if (error) *error = "ENet could not be initialised";
    return false;
  }
  ENetAddress address{};
  if (enet_address_set_host_ip(&address, options.bind.c_str()) != 0 &&
      enet_address_set_host(&address, options.bind.c_str()) != 0) {
    if (error) *error = "cannot resolve bind address " + options.bind;
    return false;
  }
  address.port = options.port;
  size_t peers = std::clamp<size_t>(options.maxPeers, 1, ENET_PROTOCOL_MAXIMUM_PEER_ID);
  host = enet_host_create(&address, peers, CHANNEL_COUNT, 0, 0);
  if (!host) {
    if (error) *error = "cannot bind " + options.bind + ":" + std::to_string(options.port);
    return false;
  }
  fragmentTracker = FragmentTracker(host->peerCount);
  brokenReassemblies.clear();
  // ENet applies one bound to what the host sends and what it reassembles: the largest
  // message the server sends. What a client may send, smaller, is the bound of the
  // datagram check in front of ENet and of the decoder.
  host->maximumPacketSize = MAX_MESSAGE_BYTES;
  host->maximumWaitingData = options.maxWaitingDataBytes;
  // ENet's own cap counts half-open connections too; the intercept counts connected ones.
  host->duplicatePeers = ENET_PROTOCOL_MAXIMUM_PEER_ID;
  halfOpen.assign(host->peerCount, HalfOpen{});
  playersByAddress.clear();
  host->compressor = ENetCompressor{this, nullptr, nullptr, nullptr};
  host->intercept = &InterceptDatagram;
  ENetAddress bound{};
  boundPort = enet_socket_get_address(host->socket, &bound) == 0 ? bound.port : host->address.port;
  startMs = NowMs();
  lastTimersMs = lastLobbyStatsMs = startMs;
  if (options.directory && !RegisterNode(error)) {
    enet_host_destroy(host);
    host = nullptr;
    boundPort = 0;
    return false;
  }
  if (options.payBattle && !options.ticketKey && !options.payUnverifiedNames && options.log)
    options.log(metrics::LogLine("battles_unpaid").Add("why", "no ticket key: players' names are unverified, "
                                                              "so no battle report pays anybody"));
  return true;
}

void RoomServer::RunInThread() {
  if (!host || thread.joinable()) return;
  stopRequested = false;
  thread = std::thread([this] {
    while (!stopRequested.load(std::memory_order_relaxed)) Service(5);
  });
}

void RoomServer::Stop() {
  stopRequested = true;
  if (thread.joinable()) thread.join();
  if (!host) return;
  if (nodeRegistered) {
    options.directory->Withdraw(nodeAddress);
    nodeRegistered = false;
  }
  for (auto& [actor, p] : players) {
    if (!p->peer) continue;  // a held seat without a connection
    enet_peer_disconnect_now(p->peer, static_cast<uint32_t>(DisconnectReason::ServerStopping));
    p->peer->data = nullptr;
  }
  players.clear();
  roomsByName.clear();
  roomOrder.clear();
  counters->players.store(0, std::memory_order_relaxed);
  counters->rooms.store(0, std::memory_order_relaxed);
  enet_host_flush(host);
  enet_host_destroy(host);
  host = nullptr;
  boundPort = 0;
}

RoomServerStats RoomServer::Stats() const {
  RoomServerStats s;
#define READ(name) s.name = counters->name.load(std::memory_order_relaxed);
  READ(connections)
  READ(receivedMessages)
  READ(deliveredMessages)
  READ(droppedMessages)
  READ(malformedMessages)
  READ(floodDroppedMessages)
  READ(refusedOperations)
  READ(unroutableMessages)
  READ(disconnectedOffenders)
  READ(closedByMaster)
  READ(spectatorRefusals)
  READ(garbageDatagrams)
  READ(brokenFragments)
  READ(refusedConnections)
  READ(expiredHalfOpen)
  READ(botsRequested)
  READ(botsJoined)
  READ(botRequestsDropped)
  READ(sentDatagrams)
  READ(sendCalls)
#undef READ
  return s;
}

bool RoomServer::DropDatagram(const ENetAddress& from, const uint8_t* data, size_t size) {
  DatagramVerdict verdict = CheckDatagram(std::span(data, size), MAX_CLIENT_MESSAGE_BYTES, &datagramFragments);
  if (!verdict.pass) {
    counters->garbageDatagrams.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  if (verdict.connectRequests > 0 && !AdmitConnect(from, verdict.connectId)) {
    counters->refusedConnections.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  if (datagramFragments.size > 0 && !AdmitFragments(from, verdict.peerId)) return true;
  return false;
}

bool RoomServer::AdmitConnect(const ENetAddress& from, uint32_t connectId) {
  // Resent by a client whose connection is half-open: ENet only answers it again.
  for (size_t i = 0; i < host->peerCount; ++i) {
    const ENetPeer& peer = host->peers[i];
    if (peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT && peer.connectID == connectId &&
        peer.address.host == from.host && peer.address.port == from.port)
      return true;
  }
  // Only an address whose handshakes completed lately spends its bucket, so a request forged
  // in its name never holds its real player back; one that used it up is answered once more,
  // to be told why, and then not until it refills.
  if (!connectionGuard.Answers(from.host, NowMs())) return false;
  MakeRoomForConnect();
  return true;
}

// A request that is let through needs a free slot, or ENet ignores it. When every slot is
// taken and some only by requests never acknowledged (a flood of forged ones from fresh
// addresses), the one waiting longest gives way: a real client, which acknowledges within a
// round trip, then always gets in, while forged requests only ever displace each other.
void RoomServer::MakeRoomForConnect() {
  ENetPeer* oldest = nullptr;
  uint64_t oldestSince = UINT64_MAX;
  for (size_t i = 0; i < host->peerCount; ++i) {
    ENetPeer& peer = host->peers[i];
    if (peer.state == ENET_PEER_STATE_DISCONNECTED) return;
    if (peer.state != ENET_PEER_STATE_ACKNOWLEDGING_CONNECT) continue;
    // Not yet timed by ExpireHalfOpen: newer than any that is.
    const HalfOpen& h = halfOpen[i];
    const uint64_t since = h.connectId == peer.connectID && h.sinceMs != 0 ? h.sinceMs : UINT64_MAX - 1;
    if (!oldest || since < oldestSince) {
      oldest = &peer;
      oldestSince = since;
    }
  }
  if (!oldest) return;
  halfOpen[static_cast<size_t>(oldest - host->peers)] = HalfOpen{};
  enet_peer_reset(oldest);
  counters->expiredHalfOpen.fetch_add(1, std::memory_order_relaxed);
}

void RoomServer::ExpireHalfOpen(uint64_t nowMs) {
  for (size_t i = 0; i < host->peerCount; ++i) {
    ENetPeer& peer = host->peers[i];
    HalfOpen& h = halfOpen[i];
    if (peer.state != ENET_PEER_STATE_ACKNOWLEDGING_CONNECT) {
      h.connectId = 0;
      continue;
    }
    if (h.connectId != peer.connectID || h.sinceMs == 0) {
      h = HalfOpen{peer.connectID, nowMs};
    } else if (nowMs - h.sinceMs >= options.halfOpenTimeoutMs) {
      // Nothing was dispatched for it: the slot is free again at once, nobody to tell.
      enet_peer_reset(&peer);
      h = HalfOpen{};
      counters->expiredHalfOpen.fetch_add(1, std::memory_order_relaxed);
    }
  }
}

bool RoomServer::AdmitFragments(const ENetAddress& from, uint16_t peerId) {
  // ENet ignores a datagram whose header names a slot that is not its sender's connection.
  if (peerId >= host->peerCount) return false;
  ENetPeer* peer = &host->peers[peerId];
  if (peer->state == ENET_PEER_STATE_DISCONNECTED || peer->address.host != from.host ||
      peer->address.port != from.port)
    return false;
  auto dispatched = [peer](uint8_t channel, uint16_t sequence) {
    if (channel >= peer->channelCount) return true;
    // Sequence numbers wrap; ENet accepts commands up to a few windows ahead of the last
    // one it dispatched, far less than half the range.
    auto ahead = static_cast<uint16_t>(sequence - peer->channels[channel].incomingReliableSequenceNumber);
    return ahead == 0 || ahead >= 0x8000;
  };
  if (fragmentTracker.Admit(peerId, peer->connectID, datagramFragments.View(), dispatched)) return true;
  counters->brokenFragments.fetch_add(1, std::memory_order_relaxed);
  brokenReassemblies.push_back({peerId, peer->connectID});
  return false;
}

void RoomServer::DropBrokenReassemblies() {
  for (const BrokenReassembly& b : brokenReassemblies) {
    ENetPeer* peer = &host->peers[b.slot];
    if (peer->connectID != b.connectId || peer->state == ENET_PEER_STATE_DISCONNECTED) continue;
    if (auto* p = static_cast<Player*>(peer->data)) {
      if (p->closing) {
        // Already leaving gracefully: nothing it sends counts; end the connection now.
        peer->data = nullptr;
        p->peer = nullptr;
        enet_peer_reset(peer);
        DestroyPlayer(*p);
      } else {
        counters->disconnectedOffenders.fetch_add(1, std::memory_order_relaxed);
        Disconnect(*p, DisconnectReason::Flooding, false);
      }
    } else {
      enet_peer_disconnect_now(peer, static_cast<uint32_t>(DisconnectReason::Flooding));
    }
    fragmentTracker.Forget(b.slot);
  }
  brokenReassemblies.clear();
}

void RoomServer::Service(int timeoutMs) {
  if (!host) return;
  if (Pass() || timeoutMs <= 0) return;
  // Nothing had arrived: wait here rather than inside ENet, so that nothing a pass sends
  // waits in the batch meanwhile.
  enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
  enet_socket_wait(host->socket, &condition, static_cast<enet_uint32>(timeoutMs));
  Pass();
}

bool RoomServer::Pass() {
  std::optional<DatagramBatch::Scope> collect;
  if (options.batchDatagrams) collect.emplace(datagrams, host->socket);
  ENetEvent event;
  const enet_uint32 receivedBefore = host->totalReceivedPackets;
  int got = enet_host_service(host, &event, 0);
  const bool anything = got > 0 || host->totalReceivedPackets != receivedBefore;
  while (got > 0) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: OnConnect(event); break;
      case ENET_EVENT_TYPE_DISCONNECT: OnDisconnect(event); break;
      case ENET_EVENT_TYPE_RECEIVE:
        OnReceive(event);
        enet_packet_destroy(event.packet);
        break;
      default: break;
    }
    got = enet_host_check_events(host, &event);
  }
  if (!brokenReassemblies.empty()) DropBrokenReassemblies();
  uint64_t now = NowMs();
  if (now - lastTimersMs >= TIMER_INTERVAL_MS) {
    lastTimersMs = now;
    RunTimers();
  }
  enet_host_flush(host);
  // ENet's own totals are 32 bits and only informative: carried into ours and restarted.
  counters->udpReceivedBytes.fetch_add(host->totalReceivedData, std::memory_order_relaxed);
  counters->udpSentBytes.fetch_add(host->totalSentData, std::memory_order_relaxed);
  host->totalReceivedData = host->totalSentData = 0;
  collect.reset();  // the pass's datagrams leave here
  counters->sentDatagrams.store(datagrams.Datagrams(), std::memory_order_relaxed);
  counters->sendCalls.store(datagrams.SendCalls(), std::memory_order_relaxed);
  return anything;
}

void RoomServer::OnConnect(ENetEvent& event) {
  counters->connections.fetch_add(1, std::memory_order_relaxed);
  int32_t actor = AllocateActor();
  if (actor == 0) {
    enet_peer_disconnect_now(event.peer, static_cast<uint32_t>(DisconnectReason::ServerFull));
    return;
  }
  // The handshake proved the address receives what the server sends: now it counts, both
  // against its rate of new connections and its cap of connected ones.
  const uint32_t address = event.peer->address.host;
  const bool tooOften = !connectionGuard.Allow(address, 1, NowMs());
  auto counted = playersByAddress.find(address);
  if (tooOften || (counted != playersByAddress.end() && counted->second >= options.maxPeersPerAddress)) {
    return RefuseConnection(event.peer, DisconnectReason::AddressLimit);
  }
  ++playersByAddress[address];
  enet_peer_timeout(event.peer, 0, std::min<uint32_t>(5000, options.peerTimeoutMs), options.peerTimeoutMs);
  FloodGuard guard(options.messagesPerSecond, options.messageBurst, options.penaltyDecayPerSecond, NowMs());
  auto player = std::make_unique<Player>(actor, event.peer, guard, NowMs());
  player->address = event.peer->address.host;
  player->port = event.peer->address.port;
  event.peer->data = player.get();
  players.emplace(actor, std::move(player));
  counters->players.store(static_cast<int64_t>(players.size()), std::memory_order_relaxed);
}

void RoomServer::RefuseConnection(ENetPeer* peer, DisconnectReason reason) {
  counters->refusedConnections.fetch_add(1, std::memory_order_relaxed);
  if (Logging()) {
    char text[INET_ADDRSTRLEN] = "?";
    in_addr address{};
    address.s_addr = peer->address.host;
    inet_ntop(AF_INET, &address, text, sizeof text);
    options.log(metrics::LogLine("connection_refused").Add("peer", std::string(text) + ":" + std::to_string(peer->address.port))
                    .Add("reason", reason == DisconnectReason::AddressLimit ? "address_limit" : "server_full"));
  }
  // Told why, reliably: the client shows the reason instead of waiting out a timeout. The
  // slot is free once the client acknowledges, or soon without it.
  enet_peer_timeout(peer, 0, 1000, 2000);
  enet_peer_disconnect(peer, static_cast<uint32_t>(reason));
}

void RoomServer::OnDisconnect(ENetEvent& event) {
  fragmentTracker.Forget(static_cast<uint16_t>(event.peer - host->peers));
  auto* p = static_cast<Player*>(event.peer->data);
  if (!p) return;
  if (Logging() && !p->closing)
    options.log(metrics::LogLine("player_disconnected").Add("peer", PeerText(*p)).Add("actor", p->actor)
                    .Add("name", p->nickName).Add("room", p->room ? p->room->name : std::string()));
  event.peer->data = nullptr;
  p->peer = nullptr;
  if (HoldsSeatOnDrop(*p)) return HoldSeat(*p);
  DestroyPlayer(*p);
}

void RoomServer::OnReceive(ENetEvent& event) {
  metrics::Timer timer(counters->handling);
  auto* p = static_cast<Player*>(event.peer->data);
  counters->receivedMessages.fetch_add(1, std::memory_order_relaxed);
  counters->receivedBytes.fetch_add(event.packet->dataLength, std::memory_order_relaxed);
  if (!p || p->closing) {
    counters->droppedMessages.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  uint64_t now = NowMs();
  if (!p->guard.Take(now)) {
    counters->floodDroppedMessages.fetch_add(1, std::memory_order_relaxed);
    Offence(*p, PENALTY_FLOOD_DROP);
    return;
  }
  // A message over the size rule reaches here as pieces (StubOversizedFragments): the first
  // is answered with the refusal, the rest only keep the channel's order.
  if (event.packet->dataLength == 0) {
    counters->droppedMessages.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  if (event.packet->dataLength == OVERSIZED_MESSAGE_STUB_BYTES && event.packet->data[0] == OVERSIZED_MESSAGE_MARK) {
    Refuse(*p, event.packet->data[1], ReturnCode::LimitReached, "message over the size rule", PENALTY_REFUSED);
    return;
  }
  const uint8_t first = event.packet->data[0];
  if (!p->greeted && std::find(std::begin(HELLO_CODES_RETIRED), std::end(HELLO_CODES_RETIRED), first) !=
                         std::end(HELLO_CODES_RETIRED)) {
    // A client of an older wire format: told so in the one message every format shares.
    Refuse(*p, first, ReturnCode::BadVersion, "wire format of an older version", 0);
    return;
  }
  DecodeResult decoded = Decode(std::span<const uint8_t>(event.packet->data, event.packet->dataLength));
  uint8_t code = CodeOf(decoded.message);
  if (!decoded.Ok() || DirectionOf(static_cast<MessageCode>(code)) != Direction::ToServer) {
    counters->malformedMessages.fetch_add(1, std::memory_order_relaxed);
    Offence(*p, PENALTY_MALFORMED);
    return;
  }
  if (!p->greeted && code != static_cast<uint8_t>(MessageCode::Hello)) {
    Refuse(*p, code, ReturnCode::NotConnected, "Hello first", PENALTY_REFUSED);
    return;
  }
  Handle(*p, decoded.message, (event.packet->flags & ENET_PACKET_FLAG_RELIABLE) != 0);
}

void RoomServer::RunTimers() {
  uint64_t now = NowMs();
  ExpireHalfOpen(now);
  ExpireBotTickets(now);
  ExpireSeats(now);
  ServeListing(now);
  if (options.directory && now - lastHeartbeatMs >= options.heartbeatIntervalMs) Heartbeat(now);
  for (Room* room : roomOrder) {
    if (room->recorder) room->recorder->Flush();
    CountFoughtTime(*room, now);
  }
  if (options.payBattle && payouts.Pending() > 0) payouts.Retry(now, PayOne(), PayLog());
  if (recordingFolder && now - lastRecordingCheckMs >= 1000) {
    lastRecordingCheckMs = now;
    recordingFolder->CheckSoon();
  }
  std::vector<Player*> silent;
  for (auto& [actor, p] : players)
    if (!p->greeted && !p->closing && now - p->connectedAtMs > options.helloTimeoutMs) silent.push_back(p.get());
  for (Player* p : silent) Disconnect(*p, DisconnectReason::None, false);

  if (options.lobbyStatsIntervalMs > 0 && now - lastLobbyStatsMs >= options.lobbyStatsIntervalMs) {
    lastLobbyStatsMs = now;
    LobbyStats stats = LobbyStatistics();
    for (auto& [actor, p] : players)
      if (p->greeted && !p->closing && !p->room) Send(*p, stats);
  }
}

int32_t RoomServer::AllocateActor() {
  for (int32_t tries = 0; tries < MAX_ACTOR; ++tries) {
    int32_t actor = nextActor;
    nextActor = nextActor >= MAX_ACTOR ? 1 : nextActor + 1;
    if (!players.count(actor)) return actor;
  }
  return 0;
}

void RoomServer::Offence(Player& p, double penalty) {
  counters->droppedMessages.fetch_add(1, std::memory_order_relaxed);
  if (penalty <= 0 || p.closing) return;
  if (p.guard.Penalize(penalty, NowMs()) > options.penaltyToDisconnect) {
    counters->disconnectedOffenders.fetch_add(1, std::memory_order_relaxed);
    Disconnect(p, DisconnectReason::Flooding, false);
  }
}

void RoomServer::Refuse(Player& p, uint8_t request, ReturnCode code, const char* why, double penalty) {
  counters->refusedOperations.fetch_add(1, std::memory_order_relaxed);
  Send(p, OperationFailed{request, code, why});
  Offence(p, penalty);
}

void RoomServer::Disconnect(Player& p, DisconnectReason reason, bool graceful) {
  if (p.closing) return;
  if (Logging()) {
    const char* why = reason == DisconnectReason::Flooding         ? "flood"
                      : reason == DisconnectReason::ClosedByMaster ? "closed_by_master"
                      : !p.greeted                                 ? "no_hello"
                                                                   : "server";
    options.log(metrics::LogLine("player_dropped").Add("peer", PeerText(p)).Add("actor", p.actor)
                    .Add("name", p.nickName).Add("room", p.room ? p.room->name : std::string()).Add("reason", why));
  }
  p.closing = true;
  RemoveFromRoom(p);
  if (!p.peer) return DestroyPlayer(p);  // a held seat: no connection to end
  if (graceful) {
    // The peer stays until ENet reports the disconnect; it is ignored meanwhile.
    enet_peer_disconnect(p.peer, static_cast<uint32_t>(reason));
    return;
  }
  ENetPeer* peer = p.peer;
  peer->data = nullptr;
  fragmentTracker.Forget(static_cast<uint16_t>(peer - host->peers));
  enet_peer_disconnect_now(peer, static_cast<uint32_t>(reason));
  p.peer = nullptr;
  DestroyPlayer(p);
}

void RoomServer::ForgetAddress(Player& p) {
  if (!p.addressCounted) return;
  p.addressCounted = false;
  auto fromAddress = playersByAddress.find(p.address);
  if (fromAddress != playersByAddress.end() && --fromAddress->second == 0) playersByAddress.erase(fromAddress);
}

void RoomServer::DestroyPlayer(Player& p) {
  RemoveFromRoom(p);
  ForgetAddress(p);
  players.erase(p.actor);  // p is gone after this
  counters->players.store(static_cast<int64_t>(players.size()), std::memory_order_relaxed);
}

ENetPacket* RoomServer::MakePacket(const Message& message, bool reliable) {
  // The relay headroom and the property budgets make this hold for everything the server
  // builds; the callers answer a failure all the same.
  if (!Encode(message, scratch)) return nullptr;
  return enet_packet_create(scratch.data(), scratch.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
}

bool RoomServer::QueuePacket(Player& to, ENetPacket* packet, bool reliable) {
  if (!to.peer || to.closing) return false;
  return enet_peer_send(to.peer, reliable ? RELIABLE_CHANNEL : UNRELIABLE_CHANNEL, packet) == 0;
}

void RoomServer::SendPacket(Player& to, ENetPacket* packet, bool reliable) {
  if (QueuePacket(to, packet, reliable)) {
    counters->deliveredMessages.fetch_add(1, std::memory_order_relaxed);
    counters->deliveredBytes.fetch_add(packet->dataLength, std::memory_order_relaxed);
  }
}

void RoomServer::SendEncoded(Player& to, const std::vector<uint8_t>& bytes) {
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  if (!packet) return;
  SendPacket(to, packet, true);
  if (packet->referenceCount == 0) enet_packet_destroy(packet);
}

bool RoomServer::Send(Player& to, const Message& message, bool reliable) {
  ENetPacket* packet = MakePacket(message, reliable);
  if (!packet) return false;
  SendPacket(to, packet, reliable);
  if (packet->referenceCount == 0) enet_packet_destroy(packet);
  return true;
}

bool RoomServer::SendToRoom(Room& room, const Message& message, Receivers receivers, const Player* sender,
                            bool reliable) {
  ENetPacket* packet = MakePacket(message, reliable);
  if (!packet) return false;
  uint64_t queued = 0;
  for (Player* to : room.players) {
    bool wanted = false;
    switch (receivers) {
      case Receivers::All: wanted = true; break;
      case Receivers::Others: wanted = to != sender; break;
      case Receivers::Master: wanted = to->actor == room.master; break;
    }
    if (wanted && QueuePacket(*to, packet, reliable)) ++queued;
  }
  // Spectators see what the whole room sees, and so does the room's recording.
  if (receivers != Receivers::Master) {
    for (Player* watcher : room.spectators)
      if (watcher != sender && QueuePacket(*watcher, packet, reliable)) ++queued;
    if (room.recorder && !room.recorder->Stopped())
      room.recorder->Record(NowMs(), std::span<const uint8_t>(packet->data, packet->dataLength), reliable);
  }
  // One shared counter update per relayed message, not one per receiver.
  counters->deliveredMessages.fetch_add(queued, std::memory_order_relaxed);
  counters->deliveredBytes.fetch_add(queued * packet->dataLength, std::memory_order_relaxed);
  // ENet frees a packet when its last send completes; one that nobody took is ours.
  if (packet->referenceCount == 0) enet_packet_destroy(packet);
  return true;
}

}  // namespace rooms

#include "platform/multiplayer/OnlineClient.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>

#include "platform/engine/Log.h"
#include "protocol/MessageCodec.h"

namespace mp {
namespace {

using engine::Log;

DisconnectCause CauseOf(uint32_t reason) {
  switch (static_cast<protocol::DisconnectReason>(reason)) {
    case protocol::DisconnectReason::ClosedByMaster: return DisconnectCause::ClosedByMaster;
    case protocol::DisconnectReason::Flooding: return DisconnectCause::Flooding;
    case protocol::DisconnectReason::ServerFull: return DisconnectCause::ServerFull;
    case protocol::DisconnectReason::ServerStopping: return DisconnectCause::ServerStopping;
    case protocol::DisconnectReason::SeatReturned: return DisconnectCause::SeatTaken;
    case protocol::DisconnectReason::AddressLimit: return DisconnectCause::AddressLimit;
    case protocol::DisconnectReason::None: break;
  }
  return DisconnectCause::DisconnectByServerLogic;
}

// ENet keeps global state only on Windows; the calls are still paired per client.
struct EnetLibrary {
  EnetLibrary() { ok = enet_initialize() == 0; }
  ~EnetLibrary() {
    if (ok) enet_deinitialize();
  }
  bool ok = false;
};

bool EnetReady() {
  static EnetLibrary library;
  return library.ok;
}

}  // namespace

OnlineClient::OnlineClient(engine::Engine& engine) : Client(engine) {}

OnlineClient::~OnlineClient() { Teardown(); }

void OnlineClient::Teardown(bool graceful) {
  if (peer_) {
    if (graceful && transportUp_ && !LeaveGracefully())
      Log::Info("the room service did not confirm the disconnect in time");
    // Without the acknowledgement, one more notice, unacknowledged; the peer goes either way.
    enet_peer_disconnect_now(peer_, 0);
    peer_ = nullptr;
  }
  if (host_) {
    enet_host_flush(host_);
    enet_host_destroy(host_);
    host_ = nullptr;
  }
  transportUp_ = false;
}

bool OnlineClient::LeaveGracefully() {
  // Long enough for a lost notice to be sent again and acknowledged (two retransmission
  // timeouts of this link), never longer than DISCONNECT_WAIT_MS.
  const int64_t retransmit = static_cast<int64_t>(peer_->roundTripTime) + 4 * peer_->roundTripTimeVariance;
  const int64_t waitMs = std::clamp<int64_t>(2 * retransmit + 10, 20, DISCONNECT_WAIT_MS);
  // What the last frame queued goes out first; the disconnect follows once it is delivered.
  enet_peer_disconnect_later(peer_, 0);
  enet_host_flush(host_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  ENetEvent event;
  for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
    // Short slices: ENet resends only from inside a service call, not while it waits.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    int got = enet_host_service(host_, &event, static_cast<enet_uint32>(std::clamp<int64_t>(left, 1, 5)));
    if (got < 0) return false;
    if (got == 0) continue;
    if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
    if (event.type == ENET_EVENT_TYPE_DISCONNECT) return true;  // ENet has reset the peer
  }
  return false;
}

bool OnlineClient::ConnectUsingSettings(const ConnectSettings& settings) {
  if (State() != ClientState::Disconnected || host_) return false;
  if (!EnetReady()) {
    Log::Error("ENet could not be initialised");
    return false;
  }
  settings_ = settings;
  ResetSession();
  if (!OpenConnection(settings.host, settings.port)) {
    QueueDisconnect(pendingNotices_, DisconnectCause::ExceptionOnConnect);
    return false;
  }
  SetState(ClientState::Connecting);
  return true;
}

bool OnlineClient::OpenConnection(const std::string& hostName, uint16_t port) {
  ENetAddress address{};
  if (enet_address_set_host(&address, hostName.c_str()) != 0) {
    Log::Error("room service address not understood: " + hostName);
    return false;
  }
  address.port = port;
  host_ = enet_host_create(nullptr, 1, protocol::CHANNEL_COUNT, 0, 0);
  if (!host_) {
    Log::Error("could not open a socket for the room service");
    return false;
  }
  host_->maximumPacketSize = MAX_PACKET_BYTES;
  host_->maximumWaitingData = MAX_WAITING_BYTES;
  peer_ = enet_host_connect(host_, &address, protocol::CHANNEL_COUNT, 0);
  if (!peer_) {
    Teardown();
    return false;
  }
  enet_peer_ping_interval(peer_, settings_.pingIntervalMs);
  connectStartedMs_ = LocalMillis();
  lastHeardMs_ = lastServiceMs_ = connectStartedMs_;
  lastPeerReceive_ = 0;
  enet_host_flush(host_);
  return true;
}

bool OnlineClient::SwitchNode(const std::string& hostName, uint16_t port) {
  // The lobby hears a goodbye, as from any client that leaves; nothing reaches the game.
  Teardown();
  if (!OpenConnection(hostName, port)) {
    QueueDisconnect(pendingNotices_, DisconnectCause::ExceptionOnConnect);
    return false;
  }
  return true;
}

int OnlineClient::RoundTripTime() const { return peer_ ? static_cast<int>(peer_->roundTripTime) : 0; }

int64_t OnlineClient::LastReceiveTimestamp() const { return peer_ ? peer_->lastReceiveTime : 0; }

bool OnlineClient::Transmit(const protocol::Message& message, bool reliable) {
  if (!peer_ || !transportUp_) return false;
  if (!protocol::Encode(message, scratch_)) {
    const auto code = static_cast<protocol::MessageCode>(protocol::CodeOf(message));
    Log::Warning(std::string("message not sent (out of the protocol's bounds, at most ") +
                 std::to_string(protocol::MaxEncodedBytes(code)) + " bytes): " + protocol::MessageName(code));
    return false;
  }
  ENetPacket* packet =
      enet_packet_create(scratch_.data(), scratch_.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (!packet) return false;
  uint8_t channel = reliable ? protocol::RELIABLE_CHANNEL : protocol::UNRELIABLE_CHANNEL;
  if (enet_peer_send(peer_, channel, packet) != 0) {
    enet_packet_destroy(packet);
    return false;
  }
  return true;
}

void OnlineClient::Flush() {
  if (host_) enet_host_flush(host_);
}

void OnlineClient::QueueDisconnect(std::deque<Inbound>& queue, DisconnectCause cause) {
  Inbound in;
  in.kind = Inbound::Kind::Disconnected;
  in.cause = cause;
  queue.push_back(std::move(in));
}

void OnlineClient::CloseTransport(DisconnectCause cause) {
  if (!host_) return;
  Teardown();
  QueueDisconnect(pendingNotices_, cause);
}

void OnlineClient::ReceiveInto(std::deque<Inbound>& queue) {
  while (!pendingNotices_.empty()) {
    queue.push_back(std::move(pendingNotices_.front()));
    pendingNotices_.pop_front();
  }
  if (!host_) return;
  const size_t before = queue.size();
  ENetEvent event;
  while (host_ && enet_host_service(host_, &event, 0) > 0) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        transportUp_ = true;
        // The first message of every connection.
        Transmit(protocol::Hello{settings_.gameVersion, NickName(), settings_.ticket}, true);
        break;
      case ENET_EVENT_TYPE_RECEIVE: {
        protocol::DecodeResult decoded =
            protocol::Decode(std::span<const uint8_t>(event.packet->data, event.packet->dataLength));
        enet_packet_destroy(event.packet);
        if (!decoded.Ok() ||
            protocol::DirectionOf(static_cast<protocol::MessageCode>(protocol::CodeOf(decoded.message))) !=
                protocol::Direction::ToClient) {
          ++dropped_;
          Log::Warning(std::string("malformed message from the room service dropped: ") +
                       protocol::DecodeErrorName(decoded.error));
          break;
        }
        Inbound in;
        in.message = std::move(decoded.message);
        queue.push_back(std::move(in));
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        DisconnectCause cause = transportUp_ ? CauseOf(event.data) : DisconnectCause::ExceptionOnConnect;
        if (transportUp_ && event.data == 0 && State() != ClientState::Disconnected) cause = DisconnectCause::ClientTimeout;
        peer_ = nullptr;
        Teardown();
        QueueDisconnect(queue, cause);
        return;
      }
      case ENET_EVENT_TYPE_NONE: break;
    }
  }
  const int64_t now = LocalMillis();
  // Heard from: a message, or any datagram (ENet's acknowledgements of its own pings count).
  if (queue.size() != before) lastHeardMs_ = now;
  if (peer_ && peer_->lastReceiveTime != lastPeerReceive_) {
    lastPeerReceive_ = peer_->lastReceiveTime;
    lastHeardMs_ = now;
  }
  // A frame that comes late (the game itself stood still: a long load, a debugger, a window
  // dragged) says nothing about the link: the silence counts from here.
  if (now - lastServiceMs_ > STALL_MS) lastHeardMs_ = now;
  lastServiceMs_ = now;
  if (transportUp_ && now - lastHeardMs_ > SILENCE_TIMEOUT_MS) {
    // A service that died without a goodbye (killed, its machine gone) is found here within
    // seconds rather than at the transport's own timeout; no goodbye is waited for.
    Log::Warning("the room service has said nothing for " + std::to_string(now - lastHeardMs_) +
                 " ms: the link is taken as lost");
    Teardown(false);
    QueueDisconnect(queue, DisconnectCause::ClientTimeout);
    return;
  }
  if (!transportUp_ && now - connectStartedMs_ > settings_.connectTimeoutMs) {
    Log::Warning("the room service did not answer in time");
    Teardown();
    QueueDisconnect(queue, DisconnectCause::ExceptionOnConnect);
    return;
  }
  if (transportUp_ && LocalActor() != 0 && now - lastPingSentMs_ >= PING_EXCHANGE_MS) {
    lastPingSentMs_ = now;
    Transmit(protocol::Ping{static_cast<int32_t>(static_cast<uint32_t>(now))}, true);
  }
}

}  // namespace mp

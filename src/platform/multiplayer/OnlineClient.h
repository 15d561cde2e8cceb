#pragma once
// The client over ENet against the room service (rooms::RoomServer). The transport is
// polled on the main thread at the start of every frame (the engine hook), so every callback
// runs there; what the frame queued is flushed at its end.
//
// ENet channel 0 (reliable, ordered) carries everything but states; channel 1 (unreliable,
// sequenced) carries the state streams. The service clock is synchronised from the Welcome
// and from a Ping / Pong exchange every PING_EXCHANGE_MS.

#include <cstdint>
#include <string>

#include "platform/multiplayer/Client.h"
#include "protocol/Limits.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace mp {

class OnlineClient : public Client {
 public:
  explicit OnlineClient(engine::Engine& engine);
  ~OnlineClient() override;

  bool IsOffline() const override { return false; }
  bool ConnectUsingSettings(const ConnectSettings& settings) override;
  int RoundTripTime() const override;
  int64_t LastReceiveTimestamp() const override;
  uint32_t PingIntervalMs() const override { return settings_.pingIntervalMs; }

  // Sends any message as it stands, bypassing the client's own checks: for tests that show
  // the service refuses what a client may not do.
  bool SendRaw(const protocol::Message& message, bool reliable = true) { return Transmit(message, reliable); }
  // Messages that arrived malformed or in the wrong direction (dropped).
  uint64_t DroppedMessages() const { return dropped_; }

  // The Ping / Pong exchange doubles as the keep-alive: a quiet but healthy link hears from
  // the service at least this often.
  static constexpr int64_t PING_EXCHANGE_MS = 1000;
  // Nothing heard from the service this long (on the engine's clock) while connected: the
  // link is taken as lost (ClientTimeout), without waiting for the transport's own timeout,
  // which runs to half a minute. Several keep-alives long, so a late packet or two is no loss.
  static constexpr int64_t SILENCE_TIMEOUT_MS = 4000;
  // Two frames further apart than this: the game stood still, not the link.
  static constexpr int64_t STALL_MS = 1000;
  // The longest a closing client waits for the service to acknowledge its goodbye. Closing
  // the connection (Disconnect, destruction, a stopped process) tells the service reliably,
  // after whatever the last frame queued, and waits two retransmission timeouts of the link
  // (bounded by this) for the acknowledgement, then sends one more notice: the room sees the
  // player go at once rather than at the service's timeout, even when a notice is lost.
  static constexpr int DISCONNECT_WAIT_MS = 500;
  // Bounds on what this client accepts from the service: one message of the largest size
  // the codec allows (what it sends itself is smaller, see protocol/Limits.h).
  static constexpr size_t MAX_PACKET_BYTES = protocol::MAX_MESSAGE_BYTES;
  static constexpr size_t MAX_WAITING_BYTES = 1024 * 1024;

 protected:
  bool Transmit(const protocol::Message& message, bool reliable) override;
  void ReceiveInto(std::deque<Inbound>& queue) override;
  void CloseTransport(DisconnectCause cause) override;
  void Flush() override;
  bool SwitchNode(const std::string& host, uint16_t port) override;

 private:
  // graceful: the goodbye is sent and its acknowledgement waited for (not to a silent service).
  void Teardown(bool graceful = true);
  // A new host and connection to host:port (false, nothing open, when one cannot be made).
  bool OpenConnection(const std::string& host, uint16_t port);
  // The acknowledged goodbye of Teardown: true when the service confirmed it in time.
  bool LeaveGracefully();
  void QueueDisconnect(std::deque<Inbound>& queue, DisconnectCause cause);

  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
  bool transportUp_ = false;  // ENet reported the connection
  int64_t connectStartedMs_ = 0;
  int64_t lastPingSentMs_ = 0;
  int64_t lastHeardMs_ = 0;    // engine ms the service was last heard from
  int64_t lastServiceMs_ = 0;  // engine ms of the last receive pass
  uint32_t lastPeerReceive_ = 0;  // ENet's own time of its last datagram, as last seen
  uint64_t dropped_ = 0;
  std::vector<uint8_t> scratch_;
  std::deque<Inbound> pendingNotices_;  // disconnects raised outside ReceiveInto
};

}  // namespace mp

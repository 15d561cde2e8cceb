#pragma once
// The client without a server: the local player (actor 1) is the master of a room of one.
// Connecting succeeds at once; creating, joining or joining a random room all make the local
// room; events to All or the master come back to this client, events to Others go nowhere;
// remote calls to All or the master run here; properties change with their callbacks. Every
// callback arrives in the next frame, as it would from a server. A message the online client
// could not send (beyond the protocol's bounds) is refused here too.

#include "platform/multiplayer/Client.h"

namespace mp {

class OfflineClient : public Client {
 public:
  explicit OfflineClient(engine::Engine& engine) : Client(engine) {}

  bool IsOffline() const override { return true; }
  bool ConnectUsingSettings(const ConnectSettings& settings) override;
  int RoundTripTime() const override { return 0; }
  // Always "just now": with no link to lose, the ping statistics stay at the round trip.
  int64_t LastReceiveTimestamp() const override { return LocalMillis(); }
  uint32_t PingIntervalMs() const override { return settings_.pingIntervalMs; }

  // Connects and creates the room of one in one go, callbacks delivered (single player,
  // tests).
  void StartOfflineRoom(const std::string& nickName, const std::string& roomName = "offline");

 protected:
  bool Transmit(const protocol::Message& message, bool reliable) override;
  void ReceiveInto(std::deque<Inbound>& queue) override;
  void CloseTransport(DisconnectCause cause) override;

 private:
  void Reply(protocol::Message message);
  void EnterRoom(const std::string& name, uint8_t maxPlayers, const protocol::Table& properties,
                 const protocol::StringList& lobby, bool isOpen, bool isVisible);

  static constexpr int32_t LOCAL_ACTOR = 1;
  std::deque<Inbound> outbox_;
  bool connected_ = false;
  bool inRoom_ = false;
  std::string sceneName_;
  protocol::Table playerProperties_;
  std::vector<uint8_t> encoded_;  // what the message would be on the wire
};

}  // namespace mp

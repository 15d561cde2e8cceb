#pragma once
// Callbacks of the multiplayer client. A target registers with Client::AddCallbackTarget;
// every callback runs on the main thread (from the client's frame hook), never inside the
// operation that caused it.

#include <string>

#include "platform/multiplayer/ClientTypes.h"
#include "platform/multiplayer/Player.h"
#include "platform/multiplayer/Room.h"
#include "protocol/Messages.h"
#include "protocol/Value.h"

namespace mp {

class ClientListener {
 public:
  virtual ~ClientListener() = default;

  virtual void OnConnected() {}
  virtual void OnConnectedToMaster() {}
  virtual void OnDisconnected(DisconnectCause) {}
  virtual void OnJoinedLobby() {}
  virtual void OnLeftLobby() {}
  virtual void OnLobbyStatisticsUpdate(const LobbyStatistics&) {}

  virtual void OnCreatedRoom() {}
  virtual void OnCreateRoomFailed(int16_t /*returnCode*/, const std::string& /*message*/) {}
  virtual void OnJoinedRoom() {}
  virtual void OnJoinRoomFailed(int16_t /*returnCode*/, const std::string& /*message*/) {}
  virtual void OnJoinRandomFailed(int16_t /*returnCode*/, const std::string& /*message*/) {}
  virtual void OnLeftRoom() {}

  virtual void OnPlayerEnteredRoom(const Player&) {}
  // The player is still in the room's list while this runs.
  virtual void OnPlayerLeftRoom(const Player&) {}
  // Only the changed keys (a null value: removed).
  virtual void OnRoomPropertiesUpdate(const protocol::Table&) {}
  virtual void OnPlayerPropertiesUpdate(const Player&, const protocol::Table&) {}
  virtual void OnMasterClientSwitched(const Player&) {}
  // A seat held for a player who dropped out of the battle has a new connection: a stand-in
  // bot (byBot) or the player itself, back. The player keeps its actor, properties and tank.
  virtual void OnSeatTaken(const Player&, bool /*byBot*/) {}
  // The answer to AskSeatHeld.
  virtual void OnSeatHeld(const SeatHeld&) {}

  virtual void OnEvent(const EventData&) {}
  // To a bot host only: the service wants one bot per ticket in the room.
  virtual void OnBotsWanted(const protocol::BotsWanted&) {}
  // An operation the service refused that has no callback of its own.
  virtual void OnErrorInfo(const std::string&) {}
};

}  // namespace mp

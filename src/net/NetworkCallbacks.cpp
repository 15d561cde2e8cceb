/*
 * Turns the room service's callbacks into values on the NetworkHub streams of this component's own
 * engine, so subscribers need not be listeners themselves. OnEnable picks a client and registers
 * with it, OnDisable undoes exactly that registration, and UseClient swaps the client by running
 * the two around the change. The handlers keep no state; the only state is which client was chosen
 * and which one is registered.
 */
#include "net/NetworkCallbacks.h"

#include "net/NetworkHub.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Log.h"
#include "platform/multiplayer/Client.h"

TANKS_COMPONENT(NetworkCallbacks) {}

// The registration must be read before OnDisable, which clears it. With nothing registered the
// choice is only stored and takes effect at the next OnEnable. A null client returns the component
// to the engine's current one.
void NetworkCallbacks::UseClient(mp::Client* client) {
  const bool active = static_cast<bool>(registered_);
  if (active) OnDisable();
  chosen_.Reset(client);
  if (active) OnEnable();
}

// With neither a chosen nor a current client it returns with nothing registered and pushes
// nothing.
void NetworkCallbacks::OnEnable() {
  mp::Client* client = chosen_ ? chosen_.Get() : mp::Client::Of(engine());
  if (!client) return;
  client->AddCallbackTarget(this);
  // Remembers the client actually used: the engine's current one may be another by the time
  // OnDisable runs.
  registered_.Reset(client);
  // The replaying stream starts from the room as it is now.
  const mp::Room* room = client->CurrentRoom();
  // Outside a room an empty optional goes out, so a late subscriber does not replay the properties
  // of a room already left.
  NetworkHub::Of(engine()).OnRoomPropertiesUpdateSubject.OnNext(room ? std::optional(room->customProperties) : std::nullopt);
}

void NetworkCallbacks::OnDisable() {
  // The client may be gone already (it can end before the scene does).
  if (mp::Client* client = registered_.Get()) client->RemoveCallbackTarget(this);
  // Once cleared, a second OnDisable does nothing and UseClient sees the component as inactive.
  registered_.Reset();
}

void NetworkCallbacks::OnConnected() { NetworkHub::Of(engine()).onConnectedSubject.OnNext(true); }
void NetworkCallbacks::OnConnectedToMaster() { NetworkHub::Of(engine()).onConnectedToMasterSubject.OnNext(true); }
void NetworkCallbacks::OnDisconnected(mp::DisconnectCause cause) { NetworkHub::Of(engine()).OnDisconnectedSubject.OnNext(cause); }
void NetworkCallbacks::OnJoinedLobby() { NetworkHub::Of(engine()).OnJoinedLobbySubject.OnNext(true); }
void NetworkCallbacks::OnLeftLobby() { NetworkHub::Of(engine()).OnLeftLobbySubject.OnNext(true); }
void NetworkCallbacks::OnLobbyStatisticsUpdate(const mp::LobbyStatistics& stats) {
  NetworkHub::Of(engine()).OnLobbyStatisticsUpdateSubject.OnNext(stats);
}
// Pushes false where the other plain signals push true: subscribers must react to the arrival, not
// test the value.
void NetworkCallbacks::OnCreatedRoom() { NetworkHub::Of(engine()).OnCreatedRoomSubject.OnNext(false); }
// A stream carries one value per push, so the code and the message travel together as a pair.
void NetworkCallbacks::OnCreateRoomFailed(int16_t returnCode, const std::string& message) {
  NetworkHub::Of(engine()).OnCreateRoomFailedSubject.OnNext({returnCode, message});
}
void NetworkCallbacks::OnJoinedRoom() { NetworkHub::Of(engine()).OnJoinedRoomSubject.OnNext(true); }
void NetworkCallbacks::OnJoinRoomFailed(int16_t returnCode, const std::string& message) {
  NetworkHub::Of(engine()).OnJoinRoomFailedSubject.OnNext({returnCode, message});
}
void NetworkCallbacks::OnJoinRandomFailed(int16_t returnCode, const std::string& message) {
  NetworkHub::Of(engine()).OnJoinRandomFailedSubject.OnNext({returnCode, message});
}
void NetworkCallbacks::OnLeftRoom() {
  NetworkHub::Of(engine()).OnLeftRoomSubject.OnNext(true);
}
void NetworkCallbacks::OnPlayerEnteredRoom(const mp::Player& player) {
  NetworkHub::Of(engine()).OnPlayerEnteredRoomSubject.OnNext(player);
}
void NetworkCallbacks::OnPlayerLeftRoom(const mp::Player& player) { NetworkHub::Of(engine()).OnPlayerLeftRoomSubject.OnNext(player); }
// Passes on just the table it is given, while OnEnable pushes the room's whole property table into
// the same stream.
void NetworkCallbacks::OnRoomPropertiesUpdate(const protocol::Table& changed) {
  NetworkHub::Of(engine()).OnRoomPropertiesUpdateSubject.OnNext(changed);
}
void NetworkCallbacks::OnPlayerPropertiesUpdate(const mp::Player& player, const protocol::Table& changed) {
  NetworkHub::Of(engine()).OnPlayerPropertiesUpdateSubject.OnNext({player, changed});
}
void NetworkCallbacks::OnMasterClientSwitched(const mp::Player& player) {
  NetworkHub::Of(engine()).OnMasterClientSwitchedSubject.OnNext(player);
}
void NetworkCallbacks::OnEvent(const mp::EventData& event) { NetworkHub::Of(engine()).OnEventSubject.OnNext(event); }
void NetworkCallbacks::OnSeatHeld(const mp::SeatHeld& answer) { NetworkHub::Of(engine()).OnSeatHeldSubject.OnNext(answer); }
void NetworkCallbacks::OnErrorInfo(const std::string& message) { NetworkHub::Of(engine()).OnErrorInfoSubject.OnNext(message); }
void NetworkCallbacks::OnRoomListUpdate(const std::vector<std::string>& rooms) {
  engine::Log::Debug("ROOM LIST UPDADED");
  NetworkHub::Of(engine()).OnRoomListUpdateSubject.OnNext(rooms);
}

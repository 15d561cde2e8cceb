#pragma once
// The scene's callback target of the room service: each callback only pushes a value into
// the matching NetworkHub stream. Registered while enabled, with the client given or, by
// default, the client of its engine.

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/multiplayer/Client.h"
#include "platform/multiplayer/ClientListener.h"

class NetworkCallbacks : public engine::Component, public mp::ClientListener {
 public:
  // The client to listen to instead of the current one (tests with several clients).
  void UseClient(mp::Client* client);

  void OnEnable() override;
  void OnDisable() override;

  void OnConnected() override;
  void OnConnectedToMaster() override;
  void OnDisconnected(mp::DisconnectCause cause) override;
  void OnJoinedLobby() override;
  void OnLeftLobby() override;
  void OnLobbyStatisticsUpdate(const mp::LobbyStatistics& stats) override;
  void OnCreatedRoom() override;
  void OnCreateRoomFailed(int16_t returnCode, const std::string& message) override;
  void OnJoinedRoom() override;
  void OnJoinRoomFailed(int16_t returnCode, const std::string& message) override;
  void OnJoinRandomFailed(int16_t returnCode, const std::string& message) override;
  void OnLeftRoom() override;
  void OnPlayerEnteredRoom(const mp::Player& player) override;
  void OnPlayerLeftRoom(const mp::Player& player) override;
  void OnRoomPropertiesUpdate(const protocol::Table& changed) override;
  void OnPlayerPropertiesUpdate(const mp::Player& player, const protocol::Table& changed) override;
  void OnMasterClientSwitched(const mp::Player& player) override;
  void OnEvent(const mp::EventData& event) override;
  void OnErrorInfo(const std::string& message) override;
  void OnSeatHeld(const mp::SeatHeld& answer) override;
  // The room list: this service has none to push, kept for the stream's contract.
  void OnRoomListUpdate(const std::vector<std::string>& rooms);

 private:
  engine::Handle<mp::Client> registered_;
  engine::Handle<mp::Client> chosen_;
};

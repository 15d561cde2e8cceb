/*
 * Keeps two logs that grow in the order the callbacks run, so a test can pump the client and then
 * ask what it reported, how often, or with which event data. Nothing here empties them: a test
 * that wants to see just what follows a step clears them first.
 */
#pragma once
// A callback target that writes every callback as one line, for tests.

#include <string>
#include <vector>

#include "platform/multiplayer/ClientListener.h"

class RecordingListener : public mp::ClientListener {
 public:
  // A fixed word, then for some callbacks a space and a detail: a failed join with code 14 gives
  // "joinRoomFailed 14", its message text left out.
  std::vector<std::string> lines;
  // The full events, since their entries in lines hold just the code; clearing one log leaves the
  // other as it was.
  std::vector<mp::EventData> events;

  // Takes the complete line: "entered" alone does not match "entered p3".
  bool Has(const std::string& line) const;
  int CountOf(const std::string& line) const;

  void OnConnected() override { lines.push_back("connected"); }
  void OnConnectedToMaster() override { lines.push_back("connectedToMaster"); }
  void OnDisconnected(mp::DisconnectCause c) override {
    lines.push_back(std::string("disconnected ") + mp::DisconnectCauseName(c));
  }
  void OnLobbyStatisticsUpdate(const mp::LobbyStatistics&) override { lines.push_back("lobbyStats"); }
  void OnCreatedRoom() override { lines.push_back("createdRoom"); }
  void OnCreateRoomFailed(int16_t code, const std::string&) override {
    lines.push_back("createRoomFailed " + std::to_string(code));
  }
  void OnJoinedRoom() override { lines.push_back("joinedRoom"); }
  void OnJoinRoomFailed(int16_t code, const std::string&) override {
    lines.push_back("joinRoomFailed " + std::to_string(code));
  }
  void OnJoinRandomFailed(int16_t code, const std::string&) override {
    lines.push_back("joinRandomFailed " + std::to_string(code));
  }
  void OnLeftRoom() override { lines.push_back("leftRoom"); }
  void OnPlayerEnteredRoom(const mp::Player& p) override { lines.push_back("entered " + p.nickName); }
  void OnPlayerLeftRoom(const mp::Player& p) override { lines.push_back("left " + p.nickName); }
  void OnRoomPropertiesUpdate(const protocol::Table& t) override;
  void OnPlayerPropertiesUpdate(const mp::Player& p, const protocol::Table& t) override;
  void OnMasterClientSwitched(const mp::Player& p) override { lines.push_back("master " + p.nickName); }
  void OnErrorInfo(const std::string& message) override { lines.push_back("error " + message); }
  void OnEvent(const mp::EventData& e) override {
    events.push_back(e);
    lines.push_back("event " + std::to_string(e.code));
  }
};

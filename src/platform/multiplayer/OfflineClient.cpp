/*
 * Stands in for the server inside the process: Transmit takes each message the client sends,
 * updates a small room state and queues the answers in outbox_. ReceiveInto later moves that queue
 * to the base client, so no answer is delivered from within the request that caused it. The
 * connected and in-room flags change at the moment of the request, ahead of the callbacks that
 * report them.
 */
#include "platform/multiplayer/OfflineClient.h"

#include "platform/engine/Log.h"
#include "protocol/MessageCodec.h"

namespace mp {

// Joins the call operators of several lambdas into one visitor for std::visit. A lambda for the
// exact message type wins over the generic one, which takes whatever is left.
template <class... F>
struct OfflineOverloaded : F... {
  using F::operator()...;
};
template <class... F>
OfflineOverloaded(F...) -> OfflineOverloaded<F...>;

bool OfflineClient::ConnectUsingSettings(const ConnectSettings& settings) {
  if (State() != ClientState::Disconnected) return false;
  settings_ = settings;
  SetState(ClientState::Connecting);
  return Transmit(protocol::Hello{settings.gameVersion.empty() ? "offline" : settings.gameVersion, NickName()}, true);
}

void OfflineClient::StartOfflineRoom(const std::string& nickName, const std::string& roomName) {
  SetNickName(nickName);
  if (State() == ClientState::Disconnected) ConnectUsingSettings(settings_);
  // Delivers the Welcome that the Hello queued, so the join below starts from a connected client.
  // The second Service then delivers the JoinedRoom.
  Service();
  if (!InRoom()) {
    JoinOrCreateRoom(roomName, {});
    Service();
  }
}

void OfflineClient::Reply(protocol::Message message) {
  Inbound in;
  in.message = std::move(message);
  outbox_.push_back(std::move(in));
}

void OfflineClient::ReceiveInto(std::deque<Inbound>& queue) {
  // Only what was sent before this frame: a handler that sends again is answered next frame.
  std::deque<Inbound> ready;
  ready.swap(outbox_);
  for (Inbound& in : ready) queue.push_back(std::move(in));
}

void OfflineClient::CloseTransport(DisconnectCause cause) {
  // A second close before the notice is delivered still gets past this test, but it clears the
  // queue first, so a single notice remains.
  if (!connected_ && State() == ClientState::Disconnected) return;
  connected_ = false;
  inRoom_ = false;
  // Undelivered answers are dropped: nothing from the closed connection may arrive ahead of the
  // disconnect.
  outbox_.clear();
  Inbound in;
  in.kind = Inbound::Kind::Disconnected;
  in.cause = cause;
  outbox_.push_back(std::move(in));
}

void OfflineClient::EnterRoom(const std::string& name, uint8_t maxPlayers, const protocol::Table& properties,
                              const protocol::StringList& lobby, bool isOpen, bool isVisible) {
  // The flag is set on request, not on delivery, so a second join in the same frame is refused
  // although the first JoinedRoom is still queued.
  if (inRoom_) {
    Reply(protocol::OperationFailed{static_cast<uint8_t>(protocol::MessageCode::JoinRoom),
                                    protocol::ReturnCode::AlreadyInRoom, "already in a room"});
    return;
  }
  inRoom_ = true;
  sceneName_.clear();
  protocol::JoinedRoom joined;
  joined.roomName = name.empty() ? "offline" : name;
  joined.created = true;
  joined.maxPlayers = maxPlayers;
  joined.isOpen = isOpen;
  joined.isVisible = isVisible;
  joined.properties = properties;
  joined.lobbyProperties = lobby;
  joined.masterActor = LOCAL_ACTOR;
  // Player properties set before the room existed come along here, as playerProperties_ is kept
  // outside rooms too.
  joined.players.push_back({LOCAL_ACTOR, NickName(), playerProperties_});
  Reply(std::move(joined));
}

bool OfflineClient::Transmit(const protocol::Message& message, bool) {
  // The encoded bytes serve only as the bounds check; the answers are built from the message
  // itself.
  if (!protocol::Encode(message, encoded_)) {
    engine::Log::Warning(std::string("message not sent (out of the protocol's bounds): ") +
                 protocol::MessageName(static_cast<protocol::MessageCode>(protocol::CodeOf(message))));
    return false;
  }
    std::visit(
      OfflineOverloaded{
          [&](const protocol::Hello&) {
            connected_ = true;
            Reply(protocol::Welcome{LOCAL_ACTOR, ServerTimestamp()});
            // The figures for a client outside a room; a LobbyStatsRequest made inside one is
            // answered with 0, 1, 1 instead.
            Reply(protocol::LobbyStats{1, 0, 0});
          },
          [&](const protocol::Ping& m) { Reply(protocol::Pong{m.clientTime, ServerTimestamp()}); },
          [&](const protocol::LobbyStatsRequest&) { Reply(protocol::LobbyStats{inRoom_ ? 0 : 1, inRoom_ ? 1 : 0, inRoom_ ? 1 : 0}); },
          [&](const protocol::CreateRoom& m) {
            EnterRoom(m.roomName, m.maxPlayers, m.properties, m.lobbyProperties, m.isOpen, m.isVisible);
          },
          [&](const protocol::JoinOrCreateRoom& m) {
            EnterRoom(m.roomName, m.maxPlayers, m.properties, m.lobbyProperties, m.isOpen, m.isVisible);
          },
          [&](const protocol::JoinRoom& m) { EnterRoom(m.roomName, 0, {}, {}, true, true); },
          // With nobody else there is no room to find: a random join makes the local room.
          [&](const protocol::JoinRandomRoom& m) { EnterRoom("offline", m.maxPlayers, m.expectedProperties, {}, true, true); },
          [&](const protocol::LeaveRoom&) {
            if (!inRoom_) return;
            inRoom_ = false;
            Reply(protocol::LeftRoom{});
          },
          [&](const protocol::SetRoomProperties& m) {
            if (inRoom_) Reply(protocol::RoomPropertiesChanged{LOCAL_ACTOR, m.properties});
          },
          [&](const protocol::SetRoomFlags& m) {
            if (inRoom_) Reply(protocol::RoomFlagsChanged{LOCAL_ACTOR, m.isOpen, m.isVisible});
          },
          [&](const protocol::SetPlayerProperties& m) {
            // Merged even outside a room, where no callback follows; the next EnterRoom then hands
            // the merged table to the player entry.
            playerProperties_.Merge(m.properties);
            if (inRoom_) Reply(protocol::PlayerPropertiesChanged{LOCAL_ACTOR, LOCAL_ACTOR, m.properties});
          },
          [&](const protocol::RaiseEvent& m) {
            if (inRoom_ && m.receivers != protocol::Receivers::Others) Reply(protocol::EventReceived{LOCAL_ACTOR, m.code, m.payload});
          },
          [&](const protocol::LoadScene& m) { sceneName_ = m.sceneName; },
          [&](const protocol::SpectateRoom&) {
            Reply(protocol::OperationFailed{static_cast<uint8_t>(protocol::MessageCode::SpectateRoom),
                                            protocol::ReturnCode::RoomNotFound, "no room to watch offline"});
          },
          [&](const protocol::CloseConnection&) {
            Reply(protocol::OperationFailed{static_cast<uint8_t>(protocol::MessageCode::CloseConnection), protocol::ReturnCode::UnknownTarget,
                                  "no such player"});
          },
          // Objects, calls to others, states and the master role concern nobody else.
          [&](const auto&) {},
      },
      message);
  // True means the message was accepted for sending, even when the answer is an OperationFailed or
  // there is none.
  return true;
}

}  // namespace mp

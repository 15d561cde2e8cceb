#pragma once
// The game's side of the room service: the event codes and property keys of the game's
// protocol, raising events and writing room properties, the ping statistics, and one stream
// per callback of the service (fed by the NetworkCallbacks component of each scene).
//
// What goes to the room goes through the client of the engine given, and the ping statistics
// are that engine's, so several games in one process keep apart. Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/KillInfo.h"
#include "net/OperationFailure.h"
#include "net/PingStatistics.h"
#include "net/PlayerPropertiesUpdate.h"
#include "platform/engine/Clock.h"
#include "platform/multiplayer/ClientTypes.h"
#include "platform/multiplayer/Player.h"
#include "platform/multiplayer/Room.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Subject.h"
#include "protocol/Value.h"

namespace engine {
class Engine;
}
namespace mp {
class Client;
}

// The streams of one engine, one per callback of its room service client (fed by the
// NetworkCallbacks component of each scene), and what overrides its ping limit.
struct NetworkStreams {
  rx::Subject<bool> onConnectedSubject;
  rx::Subject<bool> onConnectedToMasterSubject;
  rx::Subject<mp::DisconnectCause> OnDisconnectedSubject;
  // Kept for the callbacks this service does not produce (regions, custom authentication,
  // friends, web calls): nothing pushes them.
  rx::Subject<std::string> OnRegionListReceivedSubject;
  rx::Subject<std::string> OnCustomAuthenticationResponseSubject;
  rx::Subject<std::string> OnCustomAuthenticationFailedSubject;
  rx::Subject<std::vector<std::string>> OnFriendListUpdateSubject;
  rx::Subject<bool> OnCreatedRoomSubject;
  rx::Subject<OperationFailure> OnCreateRoomFailedSubject;
  rx::Subject<bool> OnJoinedRoomSubject;
  rx::Subject<OperationFailure> OnJoinRoomFailedSubject;
  rx::Subject<OperationFailure> OnJoinRandomFailedSubject;
  rx::Subject<bool> OnLeftRoomSubject;
  rx::Subject<mp::Player> OnPlayerEnteredRoomSubject;
  rx::Subject<mp::Player> OnPlayerLeftRoomSubject;
  // Replays the latest: starts with the current room's properties (none outside a room).
  rx::BehaviorSubject<std::optional<protocol::Table>> OnRoomPropertiesUpdateSubject{std::nullopt};
  rx::Subject<PlayerPropertiesUpdate> OnPlayerPropertiesUpdateSubject;
  rx::Subject<mp::Player> OnMasterClientSwitchedSubject;
  rx::Subject<bool> OnJoinedLobbySubject;
  rx::Subject<bool> OnLeftLobbySubject;
  rx::Subject<std::vector<std::string>> OnRoomListUpdateSubject;
  rx::Subject<mp::LobbyStatistics> OnLobbyStatisticsUpdateSubject;
  rx::Subject<std::string> OnWebRpcResponseSubject;
  rx::Subject<std::string> OnErrorInfoSubject;
  // Whether the service holds the seat the menu would offer to go back to.
  rx::Subject<mp::SeatHeld> OnSeatHeldSubject;
  // Room events (code, sender, payload), for controllers that do not register a callback
  // target of their own.
  rx::Subject<mp::EventData> OnEventSubject;
  // Chat lines shown locally when there is no room (nick name, text): the chat box listens.
  rx::Subject<std::pair<std::string, std::string>> LocalChatSubject;

  // Overrides where MaxPing reads the limit (tests); unset, it is the configuration's max_ping.
  std::function<int64_t()> maxPingSource;
};

class NetworkHub {
 public:
  // ---- protocol constants ----
  static inline const std::string REWARD_PROPERTY = "reward";
  static inline const std::string READY_PROPERTY = "ready";
  static inline const std::string TEAM_PROPERTY = "team";
  static constexpr uint8_t TANKS_DEAD_EVENT_CODE = 98;
  static constexpr uint8_t TIME_IS_OVER_EVENT_CODE = 99;
  static constexpr uint8_t BASE_CAPTURED_EVENT_CODE = 100;
  static constexpr uint8_t RELOAD_PLAYGROUND_EVENT_CODE = 102;
  static constexpr uint8_t FINISH_BATTLE_EVENT_CODE = 103;
  static constexpr uint8_t SYNC_TIME_EVENT_CODE = 105;
  // The master's rewards of the battle so far, by nick name (a table of floats), for a player
  // back in its seat after a drop.
  static constexpr uint8_t ROSTER_REWARDS_EVENT_CODE = 107;
  static constexpr uint8_t CHAT_MESSAGE_EVENT_CODE = 55;
  static constexpr uint8_t KILL_MESSAGE_EVENT_CODE = 56;
  // A chat event whose text starts with this field (then killer, victim) is a kill-feed line.
  static constexpr const char* KILL_INFO_PREFIX = "killInfo";
  // Type code of the four-float vector custom type.
  static constexpr uint8_t VECTOR4_TYPE_CODE = 'd';
  static constexpr int64_t PING_TICK_MS = 20;
  static constexpr int64_t AVERAGE_STEP_MS = PingStatistics::AVERAGE_STEP_MS;
  // Used until the remote configuration provides its ping limit.
  static constexpr int64_t DEFAULT_MAX_PING = 250;

  // ---- ping statistics (milliseconds) ----
  // The engine's own (`ping`, `averagePing1sec`, ...), started at its clock's now.
  static PingStatistics& Ping(engine::Engine& engine);

  // ---- streams, one per callback of the service ----
  // The engine's own (see NetworkStreams below): the callbacks of its client feed them.
  static NetworkStreams& Of(engine::Engine& engine);

  // ---- operations ----
  // To every player including the sender, reliable. False (logged) outside a room.
  static bool RaiseEventToAll(engine::Engine& engine, uint8_t code, const protocol::Value& payload = {});
  // To the other players only, reliable.
  static bool RaiseEvent(engine::Engine& engine, uint8_t code, const protocol::Value& payload = {});
  static bool SetRoomProperties(engine::Engine& engine, const protocol::Table& properties);
  static void SendKillMessage(engine::Engine& engine, KillFeedSink* killFeed, const std::string& killer,
                              bool killerInMyTeam,
                              const std::string& victim);
  static void SendChat(engine::Engine& engine, const std::string& typed);
  // What goes on the wire for a typed chat line: never a kill-feed line.
  static std::string ChatText(const std::string& typed);

  // The engine's ping limit: its override, else the configuration's max_ping, else the default.
  static int64_t MaxPing(engine::Engine& engine);
  // Every 20 ms of the engine's game time: updates its statistics against its client and
  // yields the effective ping.
  static rx::Observable<int64_t> PingTicks(engine::Engine& engine);
  // One tick of the engine's statistics against its client; returns ping.
  static int64_t UpdatePing(engine::Engine& engine);

  // The four-float vector type 'd': 16 bytes, x y z w as little-endian IEEE singles. The
  // wire format carries it natively; registering checks the layout once and is idempotent.
  static bool RegisterCustomTypes();
  static std::array<uint8_t, 16> SerializeVector4(const protocol::Vector4& v);
  static protocol::Vector4 DeserializeVector4(const uint8_t* bytes16);

  // The multiplayer client of this engine; null without one.
  static mp::Client* ClientOf(engine::Engine& engine);
};

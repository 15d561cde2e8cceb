/*
 * Builds by hand the valid messages that the codec tests encode, decode, cut short and mutate. A
 * property table, an argument list and a player are made first and reused in many entries, so
 * nested values and multi-byte text pass through different message layouts. Each call builds the
 * list anew, so a test may change its copy freely.
 */
#include "SampleMessages.h"

namespace protocol_test {

using namespace protocol;

// Each entry must be one Encode accepts: names within bounds, actors positive where the message
// demands it, and a StateReceived view in its sender's range, as 5001 is for actor 5.
std::vector<Message> SampleMessages() {
  Table props{{"level", Value("tier-3")}, {"team", Value(uint8_t{2})}, {"reward", Value(12.5f)}};
  ValueArray args{Value(std::string("Сергей")), Value(int32_t{-7}), Value(Vector4{1, 2, 3, 4})};
  PlayerInfo p{5, "Иван", props};
  // JoinedRoom stands here twice: the second entry sets the trailing fields that the first leaves
  // at their defaults, so both forms are round-tripped.
  return {
      Hello{"1.0.3", "Иван"},
      Ping{-123456},
      LobbyStatsRequest{},
      CreateRoom{"", 6, true, true, props, {"level"}},
      JoinRoom{"room-17"},
      JoinOrCreateRoom{"room-17", 6, true, false, props, {"level", "team"}},
      JoinRandomRoom{{{"level", Value("tier-3")}}, 0},
      LeaveRoom{},
      SetRoomProperties{{{"r", Value(int32_t{1})}, {"b", Value()}}},
      SetRoomFlags{false, false},
      SetPlayerProperties{5, props},
      RaiseEvent{105, Receivers::Others, Value(int64_t{90000})},
      Instantiate{"T-50", {1.5f, -2, 0, 0}, {0, 0, 0.7f, 0.7f}, 5001, args},
      Destroy{5001},
      Rpc{5001, "SetHpFromMaster", Receivers::All, {Value(IntArray{80, 20})}},
      State{5001, ByteArray(14, 0xAB)},
      LoadScene{"Desert"},
      SetMaster{6},
      CloseConnection{6},
      SpectateRoom{"battle-7"},
      BattleReport{{{"alice", Value(IntArray{120, 1})}}},
      RequestBots{5, "middle", Value(IntArray{3, 4, 5})},
      OfferBotHost{"2f9c1e"},
      JoinAsBot{"bot-ticket-1"},
      EnterRedirected{static_cast<uint8_t>(MessageCode::JoinOrCreateRoom), "room-17", 6, true, true, props, {"level"}},
      Redirect{static_cast<uint8_t>(MessageCode::JoinRandomRoom), "10.0.0.7", 5056, "room-3-2"},
      RejoinRoom{"room-17", "5e1f0c9a"},
      SeatHeldQuery{"room-17", "5e1f0c9a"},
      Welcome{5, -2000000000},
      Pong{-123456, 77},
      LobbyStats{3, 12, 2},
      OperationFailed{static_cast<uint8_t>(MessageCode::JoinRandomRoom), ReturnCode::NoMatchFound,
                      "no room matches"},
      JoinedRoom{"room-17", true, 6, true, true, props, {"level"}, 5, {p, {6, "Пётр", {}}}, "Desert", 3},
      JoinedRoom{"room-17", false, 6, true, true, props, {"level"}, 5, {p}, "Desert", 3, 5, true, "5e1f0c9a", 60000},
      LeftRoom{},
      PlayerEntered{p},
      PlayerLeft{6},
      RoomPropertiesChanged{5, props},
      RoomFlagsChanged{5, false, true},
      PlayerPropertiesChanged{5, 5, props},
      EventReceived{5, 55, Value("killInfo;Иван;Пётр")},
      ObjectInstantiated{5, 5001, "T-50", {1, 2, 3, 4}, {0, 0, 0, 1}, args},
      ObjectDestroyed{0, 5001},
      RpcReceived{6, 5001, "RegisterHit", args},
      StateReceived{5, 5001, ByteArray{1, 2, 3}},
      SceneLoadRequested{5, "Desert", 4},
      MasterChanged{6},
      SeatTaken{5, true},
      SeatHeldAnswer{"room-17", true},
      BotsWanted{"room-17", "middle", Value(IntArray{3, 4, 5}), {"t-1", "t-2"}},
  };
}

}  // namespace protocol_test

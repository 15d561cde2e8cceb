#pragma once
// Every message of the room service, in one table. The structs below, the message codes,
// the encoder, the decoder and the range checks are all generated from TANKS_MESSAGES, so a
// field added here is sent, received and checked everywhere at once. The byte layout is
// described at the top of MessageCodec.cpp.
//
// Table entries:
//   MESSAGE(code, Name, direction)  starts a message; direction is ToServer or ToClient
//   FIELD(type, name, check)        one field, in wire order; check is an expression over the
//                                   decoded value `v` that must hold (ANY: no constraint)
//   END(Name)                       ends it
//
// Conventions: actor numbers are positive; 0 means "the server" or "nobody". The server
// stamps `sender` (and `owner`) on everything it relays: no message a client sends has a
// sender field, so a client cannot speak for someone else.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "protocol/Value.h"

namespace protocol {

// Who receives an event or a call. The numbering is part of the wire format.
enum class Receivers : uint8_t { Others = 0, All = 1, Master = 2 };

// Why an operation failed (OperationFailed.returnCode).
enum class ReturnCode : int16_t {
  Ok = 0,
  RoomFull = 1,        // the room has its maximum number of players
  RoomClosed = 2,      // the room is not open for joining
  RoomNotFound = 3,    // no room of that name (for this game version)
  NoMatchFound = 4,    // join random: no open, visible room matches the expected properties
  RoomExists = 5,      // create: the name is taken
  AlreadyInRoom = 6,   // join or create while in a room
  NotInRoom = 7,       // a room operation outside a room
  NotMaster = 8,       // a master-only operation from another player
  NotAllowed = 9,      // e.g. another player's properties, a view one does not own
  LimitReached = 10,   // too many rooms, objects or properties
  NotConnected = 11,   // anything before Hello
  BadVersion = 12,     // the server does not accept this game version
  UnknownTarget = 13,  // no such player or view
  NodeUnreachable = 14,  // the client's own: the room node a lobby sent it to did not answer
};

// The reason code a server puts on an ENet disconnect (ENetEvent.data on the client).
enum class DisconnectReason : uint32_t {
  None = 0,
  ClosedByMaster = 1,  // the room's master closed this connection
  Flooding = 2,        // too many messages, malformed messages or refused operations
  ServerFull = 3,
  ServerStopping = 4,
  SeatReturned = 5,    // a stand-in's seat went back to its player, or its hold ran out
  AddressLimit = 6,    // too many connections from the client's address, or too many new ones lately
};

enum class Direction : uint8_t { ToServer, ToClient };

// ENet channels: 0 is reliable and ordered (everything but states), 1 is unreliable
// sequenced (state streams and unreliable events).
inline constexpr uint8_t RELIABLE_CHANNEL = 0;
inline constexpr uint8_t UNRELIABLE_CHANNEL = 1;
inline constexpr uint8_t CHANNEL_COUNT = 2;

using StringList = std::vector<std::string>;

// Hello's code is the version of the wire format: a change of the wire gives Hello a new
// code. A server answers a Hello of a retired code with OperationFailed{that code,
// BadVersion}, a message every version encodes alike, so an older client is told why it
// cannot play instead of being ignored.
inline constexpr uint8_t HELLO_CODES_RETIRED[] = {0x01};

// A player's view ids are actor * VIEWS_PER_ACTOR + n, n in 1..VIEWS_PER_ACTOR - 1.
inline constexpr int32_t VIEWS_PER_ACTOR = 1000;

// Field types of the state messages, which are most of the traffic: an int32 or a byte
// array in the program, written compactly on the wire (layout: MessageCodec.cpp).
//   ActorField   an actor number as a varint
//   ViewIdField  a view id as a varint of its number among the views of the message's
//                actor field before it (viewId - actor * VIEWS_PER_ACTOR), or of the whole
//                id in a message without one
//   TailBytes    a byte array that is the rest of the message: ENet frames every message,
//                so it needs no length of its own (the last field of a message only)
struct ActorField {
  int32_t value = 0;
  constexpr ActorField() = default;
  constexpr ActorField(int32_t v) : value(v) {}
  constexpr operator int32_t() const { return value; }
};
struct ViewIdField {
  int32_t value = 0;
  constexpr ViewIdField() = default;
  constexpr ViewIdField(int32_t v) : value(v) {}
  constexpr operator int32_t() const { return value; }
};
struct TailBytes : ByteArray {
  TailBytes() = default;
  TailBytes(ByteArray bytes) : ByteArray(std::move(bytes)) {}
  TailBytes(std::initializer_list<uint8_t> bytes) : ByteArray(bytes) {}
  using ByteArray::ByteArray;
};

// One player of a room as the room's players see it.
struct PlayerInfo {
  int32_t actor = 0;
  std::string nickName;
  Table properties;
  bool isBot = false;  // joined with a bot credential
  friend bool operator==(const PlayerInfo&, const PlayerInfo&) = default;
};
using PlayerList = std::vector<PlayerInfo>;

// The player property that marks a bot: set by the service on a bot that entered with a
// ticket; no client may set, change or remove it.
inline constexpr const char* BOT_PROPERTY = "bot";

// clang-format off
#define TANKS_MESSAGES(MESSAGE, FIELD, END)                                                    \
  /* ---- client to server ---- */                                                           \
  /* First message of a connection; answered by Welcome. */                                  \
  /* ticket: a room ticket of the accounts service (the player's nick name is the one it  */ \
  /* names) or a bot credential (the bot keeps its nick and is marked as a bot); a service  */ \
  /* without a ticket key takes the nick as sent. */                                         \
  /* Its code names the version of the wire format (HELLO_CODES_RETIRED). */                 \
  MESSAGE(0x18, Hello, ToServer)                                                             \
    FIELD(std::string, gameVersion, NONEMPTY_NAME)                                           \
    FIELD(std::string, nickName, NAME)                                                       \
    FIELD(std::string, ticket, TICKET)                                                       \
  END(Hello)                                                                                 \
  /* clientTime: the client's own clock, echoed in Pong so it can measure the round trip. */ \
  MESSAGE(0x02, Ping, ToServer)                                                              \
    FIELD(int32_t, clientTime, ANY)                                                          \
  END(Ping)                                                                                  \
  MESSAGE(0x03, LobbyStatsRequest, ToServer)                                                 \
  END(LobbyStatsRequest)                                                                     \
  /* An empty roomName makes the server choose a unique one. maxPlayers 0: no limit. */      \
  /* lobbyProperties: the keys of `properties` that join random may match on. */             \
  MESSAGE(0x04, CreateRoom, ToServer)                                                        \
    FIELD(std::string, roomName, NAME)                                                       \
    FIELD(uint8_t, maxPlayers, ANY)                                                          \
    FIELD(bool, isOpen, ANY)                                                                 \
    FIELD(bool, isVisible, ANY)                                                              \
    FIELD(Table, properties, ANY)                                                            \
    FIELD(StringList, lobbyProperties, NAMES)                                                \
  END(CreateRoom)                                                                            \
  MESSAGE(0x05, JoinRoom, ToServer)                                                          \
    FIELD(std::string, roomName, NONEMPTY_NAME)                                              \
  END(JoinRoom)                                                                              \
  /* Joins the named room, or creates it with these options when it does not exist. */      \
  MESSAGE(0x06, JoinOrCreateRoom, ToServer)                                                  \
    FIELD(std::string, roomName, NONEMPTY_NAME)                                              \
    FIELD(uint8_t, maxPlayers, ANY)                                                          \
    FIELD(bool, isOpen, ANY)                                                                 \
    FIELD(bool, isVisible, ANY)                                                              \
    FIELD(Table, properties, ANY)                                                            \
    FIELD(StringList, lobbyProperties, NAMES)                                                \
  END(JoinOrCreateRoom)                                                                      \
  /* Any open, visible room whose lobby properties hold every expected key with an equal */ \
  /* value; maxPlayers 0 accepts any room size. Fails with NoMatchFound. */                  \
  MESSAGE(0x07, JoinRandomRoom, ToServer)                                                    \
    FIELD(Table, expectedProperties, ANY)                                                    \
    FIELD(uint8_t, maxPlayers, ANY)                                                          \
  END(JoinRandomRoom)                                                                        \
  MESSAGE(0x08, LeaveRoom, ToServer)                                                         \
  END(LeaveRoom)                                                                             \
  /* Master only: merged into the room's properties; a null value removes the key. */       \
  MESSAGE(0x09, SetRoomProperties, ToServer)                                                 \
    FIELD(Table, properties, ANY)                                                            \
  END(SetRoomProperties)                                                                     \
  /* Master only. */                                                                         \
  MESSAGE(0x0A, SetRoomFlags, ToServer)                                                      \
    FIELD(bool, isOpen, ANY)                                                                 \
    FIELD(bool, isVisible, ANY)                                                              \
  END(SetRoomFlags)                                                                          \
  /* actor must be the sender's own: the server refuses another player's properties. */     \
  MESSAGE(0x0B, SetPlayerProperties, ToServer)                                               \
    FIELD(int32_t, actor, POSITIVE)                                                          \
    FIELD(Table, properties, ANY)                                                            \
  END(SetPlayerProperties)                                                                   \
  /* Reliable on channel 0, unreliable on channel 1; relayed the same way. */                \
  MESSAGE(0x0C, RaiseEvent, ToServer)                                                        \
    FIELD(uint8_t, code, ANY)                                                                \
    FIELD(Receivers, receivers, ANY)                                                         \
    FIELD(Value, payload, ANY)                                                               \
  END(RaiseEvent)                                                                            \
  /* viewId 0: the server allocates one; otherwise it must be sender*1000 + n, 1..999. */    \
  /* The owner is the sender. Kept in the room so later joiners instantiate it too. */      \
  MESSAGE(0x0D, Instantiate, ToServer)                                                       \
    FIELD(std::string, templateName, NONEMPTY_NAME)                                          \
    FIELD(Vector4, position, FINITE)                                                         \
    FIELD(Vector4, rotation, FINITE)                                                         \
    FIELD(int32_t, viewId, NON_NEGATIVE)                                                     \
    FIELD(ValueArray, data, ANY)                                                             \
  END(Instantiate)                                                                           \
  /* Only the owner or the master may destroy an object. */                                  \
  MESSAGE(0x0E, Destroy, ToServer)                                                           \
    FIELD(int32_t, viewId, POSITIVE)                                                         \
  END(Destroy)                                                                               \
  MESSAGE(0x0F, Rpc, ToServer)                                                               \
    FIELD(int32_t, viewId, POSITIVE)                                                         \
    FIELD(std::string, method, NONEMPTY_NAME)                                                \
    FIELD(Receivers, targets, ANY)                                                           \
    FIELD(ValueArray, args, ANY)                                                             \
  END(Rpc)                                                                                   \
  /* The state stream of a view, sent by its owner on channel 1 to the other players. */     \
  /* The most frequent message of all, so it is written compactly (MessageCodec.cpp). */    \
  MESSAGE(0x10, State, ToServer)                                                             \
    FIELD(ViewIdField, viewId, POSITIVE)                                                     \
    FIELD(TailBytes, data, ANY)                                                              \
  END(State)                                                                                 \
  /* Master only: the room's scene; every other player and every later joiner loads it. */   \
  MESSAGE(0x11, LoadScene, ToServer)                                                         \
    FIELD(std::string, sceneName, NONEMPTY_NAME)                                             \
  END(LoadScene)                                                                             \
  /* Master only: hands the master role to another player of the room. */                    \
  MESSAGE(0x12, SetMaster, ToServer)                                                         \
    FIELD(int32_t, actor, POSITIVE)                                                          \
  END(SetMaster)                                                                             \
  /* Master only: disconnects another player of the room. */                                 \
  MESSAGE(0x13, CloseConnection, ToServer)                                                   \
    FIELD(int32_t, actor, POSITIVE)                                                          \
  END(CloseConnection)                                                                       \
  /* Watches the named room: answered by JoinedRoom and everything the room's players get, */\
  /* but not counted in the room, never announced to its players and never its master; */   \
  /* a spectator may only chat (RaiseEvent with the server's chat code) and leave. */        \
  MESSAGE(0x1E, SpectateRoom, ToServer)                                                      \
    FIELD(std::string, roomName, NONEMPTY_NAME)                                              \
  END(SpectateRoom)                                                                          \
  /* Master only, once a room: the battle's pay, by player name an IntArray {silver, won}. */\
  /* The service pays the players who were in the room, within its limits. */                \
  MESSAGE(0x1F, BattleReport, ToServer)                                                      \
    FIELD(Table, results, ANY)                                                               \
  END(BattleReport)                                                                          \
  /* Back into the seat the service holds for this player in the room since its connection */\
  /* dropped during the battle: the same actor, properties and objects. With room tickets */ \
  /* the seat is the ticket's account's; without, the nick name and the seat's token */      \
  /* (JoinedRoom.rejoinToken) must match. Answered by JoinedRoom as a join. */               \
  MESSAGE(0x17, RejoinRoom, ToServer)                                                        \
    FIELD(std::string, roomName, NONEMPTY_NAME)                                              \
    FIELD(std::string, token, NAME)                                                          \
  END(RejoinRoom)                                                                            \
  /* Whether the service holds a seat of this player in the room (the menu offers to go */   \
  /* back only then): the nick name and the seat's token must both match, so nobody learns */ \
  /* of another player's seat. Answered by SeatHeldAnswer; nothing changes. */                \
  MESSAGE(0x1A, SeatHeldQuery, ToServer)                                                     \
    FIELD(std::string, roomName, NONEMPTY_NAME)                                              \
    FIELD(std::string, token, NAME)                                                          \
  END(SeatHeldQuery)                                                                         \
  /* Master only: fill the room's empty places with `count` bots. levels: the tank levels */ \
  /* of the room's bracket (an int array), so the bots' tanks match the players'. The */      \
  /* service hands the request to a bot host; without one it is dropped (logged). */          \
  MESSAGE(0x14, RequestBots, ToServer)                                                       \
    FIELD(uint8_t, count, ANY)                                                               \
    FIELD(std::string, bracket, NAME)                                                        \
    FIELD(Value, levels, ANY)                                                                \
  END(RequestBots)                                                                           \
  /* A connection offers to host bots; token: the service's bot-host token. */                \
  MESSAGE(0x15, OfferBotHost, ToServer)                                                      \
    FIELD(std::string, token, NONEMPTY_NAME)                                                 \
  END(OfferBotHost)                                                                          \
  /* A bot enters the room its ticket names (once, shortly after BotsWanted gave it out); */  \
  /* the service marks it as a bot (player property "bot", which no client may set). */       \
  MESSAGE(0x16, JoinAsBot, ToServer)                                                         \
    FIELD(std::string, ticket, NONEMPTY_NAME)                                                \
  END(JoinAsBot)                                                                             \
  /* A room operation a lobby node sent here with Redirect, served by this node itself: */    \
  /* request is the client's operation (CreateRoom, JoinRoom, JoinOrCreateRoom or */          \
  /* JoinRandomRoom), answered as that operation; the options are those of a create. */       \
  MESSAGE(0x19, EnterRedirected, ToServer)                                                   \
    FIELD(uint8_t, request, ANY)                                                             \
    FIELD(std::string, roomName, NONEMPTY_NAME)                                              \
    FIELD(uint8_t, maxPlayers, ANY)                                                          \
    FIELD(bool, isOpen, ANY)                                                                 \
    FIELD(bool, isVisible, ANY)                                                              \
    FIELD(Table, properties, ANY)                                                            \
    FIELD(StringList, lobbyProperties, NAMES)                                                \
  END(EnterRedirected)                                                                       \
  /* ---- server to client ---- */                                                           \
  /* serverTime: the service clock, milliseconds in an int32 that wraps around. */           \
  MESSAGE(0x40, Welcome, ToClient)                                                           \
    FIELD(int32_t, actor, POSITIVE)                                                          \
    FIELD(int32_t, serverTime, ANY)                                                          \
  END(Welcome)                                                                               \
  MESSAGE(0x41, Pong, ToClient)                                                              \
    FIELD(int32_t, clientTime, ANY)                                                          \
    FIELD(int32_t, serverTime, ANY)                                                          \
  END(Pong)                                                                                  \
  /* Players connected but in no room, players in rooms, rooms. */                            \
  MESSAGE(0x42, LobbyStats, ToClient)                                                        \
    FIELD(int32_t, playersOnMaster, NON_NEGATIVE)                                            \
    FIELD(int32_t, playersInRooms, NON_NEGATIVE)                                             \
    FIELD(int32_t, rooms, NON_NEGATIVE)                                                      \
  END(LobbyStats)                                                                            \
  /* request: the code of the refused message. */                                             \
  MESSAGE(0x43, OperationFailed, ToClient)                                                   \
    FIELD(uint8_t, request, ANY)                                                             \
    FIELD(ReturnCode, returnCode, ANY)                                                       \
    FIELD(std::string, message, ANY)                                                         \
  END(OperationFailed)                                                                       \
  /* Sent to the joining player; its own entry is in players. The room's cached objects */   \
  /* follow as ObjectInstantiated. sceneName empty: the master has loaded no scene yet. */   \
  MESSAGE(0x44, JoinedRoom, ToClient)                                                        \
    FIELD(std::string, roomName, NONEMPTY_NAME)                                              \
    FIELD(bool, created, ANY)                                                                \
    FIELD(uint8_t, maxPlayers, ANY)                                                          \
    FIELD(bool, isOpen, ANY)                                                                 \
    FIELD(bool, isVisible, ANY)                                                              \
    FIELD(Table, properties, ANY)                                                            \
    FIELD(StringList, lobbyProperties, NAMES)                                                \
    FIELD(int32_t, masterActor, POSITIVE)                                                    \
    FIELD(PlayerList, players, ANY)                                                          \
    FIELD(std::string, sceneName, NAME)                                                      \
    FIELD(int32_t, sceneLoadId, NON_NEGATIVE)                                                \
    /* The actor this connection plays as in the room: its own, or the held seat's it took */\
    /* over (a rejoin, a stand-in bot). resumed: a seat taken over in the running battle. */ \
    FIELD(int32_t, localActor, NON_NEGATIVE)                                                 \
    FIELD(bool, resumed, ANY)                                                                \
    /* The seat's proof for RejoinRoom and how long the seat is held after a drop (0: not */ \
    /* held). */                                                                             \
    FIELD(std::string, rejoinToken, NAME)                                                    \
    FIELD(int32_t, rejoinGraceMs, NON_NEGATIVE)                                              \
  END(JoinedRoom)                                                                            \
  MESSAGE(0x45, LeftRoom, ToClient)                                                          \
  END(LeftRoom)                                                                              \
  MESSAGE(0x46, PlayerEntered, ToClient)                                                     \
    FIELD(PlayerInfo, player, ANY)                                                           \
  END(PlayerEntered)                                                                         \
  /* The player's objects are gone with it: ObjectDestroyed follows for each. */             \
  MESSAGE(0x47, PlayerLeft, ToClient)                                                        \
    FIELD(int32_t, actor, POSITIVE)                                                          \
  END(PlayerLeft)                                                                            \
  /* properties: the changes only (null = removed), to every player including the sender. */ \
  MESSAGE(0x48, RoomPropertiesChanged, ToClient)                                             \
    FIELD(int32_t, sender, NON_NEGATIVE)                                                     \
    FIELD(Table, properties, ANY)                                                            \
  END(RoomPropertiesChanged)                                                                 \
  MESSAGE(0x49, RoomFlagsChanged, ToClient)                                                  \
    FIELD(int32_t, sender, NON_NEGATIVE)                                                     \
    FIELD(bool, isOpen, ANY)                                                                 \
    FIELD(bool, isVisible, ANY)                                                              \
  END(RoomFlagsChanged)                                                                      \
  MESSAGE(0x4A, PlayerPropertiesChanged, ToClient)                                           \
    FIELD(int32_t, sender, NON_NEGATIVE)                                                     \
    FIELD(int32_t, actor, POSITIVE)                                                          \
    FIELD(Table, properties, ANY)                                                            \
  END(PlayerPropertiesChanged)                                                               \
  MESSAGE(0x4B, EventReceived, ToClient)                                                     \
    FIELD(int32_t, sender, NON_NEGATIVE)                                                     \
    FIELD(uint8_t, code, ANY)                                                                \
    FIELD(Value, payload, ANY)                                                               \
  END(EventReceived)                                                                         \
  MESSAGE(0x4C, ObjectInstantiated, ToClient)                                                \
    FIELD(int32_t, owner, POSITIVE)                                                          \
    FIELD(int32_t, viewId, POSITIVE)                                                         \
    FIELD(std::string, templateName, NONEMPTY_NAME)                                          \
    FIELD(Vector4, position, FINITE)                                                         \
    FIELD(Vector4, rotation, FINITE)                                                         \
    FIELD(ValueArray, data, ANY)                                                             \
  END(ObjectInstantiated)                                                                    \
  MESSAGE(0x4D, ObjectDestroyed, ToClient)                                                   \
    FIELD(int32_t, sender, NON_NEGATIVE)                                                     \
    FIELD(int32_t, viewId, POSITIVE)                                                         \
  END(ObjectDestroyed)                                                                       \
  MESSAGE(0x4E, RpcReceived, ToClient)                                                       \
    FIELD(int32_t, sender, POSITIVE)                                                         \
    FIELD(int32_t, viewId, POSITIVE)                                                         \
    FIELD(std::string, method, NONEMPTY_NAME)                                                \
    FIELD(ValueArray, args, ANY)                                                             \
  END(RpcReceived)                                                                           \
  /* Only the view's owner streams its state, so viewId is written as its number among */  \
  /* the sender's views (MessageCodec.cpp). */                                               \
  MESSAGE(0x4F, StateReceived, ToClient)                                                     \
    FIELD(ActorField, sender, POSITIVE)                                                      \
    FIELD(ViewIdField, viewId, POSITIVE)                                                     \
    FIELD(TailBytes, data, ANY)                                                              \
  END(StateReceived)                                                                         \
  /* sceneLoadId grows with every load, so reloading the same scene is told apart. */        \
  MESSAGE(0x50, SceneLoadRequested, ToClient)                                                \
    FIELD(int32_t, sender, POSITIVE)                                                         \
    FIELD(std::string, sceneName, NONEMPTY_NAME)                                             \
    FIELD(int32_t, sceneLoadId, POSITIVE)                                                    \
  END(SceneLoadRequested)                                                                    \
  MESSAGE(0x51, MasterChanged, ToClient)                                                     \
    FIELD(int32_t, masterActor, POSITIVE)                                                    \
  END(MasterChanged)                                                                         \
  /* A held seat has a new connection: its player came back (byBot false) or a stand-in bot */\
  /* drives its tank meanwhile (byBot true). Everything of the seat stays as it was. */      \
  MESSAGE(0x53, SeatTaken, ToClient)                                                         \
    FIELD(int32_t, actor, POSITIVE)                                                          \
    FIELD(bool, byBot, ANY)                                                                  \
  END(SeatTaken)                                                                             \
  /* The answer to SeatHeldQuery: held, a RejoinRoom with the same token would take it. */    \
  MESSAGE(0x55, SeatHeldAnswer, ToClient)                                                    \
    FIELD(std::string, roomName, NONEMPTY_NAME)                                              \
    FIELD(bool, held, ANY)                                                                   \
  END(SeatHeldAnswer)                                                                        \
  /* To a bot host: bring one bot per ticket into the room (JoinAsBot with the ticket). */    \
  MESSAGE(0x52, BotsWanted, ToClient)                                                        \
    FIELD(std::string, roomName, NONEMPTY_NAME)                                              \
    FIELD(std::string, bracket, NAME)                                                        \
    FIELD(Value, levels, ANY)                                                                \
    FIELD(StringList, tickets, NAMES)                                                        \
  END(BotsWanted)                                                                            \
  /* The room of the client's operation `request` is on another room node (or a new room */   \
  /* goes there): the client connects to host:port and sends EnterRedirected for roomName. */ \
  MESSAGE(0x54, Redirect, ToClient)                                                          \
    FIELD(uint8_t, request, ANY)                                                             \
    FIELD(std::string, host, NONEMPTY_NAME)                                                  \
    FIELD(int32_t, port, POSITIVE)                                                           \
    FIELD(std::string, roomName, NONEMPTY_NAME)                                              \
  END(Redirect)
// clang-format on

enum class MessageCode : uint8_t {
#define TANKS_CODE(code, Name, dir) Name = code,
#define TANKS_NOTHING(...)
  TANKS_MESSAGES(TANKS_CODE, TANKS_NOTHING, TANKS_NOTHING)
#undef TANKS_CODE
};

#define TANKS_STRUCT_BEGIN(code, Name, dir)                  \
  struct Name {                                              \
    static constexpr MessageCode CODE = MessageCode::Name;   \
    static constexpr Direction DIRECTION = Direction::dir;
#define TANKS_STRUCT_FIELD(Type, name, check) Type name{};
#define TANKS_STRUCT_END(Name) \
  friend bool operator==(const Name&, const Name&) = default; \
  };
TANKS_MESSAGES(TANKS_STRUCT_BEGIN, TANKS_STRUCT_FIELD, TANKS_STRUCT_END)
#undef TANKS_STRUCT_BEGIN
#undef TANKS_STRUCT_FIELD
#undef TANKS_STRUCT_END

// Any message; std::monostate is "no message" (what a failed decode leaves).
#define TANKS_ALTERNATIVE(code, Name, dir) , Name
using Message = std::variant<std::monostate TANKS_MESSAGES(TANKS_ALTERNATIVE, TANKS_NOTHING, TANKS_NOTHING)>;
#undef TANKS_ALTERNATIVE
#undef TANKS_NOTHING

bool IsKnownCode(uint8_t code);
const char* MessageName(MessageCode code);
Direction DirectionOf(MessageCode code);
// The code of a message, or 0 for std::monostate.
uint8_t CodeOf(const Message& message);
// The code of a message type, as the wire carries it.
template <class T>
constexpr uint8_t CodeOf() {
  return static_cast<uint8_t>(T::CODE);
}

}  // namespace protocol

// What the room service does with each message a client sends.

#include <algorithm>
#include <functional>
#include <type_traits>

#include "protocol/MessageCodec.h"
#include "server/metrics/LogLine.h"
#include "server/rooms/RoomServer.h"
#include "server/rooms/RoomServerCounters.h"

namespace rooms {

using namespace protocol;

namespace {
using protocol::VIEWS_PER_ACTOR;
}  // namespace

// Gives an object's bytes back to its owner (a member of the room), the room and the server.
void RoomServer::ReleaseObject(Room& room, const NetObject& object) {
  // The owner is found only while it is still in room.players. RemoveFromRoom takes a leaver out
  // first, so its share is skipped here and zeroed there. Each subtraction is clamped with
  // std::min so that a counter smaller than the object's charge stops at 0 instead of wrapping:
  // 100 held minus 120 gives 0.
  if (Player* owner = FindInRoom(room, object.owner)) owner->storedBytes -= std::min(owner->storedBytes, object.storedBytes);
  room.storedBytes -= std::min(room.storedBytes, object.storedBytes);
  storage.Release(object.storedBytes);
}

// Dispatches one decoded message to its handler. The spectator gate comes before the dispatch, so
// handlers need not ask who is only watching. CodeOf gives the code of the message being handled,
// which is passed on as the request so that a refusal names what it answers.
void RoomServer::Handle(Player& p, const Message& message, bool reliable) {
  if (p.spectator && !SpectatorMay(message)) {
    counters->spectatorRefusals.fetch_add(1, std::memory_order_relaxed);
    // An unreliable message from a spectator is counted and dropped without an answer; only a
    // reliable one is told why, and at no penalty.
    if (!reliable) return;
    return Refuse(p, CodeOf(message), ReturnCode::NotAllowed, "a spectator only watches", 0);
  }
  // Each branch is compiled only for its own message type. A type without a branch falls through
  // and does nothing, so a new client message needs one here.
  std::visit(
      [&](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, Hello>) {
          OnHello(p, m);
        } else if constexpr (std::is_same_v<T, Ping>) {
          Send(p, Pong{m.clientTime, ServerTime()});
        } else if constexpr (std::is_same_v<T, LobbyStatsRequest>) {
          Send(p, LobbyStatistics());
        } else if constexpr (std::is_same_v<T, CreateRoom>) {
          // True means the client already got a redirect or a refusal; going on would answer the
          // same request twice.
          if (RoutedCreate(p, CodeOf<T>(), m.roomName)) return;
          OnCreate(p, CodeOf<T>(), m.roomName, m.maxPlayers, m.isOpen, m.isVisible, m.properties, m.lobbyProperties);
        } else if constexpr (std::is_same_v<T, JoinRoom>) {
          if (RoutedJoin(p, CodeOf<T>(), m.roomName)) return;
          OnJoin(p, CodeOf<T>(), m.roomName);
        } else if constexpr (std::is_same_v<T, JoinOrCreateRoom>) {
          // The order matters: a room of that name on another node is joined there first, and only
          // when this node has none either may the creation itself be routed away. A room found
          // here therefore skips RoutedCreate and is joined below.
          if (RoutedJoin(p, CodeOf<T>(), m.roomName) || (!FindRoom(m.roomName) && RoutedCreate(p, CodeOf<T>(), m.roomName))) return;
          // An existing room is only joined: if it is closed or full, OnJoin refuses and no second
          // room is made.
          if (FindRoom(m.roomName))
            OnJoin(p, CodeOf<T>(), m.roomName);
          else
            OnCreate(p, CodeOf<T>(), m.roomName, m.maxPlayers, m.isOpen, m.isVisible, m.properties, m.lobbyProperties);
        } else if constexpr (std::is_same_v<T, JoinRandomRoom>) {
          OnJoinRandom(p, m);
        } else if constexpr (std::is_same_v<T, LeaveRoom>) {
          if (!p.room) return Refuse(p, CodeOf<T>(), ReturnCode::NotInRoom, "not in a room", 0);
          // This may delete the room, so nothing of it is touched afterwards. The leaver is off
          // both lists by then, so DeleteRoom does not send it a LeftRoom of its own.
          RemoveFromRoom(p);
          Send(p, LeftRoom{});
        } else if constexpr (std::is_same_v<T, SetRoomProperties>) {
          OnSetRoomProperties(p, m);
        } else if constexpr (std::is_same_v<T, SetRoomFlags>) {
          if (!p.room) return Refuse(p, CodeOf<T>(), ReturnCode::NotInRoom, "not in a room", 0);
          // Not penalised: a client that was master a moment ago may still ask.
          if (p.room->master != p.actor) return Refuse(p, CodeOf<T>(), ReturnCode::NotMaster, "master only", 0);
          // Stored before relaying, so that anyone entering later gets the same flags from
          // RoomAsItStands. The master receives the change too, as its confirmation.
          p.room->isOpen = m.isOpen;
          p.room->isVisible = m.isVisible;
          SendToRoom(*p.room, RoomFlagsChanged{p.actor, m.isOpen, m.isVisible}, Receivers::All, &p);
        } else if constexpr (std::is_same_v<T, SetPlayerProperties>) {
          OnSetPlayerProperties(p, m);
        } else if constexpr (std::is_same_v<T, RaiseEvent>) {
          OnRaiseEvent(p, m, reliable);
        } else if constexpr (std::is_same_v<T, Instantiate>) {
          OnInstantiate(p, m);
        } else if constexpr (std::is_same_v<T, Destroy>) {
          OnDestroy(p, m);
        } else if constexpr (std::is_same_v<T, Rpc>) {
          OnRpc(p, m);
        } else if constexpr (std::is_same_v<T, State>) {
          OnState(p, m);
        } else if constexpr (std::is_same_v<T, LoadScene>) {
          OnLoadScene(p, m);
        } else if constexpr (std::is_same_v<T, SetMaster>) {
          OnSetMaster(p, m);
        } else if constexpr (std::is_same_v<T, CloseConnection>) {
          OnCloseConnection(p, m);
        } else if constexpr (std::is_same_v<T, SpectateRoom>) {
          OnSpectate(p, m.roomName);
        } else if constexpr (std::is_same_v<T, BattleReport>) {
          OnBattleReport(p, m);
        } else if constexpr (std::is_same_v<T, RequestBots>) {
          OnRequestBots(p, m);
        } else if constexpr (std::is_same_v<T, OfferBotHost>) {
          OnOfferBotHost(p, m);
        } else if constexpr (std::is_same_v<T, JoinAsBot>) {
          OnJoinAsBot(p, m);
        } else if constexpr (std::is_same_v<T, RejoinRoom>) {
          OnRejoin(p, m);
        } else if constexpr (std::is_same_v<T, SeatHeldQuery>) {
          OnSeatHeldQuery(p, m);
        } else if constexpr (std::is_same_v<T, EnterRedirected>) {
          OnEnterRedirected(p, m);
        }
        // Server-to-client messages never get here: OnReceive refuses them.
      },
      message);
}

// Turns a fresh connection into a named player. With a ticket key the identity comes from the
// ticket; without one the nick name is taken as sent and nobody is marked a bot. Nothing is
// written to the player until every check has passed, so a refused hello leaves it ungreeted.
void RoomServer::OnHello(Player& p, const Hello& m) {
  // A second greeting would let a player change its name or version while others already know it.
  if (p.greeted) return Refuse(p, CodeOf<Hello>(), ReturnCode::NotAllowed, "already connected", PENALTY_REFUSED);
  // An empty required version turns the check off. It runs before the ticket is looked at, so a
  // client of the wrong version does not use up its ticket.
  if (!options.requiredGameVersion.empty() && m.gameVersion != options.requiredGameVersion)
    return Refuse(p, CodeOf<Hello>(), ReturnCode::BadVersion, "game version not served", 0);
  std::string nickName = m.nickName;
  bool isBot = false;
  if (options.ticketKey) {
    std::string why;
    // One reading of the clock serves both Verify and Spend, so they judge the ticket's expiry at
    // the same instant.
    const int64_t nowMs = tickets::NowMs();
    auto ticket = tickets::Verify(*options.ticketKey, m.ticket, nowMs, &why);
    if (ticket) {
      // A ticket opens one connection: one seen before was copied.
      const auto spent = spentTickets.Spend(*ticket, nowMs);
      // Anything but Fresh is turned into a missing ticket plus a word in `why`, so that replayed
      // and surplus tickets share the refusal below with invalid ones.
      if (spent != tickets::SpentTickets::Outcome::Fresh) {
        why = spent == tickets::SpentTickets::Outcome::Replayed ? "used" : "busy";
        ticket.reset();
      }
    }
    if (!ticket) {
      // An empty ticket is tested first, whatever `why` says. The same order of cases is repeated
      // for the log's reason, so a new word in `why` must be added to both chains, or it reads as
      // an invalid ticket.
      const char* reason = m.ticket.empty() ? "a room ticket is required"
                           : why == "expired" ? "the room ticket has expired"
                           : why == "used"    ? "the room ticket has been used"
                           : why == "busy"    ? "too many room tickets at once: try again in a minute"
                                              : "the room ticket is not valid";
      if (Logging())
        options.log(metrics::LogLine("hello_refused").Add("peer", PeerText(p)).Add("actor", p.actor)
                        .Add("reason", m.ticket.empty()   ? "no_ticket"
                                       : why == "expired" ? "ticket_expired"
                                       : why == "used"    ? "ticket_replayed"
                                       : why == "busy"    ? "tickets_full"
                                                          : "bad_ticket"));
      return Refuse(p, CodeOf<Hello>(), ReturnCode::NotAllowed, reason, PENALTY_REFUSED);
    }
    // The bot mark comes from the ticket's kind and not from anything the client claims.
    isBot = ticket->kind == tickets::Kind::Bot;
    // A player is who the accounts service says; a bot host names its own bots.
    if (!isBot) nickName = ticket->name;
    // A bot's name is still the one in its hello, so it may be empty; a player's was replaced by
    // the ticket's. The ticket is already spent at this point, so another attempt needs a new one.
    if (isBot && nickName.empty()) {
      return Refuse(p, CodeOf<Hello>(), ReturnCode::NotAllowed, "a bot needs a nick name", PENALTY_REFUSED);
    }
  }
  // Set before the replies, because LobbyStatistics skips players that are not greeted and the
  // figures sent below should include this one.
  p.greeted = true;
  p.gameVersion = m.gameVersion;
  p.nickName = std::move(nickName);
  p.isBot = isBot;
  if (Logging())
    options.log(metrics::LogLine("player_connected").Add("peer", PeerText(p)).Add("actor", p.actor)
                    .Add("name", p.nickName).Add("bot", p.isBot));
  Send(p, Welcome{p.actor, ServerTime()});
  Send(p, LobbyStatistics());
}

// Serves both CreateRoom and JoinOrCreateRoom; `request` tells which one a refusal answers. All
// checks come before the room is made, so a refused creation leaves no trace.
void RoomServer::OnCreate(Player& p, uint8_t request, const std::string& name, uint8_t maxPlayers, bool isOpen,
                          bool isVisible, const Table& properties, const StringList& lobbyProperties) {
  if (p.room) return Refuse(p, request, ReturnCode::AlreadyInRoom, "already in a room", 0);
  if (roomsByName.size() >= options.maxRooms) return Refuse(p, request, ReturnCode::LimitReached, "too many rooms", 0);
  // Counts the keys as sent, null values included, before any work is spent on merging them.
  if (properties.Size() > options.maxRoomPropertyKeys)
    return Refuse(p, request, ReturnCode::LimitReached, "too many room properties", PENALTY_REFUSED);
  Table stored;
  stored.Merge(properties);  // null values mean "absent", as in every change set
  if (!RoomStateFits(stored, lobbyProperties))
    return Refuse(p, request, ReturnCode::LimitReached, "room properties over their byte budget", PENALTY_REFUSED);
  // An empty name asks the server to choose one.
  std::string roomName = name.empty() ? UniqueRoomName() : name;
  // No penalty, since two clients may ask for the same name at nearly the same time.
  if (FindRoom(roomName)) return Refuse(p, request, ReturnCode::RoomExists, "a room of that name exists", 0);

  auto room = std::make_unique<Room>();
  room->createdAtMs = NowMs();
  room->name = roomName;
  room->gameVersion = p.gameVersion;
  // The cap is at least 1, so the creator itself always has a place even when the option is 0.
  uint8_t cap = std::max<uint8_t>(1, options.maxPlayersPerRoom);
  // Zero asks for the largest room allowed, and a larger wish is cut down. With a cap of 10, a
  // request of 0 gives 10, 4 gives 4 and 200 gives 10.
  room->maxPlayers = maxPlayers == 0 ? cap : std::min(maxPlayers, cap);
  room->isOpen = isOpen;
  room->isVisible = isVisible;
  room->properties = std::move(stored);
  room->lobbyProperties = lobbyProperties;
  // Taken before the pointer moves into the map. The Room itself stays where it is, so this
  // reference and the raw pointer in roomOrder remain valid as long as the map owns it.
  Room& r = *room;
  // roomOrder and roomsByName must list the same rooms; DeleteRoom takes a room out of both.
  roomOrder.push_back(&r);
  roomsByName.emplace(roomName, std::move(room));
  // Set from the map's size instead of being counted up and down, so the gauge cannot drift from
  // the truth.
  counters->rooms.store(static_cast<int64_t>(roomsByName.size()), std::memory_order_relaxed);
  counters->roomsCreated.fetch_add(1, std::memory_order_relaxed);
  if (Logging())
    options.log(metrics::LogLine("room_created").Add("room", r.name).Add("peer", PeerText(p)).Add("actor", p.actor)
                    .Add("max_players", static_cast<int>(r.maxPlayers)));
  // Must stay last: when the creator cannot enter, EnterRoom deletes the room and `r` refers to
  // nothing.
  EnterRoom(p, request, r, true);
}

// Looks only at this node's rooms; Handle has tried the others beforehand. OnJoinAsBot comes
// through here as well, so bots obey the same closed and full checks as players.
void RoomServer::OnJoin(Player& p, uint8_t request, const std::string& name) {
  if (p.room) return Refuse(p, request, ReturnCode::AlreadyInRoom, "already in a room", 0);
  Room* room = FindRoom(name);
  // A room of another game version gets the same answer as one that does not exist.
  if (!room || room->gameVersion != p.gameVersion)
    return Refuse(p, request, ReturnCode::RoomNotFound, "no such room", 0);
  if (!room->isOpen) return Refuse(p, request, ReturnCode::RoomClosed, "the room is closed", 0);
  if (room->IsFull()) return Refuse(p, request, ReturnCode::RoomFull, "the room is full", 0);
  EnterRoom(p, request, *room, false);
}

// A list of what is allowed, so a message type added later is refused to spectators until it is
// named here. Of the events, only the one with the chat code passes.
bool RoomServer::SpectatorMay(const Message& message) const {
  return std::visit(
      [&](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, RaiseEvent>)
          return m.code == options.spectatorChatEventCode;
        else
          return std::is_same_v<T, Ping> || std::is_same_v<T, LobbyStatsRequest> || std::is_same_v<T, LeaveRoom>;
      },
      message);
}

// Neither isOpen nor IsFull is consulted, so a closed or full room can still be watched;
// spectators have their own limit. Other nodes are not asked.
void RoomServer::OnSpectate(Player& p, const std::string& name) {
  constexpr uint8_t request = CodeOf<SpectateRoom>();
  if (p.room) return Refuse(p, request, ReturnCode::AlreadyInRoom, "already in a room", 0);
  Room* room = FindRoom(name);
  if (!room || room->gameVersion != p.gameVersion) return Refuse(p, request, ReturnCode::RoomNotFound, "no such room", 0);
  // With a limit of 0 the comparison holds even for an empty list, which turns spectating off.
  if (room->spectators.size() >= options.maxSpectatorsPerRoom)
    return Refuse(p, request, ReturnCode::RoomFull, "the room has its spectators", 0);
  EnterRoom(p, request, *room, false, true);
}

// Pays a room's battle from the master's report, which maps each name to two figures: the silver
// and the outcome's code. The first pass over the results only checks and the second pays, so a
// report is taken whole or not at all.
void RoomServer::OnBattleReport(Player& p, const BattleReport& m) {
  constexpr uint8_t request = CodeOf<BattleReport>();
  if (!p.room) return Refuse(p, request, ReturnCode::NotInRoom, "not in a room", 0);
  Room& room = *p.room;
  if (room.master != p.actor) return Refuse(p, request, ReturnCode::NotMaster, "master only", PENALTY_REFUSED);
  if (!options.payBattle) return Refuse(p, request, ReturnCode::NotAllowed, "this room service pays no battles", 0);
  // OnLoadScene does not clear this flag, so a second scene in the same room earns no second
  // payment.
  if (room.battleReported)
    return Refuse(p, request, ReturnCode::NotAllowed, "the room's battle is paid already", PENALTY_REFUSED);
  // Without tickets nobody's name is proven: a report would pay whoever a stranger names.
  if (!options.ticketKey && !options.payUnverifiedNames)
    return Refuse(p, request, ReturnCode::NotAllowed, "names are unverified here: no battle is paid", 0);
  // Only a battle that was fought pays: its map loaded, both sides on it for the minimum time.
  CountFoughtTime(room, NowMs());
  // CountFoughtTime has just brought foughtMs up to the present, so the time since its last update
  // counts too. The limit itself is enough: with a minimum of 60000, 59999 is refused and 60000
  // pays.
  if (room.sceneName.empty() || room.foughtMs < options.minBattleMs) {
    if (options.log)
      options.log(metrics::LogLine("battle_not_paid").Add("room", room.name).Add("map_loaded", !room.sceneName.empty())
                      .Add("fought_ms", room.foughtMs).Add("needed_ms", static_cast<uint64_t>(options.minBattleMs)));
    return Refuse(p, request, ReturnCode::NotAllowed, "no battle was fought in the room", 0);
  }
  // All checked before anything is paid: one bad line refuses the report.
  for (const auto& [name, value] : m.results) {
    // Null when the value is not an integer array; the check below tests this before it reads the
    // figures.
    const IntArray* figures = value.As<IntArray>();
    // Members are the names of the non-bot players who ever entered. RemoveFromRoom leaves them in
    // place, so someone who left early can still be paid, while a name seen only on a bot refuses
    // the report.
    if (!room.members.count(name))
      return Refuse(p, request, ReturnCode::UnknownTarget, "a name that did not play in the room", PENALTY_REFUSED);
    // The tests run left to right, so the type and the length are known before an element is read.
    // A single figure, a negative silver or an outcome code that BattleOutcomeOf does not know
    // each refuse the whole report.
    if (!figures || figures->size() != 2 || (*figures)[0] < 0 || !protocol::BattleOutcomeOf((*figures)[1]))
      return Refuse(p, request, ReturnCode::NotAllowed, "not a battle's pay", PENALTY_REFUSED);
  }
  // Set before the first payout, so the report counts as used even when a payout has to wait in
  // the queue.
  room.battleReported = true;
  for (const auto& [name, value] : m.results) {
    // Both dereferences rely on the first pass, which proved the type, the length and the outcome
    // of every line.
    const IntArray& figures = *value.As<IntArray>();
    payouts.PayOrKeep(Payout{name, figures[0], *protocol::BattleOutcomeOf(figures[1])}, NowMs(), PayOne(), PayLog());
  }
}

// The returned function holds `this`, so it must not outlive the server. It calls
// options.payBattle without a test; OnBattleReport has refused before this point when none is set.
PayoutQueue::Pay RoomServer::PayOne() const {
  return [this](const Payout& payout) { return options.payBattle(payout.name, payout.silver, payout.outcome); };
}

// The log is tested at each call, so the queue may use this function whether or not a log is set.
PayoutQueue::Log RoomServer::PayLog() const {
  return [this](const std::string& line) {
    if (options.log) options.log(line);
  };
}

// Walks the rooms from the oldest and enters the first that fits, which fills old rooms before
// newer ones. Other nodes are asked only when none here matches, and a refusal follows when they
// have nothing either.
void RoomServer::OnJoinRandom(Player& p, const JoinRandomRoom& m) {
  if (p.room) return Refuse(p, CodeOf<JoinRandomRoom>(), ReturnCode::AlreadyInRoom, "already in a room", 0);
  for (Room* room : roomOrder) {
    // Covers all that OnJoin would check, plus visibility, so EnterRoom can be called directly.
    if (room->gameVersion != p.gameVersion || !room->isOpen || !room->isVisible || room->IsFull()) continue;
    // The size must be equal, not merely sufficient: a wish for 4 passes over a room for 8, and 0
    // accepts any size.
    if (m.maxPlayers != 0 && room->maxPlayers != m.maxPlayers) continue;
    bool matches = true;
    for (const auto& [key, value] : m.expectedProperties) {
      const Value* actual = room->properties.Find(key);
      // A key the room does not list for the lobby never matches, even if its value is equal. No
      // expected properties at all match every room.
      if (!room->IsLobbyProperty(key) || !actual || !(*actual == value)) {
        matches = false;
        break;
      }
    }
    if (matches) return EnterRoom(p, CodeOf<JoinRandomRoom>(), *room, false);
  }
  if (RoutedJoinRandom(p, m)) return;
  Refuse(p, CodeOf<JoinRandomRoom>(), ReturnCode::NoMatchFound, "no room matches", 0);
}

// Holds only what is the same for everyone. The fields about the receiver are filled in by
// JoinedRoomFor, and the objects are not included because EnterRoom sends them as separate
// messages after this one.
JoinedRoom RoomServer::RoomAsItStands(const Room& room) const {
  JoinedRoom joined;
  joined.roomName = room.name;
  joined.maxPlayers = room.maxPlayers;
  joined.isOpen = room.isOpen;
  joined.isVisible = room.isVisible;
  joined.properties = room.properties;
  joined.lobbyProperties = room.lobbyProperties;
  joined.masterActor = room.master;
  for (const Player* other : room.players) joined.players.push_back(InfoOf(*other));
  joined.sceneName = room.sceneName;
  joined.sceneLoadId = room.sceneLoadId;
  return joined;
}

// EnterRoom calls this before the player is on the room's list, so the message has to describe the
// room as it will be with the player in it. The search keeps a player who is already listed from
// appearing twice.
JoinedRoom RoomServer::JoinedRoomFor(const Room& room, const Player& p, bool created) const {
  JoinedRoom joined = RoomAsItStands(room);
  joined.created = created;
  // Zero means that the room has no master yet, as in a new room, where the creator is about to
  // become it.
  if (room.master == 0) joined.masterActor = p.actor;
  if (std::find(room.players.begin(), room.players.end(), &p) == room.players.end()) joined.players.push_back(InfoOf(p));
  joined.localActor = p.actor;
  joined.rejoinToken = p.rejoinToken;
  // No token means no seat to come back to, shown as a grace of 0. The limit keeps the signed
  // field from turning negative: 3000000000 ms is sent as 2147483647.
  joined.rejoinGraceMs = p.rejoinToken.empty() ? 0 : static_cast<int32_t>(std::min<uint32_t>(options.rejoinGraceMs, INT32_MAX));
  return joined;
}

// Puts a player or spectator into a room once the caller has checked that it may enter. JoinedRoom
// is sent before the membership changes, so a failure has only the token to undo. The client
// therefore gets the room first and its objects after it.
void RoomServer::EnterRoom(Player& p, uint8_t request, Room& room, bool created, bool spectator) {
  // A player's seat may be held for it should its connection drop in the battle.
  if (!spectator && !p.isBot && options.rejoinGraceMs > 0) p.rejoinToken = NewTicket();
  // The token has to be set by now, because the message carries it to the client.
  JoinedRoom joined = JoinedRoomFor(room, p, created);
  // The budgets make every JoinedRoom fit; should one not, the joiner hears why and stays
  // outside, free to try again.
  if (!Send(p, joined)) {
    p.rejoinToken.clear();
    // A room without players here is the one just created for this player, and nobody else would
    // ever remove it. An existing room keeps its players and stays.
    if (room.players.empty()) DeleteRoom(room);
    return Refuse(p, request, ReturnCode::LimitReached, "the room's state does not fit in a message", 0);
  }
  p.room = &room;
  if (spectator) {
    // Watching: the players never hear of it, and it is nobody's master.
    p.spectator = true;
    // Kept apart from the players, so a spectator takes no place in the room and owns no name that
    // a battle could pay.
    room.spectators.push_back(&p);
  } else {
    room.players.push_back(&p);
    // These names remain after their players leave, for OnBattleReport to check against.
    if (!p.isBot) room.members.insert(p.nickName);
    // The first player in becomes master, just as its JoinedRoom has told it.
    if (room.master == 0) room.master = p.actor;
    SendToRoom(room, PlayerEntered{InfoOf(p)}, Receivers::Others, &p);
  }
  if (Logging())
    options.log(metrics::LogLine(spectator ? "spectator_joined" : "player_joined").Add("room", room.name)
                    .Add("peer", PeerText(p)).Add("actor", p.actor).Add("name", p.nickName).Add("bot", p.isBot)
                    .Add("players", static_cast<uint64_t>(room.players.size())));
  // The room's objects follow the room, so they are created after the scene is known.
  for (auto& [viewId, object] : room.objects) SendEncoded(p, object.instantiated);
}

// Three ways out: a spectator slips away silently, the last connected player takes the whole room
// with it, and anyone else leaves a room that goes on. The player record itself survives. A player
// in no room is left alone, so callers need not check.
void RoomServer::RemoveFromRoom(Player& p) {
  Room* room = p.room;
  if (!room) return;
  // Cleared first, so that nothing called from here on still takes the player for a member.
  p.room = nullptr;
  if (Logging())
    options.log(metrics::LogLine(p.spectator ? "spectator_left" : "player_left").Add("room", room->name)
                    .Add("peer", PeerText(p)).Add("actor", p.actor).Add("name", p.nickName));
  if (p.spectator) {
    p.spectator = false;
    room->spectators.erase(std::remove(room->spectators.begin(), room->spectators.end(), &p), room->spectators.end());
    return;
  }
  room->players.erase(std::remove(room->players.begin(), room->players.end(), &p), room->players.end());
  // A real departure gives up the seat: without the token nobody can claim it back later.
  p.held = p.standIn = false;
  p.rejoinToken.clear();
  // Seats whose connections dropped are still in the list, so it may be non-empty with nobody
  // connected. Such a room closes as an empty one does.
  if (room->players.empty() || !AnyoneConnected(*room)) {
    p.storedBytes = 0;  // its objects go with the room
    // Seats held for nobody to play with go with it.
    std::vector<Player*> seats = room->players;
    // The loop works on a copy because it destroys the Player records, and the room must not be
    // left with pointers to them.
    room->players.clear();
    for (Player* seat : seats) {
      if (seat->peer) DropStandIn(*seat);
      seat->room = nullptr;
      ForgetAddress(*seat);
      players.erase(seat->actor);
    }
    return DeleteRoom(*room);
  }

  // The leaver is off the list already and hears none of this. The others are told of the
  // departure first, then of each object, and of a new master last.
  SendToRoom(*room, PlayerLeft{p.actor}, Receivers::All, nullptr);
  for (auto it = room->objects.begin(); it != room->objects.end();) {
    if (it->second.owner == p.actor) {
      // Actor 0 marks a removal by the server itself; players are numbered from 1.
      SendToRoom(*room, ObjectDestroyed{0, it->first}, Receivers::All, nullptr);
      // Must come before the erase, since the charge is read from the object.
      ReleaseObject(*room, it->second);
      it = room->objects.erase(it);
    } else {
      ++it;
    }
  }
  p.storedBytes = 0;  // no longer a member, so ReleaseObject left its share alone
  // Done once the player is off the list, and with its number excluded, so the role cannot return
  // to the one leaving.
  if (room->master == p.actor) ElectMaster(*room, p.actor);
}

// Does not check that the actor is in the room; callers must pass a current member.
void RoomServer::MakeMaster(Room& room, int32_t actor) {
  room.master = actor;
  SendToRoom(room, MasterChanged{actor}, Receivers::All, nullptr);
}

// Destroys the room, so no reference to it may be used afterwards. Callers have emptied the list
// of players first; only the spectators are still handled here.
void RoomServer::DeleteRoom(Room& room) {
  // Its spectators have nothing left to watch.
  for (Player* watcher : room.spectators) {
    // Cleared for each watcher because the room is about to be freed and the pointer would dangle.
    watcher->room = nullptr;
    watcher->spectator = false;
    Send(*watcher, LeftRoom{});
  }
  room.spectators.clear();
  // The room's sum covers all its objects, so one release replaces a ReleaseObject for each.
  storage.Release(room.storedBytes);
  // The raw pointer has to go before the map destroys the room, or the next walk over roomOrder
  // would follow it into freed memory.
  roomOrder.erase(std::remove(roomOrder.begin(), roomOrder.end(), &room), roomOrder.end());
  counters->roomsClosed.fetch_add(1, std::memory_order_relaxed);
  if (Logging())
    options.log(metrics::LogLine("room_closed").Add("room", room.name).Add("age_ms", NowMs() - room.createdAtMs));
  roomsByName.erase(room.name);  // room is gone after this
  counters->rooms.store(static_cast<int64_t>(roomsByName.size()), std::memory_order_relaxed);
}

// Merges into a copy, checks the copy, relays the change and only then stores it. A refusal at any
// step leaves both the room and the clients as they were. Clients receive only the changed keys,
// while the room keeps the full table for later joiners.
void RoomServer::OnSetRoomProperties(Player& p, const SetRoomProperties& m) {
  constexpr uint8_t request = CodeOf<SetRoomProperties>();
  if (!p.room) return Refuse(p, request, ReturnCode::NotInRoom, "not in a room", 0);
  // The room's properties are the master's (its creator set the first ones with the room).
  if (p.room->master != p.actor) return Refuse(p, request, ReturnCode::NotMaster, "master only", 0);
  Table merged = p.room->properties;
  merged.Merge(m.properties);
  // Counted after the merge, so removing keys makes way for others: 30 keys with 3 set to null and
  // 5 added make 32.
  if (merged.Size() > options.maxRoomPropertyKeys)
    return Refuse(p, request, ReturnCode::LimitReached, "too many room properties", PENALTY_REFUSED);
  if (!RoomStateFits(merged, p.room->lobbyProperties))
    return Refuse(p, request, ReturnCode::LimitReached, "room properties over their byte budget", PENALTY_REFUSED);
  // Relayed before it is stored: a change too large to send must not end up in a room whose
  // members never heard of it.
  if (!SendToRoom(*p.room, RoomPropertiesChanged{p.actor, m.properties}, Receivers::All, &p))
    return Refuse(p, request, ReturnCode::LimitReached, "too large to relay", 0);
  p.room->properties = std::move(merged);
}

// Works in or out of a room. Outside one the change is only stored, and others see it through
// InfoOf when the player enters a room.
void RoomServer::OnSetPlayerProperties(Player& p, const SetPlayerProperties& m) {
  constexpr uint8_t request = CodeOf<SetPlayerProperties>();
  if (m.actor != p.actor)
    return Refuse(p, request, ReturnCode::NotAllowed, "only one's own properties", PENALTY_REFUSED);
  Table merged = p.properties;
  merged.Merge(m.properties);
  // The bot mark is the service's: a client may only repeat what it already says.
  const Value* botBefore = p.properties.Find(BOT_PROPERTY);
  // The mark may neither appear nor vanish nor change its value. The first half of the test
  // compares presence, so when the second half runs with a mark before, there is one after too and
  // both pointers can be read.
  const Value* botAfter = merged.Find(BOT_PROPERTY);
  if ((botBefore == nullptr) != (botAfter == nullptr) || (botBefore && !(*botBefore == *botAfter)))
    return Refuse(p, request, ReturnCode::NotAllowed, "the bot mark is the service's", PENALTY_REFUSED);
  if (merged.Size() > options.maxPlayerPropertyKeys)
    return Refuse(p, request, ReturnCode::LimitReached, "too many player properties", PENALTY_REFUSED);
  if (!PlayerPropertiesFit(merged))
    return Refuse(p, request, ReturnCode::LimitReached, "player properties over their byte budget", PENALTY_REFUSED);
  if (p.room && !SendToRoom(*p.room, PlayerPropertiesChanged{p.actor, p.actor, m.properties}, Receivers::All, &p))
    return Refuse(p, request, ReturnCode::LimitReached, "too large to relay", 0);
  p.properties = std::move(merged);
}

// Two limits on one budget: the encoded bytes, and the number of values times a fixed cost each,
// which stops a table of very many tiny values. If that cost were 16, a budget of 4096 would allow
// 256 values however short. Lobby keys count towards the bytes only.
bool RoomServer::RoomStateFits(const Table& properties, const StringList& lobbyKeys) const {
  Footprint table = FootprintOf(properties);
  return table.bytes + FootprintOf(lobbyKeys).bytes <= options.roomPropertiesBytes &&
         table.values * options.BYTES_PER_VALUE <= options.roomPropertiesBytes;
}

bool RoomServer::PlayerPropertiesFit(const Table& properties) const {
  Footprint table = FootprintOf(properties);
  return table.bytes <= options.playerPropertiesBytes &&
         table.values * options.BYTES_PER_VALUE <= options.playerPropertiesBytes;
}

// Relays an event with the reliability it arrived with; its payload is neither read nor kept.
// Spectator chat takes this way too, since a spectator's room is set like a player's.
void RoomServer::OnRaiseEvent(Player& p, const RaiseEvent& m, bool reliable) {
  if (!p.room) {
    if (reliable) return Refuse(p, CodeOf<RaiseEvent>(), ReturnCode::NotInRoom, "not in a room", 0);
    return Offence(p, 0);
  }
  // The sender chooses the receivers, but its number is filled in here. Only a reliable event is
  // answered when it does not encode.
  if (!SendToRoom(*p.room, EventReceived{p.actor, m.code, m.payload}, m.receivers, &p, reliable) && reliable)
    Refuse(p, CodeOf<RaiseEvent>(), ReturnCode::LimitReached, "too large to relay", 0);
}

// Creates an object in the room and keeps its encoded message for those who enter later. Each
// actor owns a block of view ids starting at its number times VIEWS_PER_ACTOR; if that were 1000,
// actor 3 would have 3001 to 3999.
void RoomServer::OnInstantiate(Player& p, const Instantiate& m) {
  constexpr uint8_t request = CodeOf<Instantiate>();
  if (!p.room) return Refuse(p, request, ReturnCode::NotInRoom, "not in a room", 0);
  Room& room = *p.room;
  if (room.objects.size() >= options.maxObjectsPerRoom)
    return Refuse(p, request, ReturnCode::LimitReached, "too many objects", 0);
  int32_t viewId = m.viewId;
  const int32_t base = p.actor * VIEWS_PER_ACTOR;
  if (viewId == 0) {
    // Takes the lowest free number of the block, so ids of destroyed objects are used again. The
    // block's first id is skipped and never given out.
    for (int32_t n = 1; n < VIEWS_PER_ACTOR && viewId == 0; ++n)
      if (!room.objects.count(base + n)) viewId = base + n;
    if (viewId == 0) return Refuse(p, request, ReturnCode::LimitReached, "no free view id", 0);
  } else if (viewId / VIEWS_PER_ACTOR != p.actor || viewId % VIEWS_PER_ACTOR == 0 || room.objects.count(viewId)) {
    // An id chosen by the client must lie in its own block, not be the block's first, and be free.
    // In blocks of 1000, actor 3 is refused 4001 for its block and 3000 for its place in it.
    return Refuse(p, request, ReturnCode::NotAllowed, "view id not the sender's or taken", PENALTY_REFUSED);
  }
  ObjectInstantiated made{p.actor, viewId, m.templateName, m.position, m.rotation, m.data};
  NetObject object;
  object.owner = p.actor;
  // EnterRoom later sends these same bytes to each newcomer, so the object is encoded once for
  // storage, and their size decides what it is charged.
  if (!Encode(made, object.instantiated)) return Refuse(p, request, ReturnCode::LimitReached, "too large", 0);
  object.storedBytes = StorageBudget::CostOf(object.instantiated.size());
  const StorageLimits limits{options.storedBytesPerPlayer, options.storedBytesPerRoom, options.storedBytesPerServer};
  // Checked against all three budgets before anything is charged, so a refusal has nothing to give
  // back.
  if (const auto over = storage.Check(limits, p.storedBytes, room.storedBytes, object.storedBytes);
      over != StorageBudget::Over::Nothing) {
    const char* why = over == StorageBudget::Over::Player ? "over the player's object budget"
                      : over == StorageBudget::Over::Room ? "over the room's object budget"
                                                          : "over the server's object budget";
    // Logged once for each player, so a client that keeps asking cannot fill the log.
    if (options.log && !p.storageRefusalLogged) {
      p.storageRefusalLogged = true;
      options.log(metrics::LogLine("instantiation_refused").Add("room", room.name).Add("peer", PeerText(p))
                      .Add("actor", p.actor).Add("reason", why).Add("player_bytes", static_cast<uint64_t>(p.storedBytes))
                      .Add("room_bytes", static_cast<uint64_t>(room.storedBytes))
                      .Add("server_bytes", static_cast<uint64_t>(storage.Total())));
    }
    return Refuse(p, request, ReturnCode::LimitReached, why, 0);
  }
  // Everything charged here is given back by ReleaseObject when the object goes alone, or in one
  // sum by OnLoadScene and DeleteRoom. A new way of removing objects has to do the same.
  storage.Charge(p.storedBytes, room.storedBytes, object.storedBytes);
  room.objects.emplace(viewId, std::move(object));
  // Everyone, the owner included: it learns the view id the server chose.
  SendToRoom(room, made, Receivers::All, &p);
}

// An object may be removed by its owner or by the room's master, who can thus clear away other
// players' objects.
void RoomServer::OnDestroy(Player& p, const Destroy& m) {
  constexpr uint8_t request = CodeOf<Destroy>();
  if (!p.room) return Refuse(p, request, ReturnCode::NotInRoom, "not in a room", 0);
  auto it = p.room->objects.find(m.viewId);
  if (it == p.room->objects.end()) return Refuse(p, request, ReturnCode::UnknownTarget, "no such view", 0);
  if (it->second.owner != p.actor && p.room->master != p.actor)
    return Refuse(p, request, ReturnCode::NotAllowed, "not the owner", PENALTY_REFUSED);
  // Give back the charge, erase, then announce: the release reads the object, and after the erase
  // the iterator is invalid, so the announcement uses the id from the message.
  ReleaseObject(*p.room, it->second);
  p.room->objects.erase(it);
  SendToRoom(*p.room, ObjectDestroyed{p.actor, m.viewId}, Receivers::All, &p);
}

// Any member may call a method on any object in the room: only the object's existence is checked,
// and the method and arguments are passed on as they came.
void RoomServer::OnRpc(Player& p, const Rpc& m) {
  if (!p.room) return Refuse(p, CodeOf<Rpc>(), ReturnCode::NotInRoom, "not in a room", 0);
  if (!p.room->objects.count(m.viewId)) {
    // Usually a race with a destroy or a scene load; counted, lightly penalised.
    counters->unroutableMessages.fetch_add(1, std::memory_order_relaxed);
    return Offence(p, PENALTY_UNROUTABLE);
  }
  if (!SendToRoom(*p.room, RpcReceived{p.actor, m.viewId, m.method, m.args}, m.targets, &p))
    Refuse(p, CodeOf<Rpc>(), ReturnCode::LimitReached, "too large to relay", 0);
}

// Relays an object's state if its sender owns the object. The three ways to fail, no room, no such
// view and a foreign owner, all reach the end of the function, where they are counted and
// penalised without an answer.
void RoomServer::OnState(Player& p, const State& m) {
  if (p.room) {
    auto it = p.room->objects.find(m.viewId);
    if (it != p.room->objects.end() && it->second.owner == p.actor) {
      // A larger state is still relayed but not kept, so lastState then remains the previous one.
      if (m.data.size() <= NetObject::MAX_KEPT_STATE_BYTES) it->second.lastState = m.data;
      // Unreliable, so not answered: a state that cannot be relayed is counted as dropped.
      if (!SendToRoom(*p.room, StateReceived{p.actor, m.viewId, m.data}, Receivers::Others, &p, false))
        Offence(p, 0);
      return;
    }
  }
  // Not in a room, no such view, or another player's view: a state cannot move others' objects.
  counters->unroutableMessages.fetch_add(1, std::memory_order_relaxed);
  Offence(p, PENALTY_UNROUTABLE);
}

void RoomServer::OnLoadScene(Player& p, const LoadScene& m) {
  constexpr uint8_t request = CodeOf<LoadScene>();
  if (!p.room) return Refuse(p, request, ReturnCode::NotInRoom, "not in a room", 0);
  // Not penalised: a client that was master a moment ago may still ask.
  if (p.room->master != p.actor) return Refuse(p, request, ReturnCode::NotMaster, "master only", 0);
  Room& room = *p.room;
  room.sceneName = m.sceneName;
  // The number changes with every load, so loading the same scene twice can be told apart. After
  // 2147483647 it starts again at 1, which avoids signed overflow and skips 0.
  room.sceneLoadId = room.sceneLoadId == INT32_MAX ? 1 : room.sceneLoadId + 1;
  // Loading a scene destroys its objects on every client; later joiners must not get them.
  room.objects.clear();
  // All three levels of the count are reset together: the server's total, the room's sum and each
  // member's share. Missing one would leave charges for objects that no longer exist.
  storage.Release(room.storedBytes);
  room.storedBytes = 0;
  for (Player* member : room.players) member->storedBytes = 0;
  SendToRoom(room, SceneLoadRequested{p.actor, room.sceneName, room.sceneLoadId}, Receivers::Others, &p);
  // Placed after the scene is set and the objects are gone, so the recording opens on the new
  // scene with no objects to describe.
  if (recordingFolder && !room.recorded) StartRecording(room, p);
}

// Gives the reason as text, or an empty string when the recording may start. Only recorders still
// writing count towards the starter's address.
std::string RoomServer::RecordingRefusal(const Player& starter) const {
  size_t fromAddress = 0;
  for (const Room* other : roomOrder)
    if (other->recorder && !other->recorder->Stopped() && other->recorder->starterAddress == starter.address)
      ++fromAddress;
  if (recordingFolder->Writing() >= options.recordMaxConcurrent)
    return std::to_string(recordingFolder->Writing()) + " recordings are being written, as many as the service writes at once";
  // A bot host runs the bots of many rooms from one address: its bots are the service's own.
  if (!starter.isBot && fromAddress >= options.recordMaxPerAddress)
    return "rooms started from the same address are being recorded already (" + std::to_string(fromAddress) + ")";
  return "";
}

void RoomServer::StartRecording(Room& room, const Player& starter) {
  // Set before anything can fail, so a room whose recording was refused or could not be opened is
  // not tried again at its next scene.
  room.recorded = true;
  if (const std::string refusal = RecordingRefusal(starter); !refusal.empty()) {
    if (options.log) options.log("room " + room.name + " not recorded: " + refusal);
    return;
  }
  protocol::RecordingHeader header;
  header.gameVersion = room.gameVersion;
  header.roomName = room.name;
  // The wall clock and the service's own clock are read one after the other, so the header ties
  // both to the same moment.
  header.startedAtUnixMs = tickets::NowMs();
  header.serviceClockAtStart = ServerTime();
  std::string error;
  room.recorder = RoomRecorder::Open(*recordingFolder, header, options.recordMaxBytes, NowMs(), options.log, &error);
  if (!room.recorder) {
    if (options.log) options.log("room " + room.name + " not recorded: " + error);
    return;
  }
  // RecordingRefusal compares this address when later rooms want to be recorded.
  room.recorder->starterAddress = starter.address;
  if (options.log) options.log("recording room " + room.name + " to " + room.recorder->Path());
  // What a spectator joining now would get: the room as it stands, on the scene just loaded
  // (its objects went with the previous scene).
  const JoinedRoom joined = RoomAsItStands(room);
  std::vector<uint8_t> bytes;
  if (!Encode(joined, bytes)) {
    // Without its opening state a recording has nothing to build on, so the recorder is dropped
    // and the room goes on unrecorded.
    room.recorder.reset();
    if (options.log) options.log("room " + room.name + " not recorded: its state does not fit in a message");
    return;
  }
  room.recorder->Record(NowMs(), bytes, true);
}

void RoomServer::OnSetMaster(Player& p, const SetMaster& m) {
  constexpr uint8_t request = CodeOf<SetMaster>();
  if (!p.room) return Refuse(p, request, ReturnCode::NotInRoom, "not in a room", 0);
  if (p.room->master != p.actor) return Refuse(p, request, ReturnCode::NotMaster, "master only", PENALTY_REFUSED);
  // Only players are searched, so a spectator cannot be given the role.
  Player* target = FindInRoom(*p.room, m.actor);
  if (!target) return Refuse(p, request, ReturnCode::UnknownTarget, "no such player", 0);
  // A held seat has nobody at it who could carry the battle.
  if (!target->peer || target->standIn)
    return Refuse(p, request, ReturnCode::NotAllowed, "the player is away", 0);
  // Handing the role to oneself is accepted but changes nothing and is not announced.
  if (m.actor != p.actor) MakeMaster(*p.room, m.actor);
}

// The master may remove any player of the room; a spectator is not found and counts as an unknown
// target.
void RoomServer::OnCloseConnection(Player& p, const CloseConnection& m) {
  constexpr uint8_t request = CodeOf<CloseConnection>();
  if (!p.room) return Refuse(p, request, ReturnCode::NotInRoom, "not in a room", 0);
  if (p.room->master != p.actor) return Refuse(p, request, ReturnCode::NotMaster, "master only", PENALTY_REFUSED);
  Player* target = FindInRoom(*p.room, m.actor);
  if (!target) return Refuse(p, request, ReturnCode::UnknownTarget, "no such player", 0);
  counters->closedByMaster.fetch_add(1, std::memory_order_relaxed);
  // The player is cleaned up at once, even though the connection ends gracefully. The target, and
  // with it perhaps the room, must not be used after this call.
  Disconnect(*target, DisconnectReason::ClosedByMaster, true);
}

// Searches the players only, never the spectators. Null is an ordinary result: ReleaseObject
// relies on it for an owner who has just left.
Player* RoomServer::FindInRoom(Room& room, int32_t actor) {
  for (Player* other : room.players)
    if (other->actor == actor) return other;
  return nullptr;
}

// Knows this node's rooms only. The pointer is good until DeleteRoom.
Room* RoomServer::FindRoom(const std::string& name) {
  auto it = roomsByName.find(name);
  return it == roomsByName.end() ? nullptr : it->second.get();
}

// The counter only goes up, so the name of a closed room is not handed out again. With a directory
// the prefix also holds a number below a million, derived from this node's address.
std::string RoomServer::UniqueRoomName() {
  std::string name;
  // A node's names carry its port, so that the rooms of several nodes never share one.
  const std::string prefix = options.directory ? "room-" + std::to_string(std::hash<std::string>{}(nodeAddress) % 1000000) + "-" : "room-";
  do {
    // Clients may pick names of this form themselves, so each candidate is looked up here and on
    // the other nodes. Without a directory, if a client already holds "room-1", the first
    // generated name is "room-2".
    name = prefix + std::to_string(++roomNameCounter);
  } while (FindRoom(name) || RemoteRoom(name));
  return name;
}

LobbyStats RoomServer::LobbyStatistics() const {
  LobbyStats s;
  for (const auto& [actor, p] : players) {
    // A bot host's own connection hands out bot tickets and plays in no room: not a player.
    if (!p->greeted || p->closing || p->botHost) continue;
    // Spectators have their room set as well and so count among those in rooms.
    if (p->room)
      ++s.playersInRooms;
    else
      ++s.playersOnMaster;
  }
  s.rooms = static_cast<int32_t>(roomsByName.size());
  // The lobby's figures count every node's.
  for (const NodeStatus& node : otherNodes) {
    // These figures are as old as the last heartbeat, so the sum can lag a little behind the other
    // nodes.
    s.playersOnMaster += static_cast<int32_t>(node.playersOnMaster);
    s.playersInRooms += static_cast<int32_t>(node.playersInRooms);
    s.rooms += static_cast<int32_t>(node.rooms.size());
  }
  return s;
}

// The properties go along with the name, so those who receive it need no separate message about
// what the player set earlier.
PlayerInfo RoomServer::InfoOf(const Player& p) const { return PlayerInfo{p.actor, p.nickName, p.properties, p.isBot}; }

}  // namespace rooms

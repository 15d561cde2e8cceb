// Held seats: a player whose connection drops during a battle keeps its seat (actor,
// properties, networked objects) for options.rejoinGraceMs. A bot host's stand-in bot takes
// the seat's connection meanwhile and drives its tank; the player's own new connection takes
// the seat back (RejoinRoom), the stand-in is let go, and the room carries on with the same
// actor as if nothing had happened. The room's other players hear only SeatTaken.

#include <algorithm>

#include "server/rooms/RoomServer.h"
#include "server/rooms/RoomServerCounters.h"

#include <enet/enet.h>

namespace rooms {

using namespace protocol;

namespace {

constexpr uint8_t REJOIN_ROOM = static_cast<uint8_t>(MessageCode::RejoinRoom);

bool SameSecret(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

bool RoomServer::HoldsSeatOnDrop(const Player& p) const {
  if (options.rejoinGraceMs == 0 || !p.room || p.spectator || p.isBot || p.closing || p.rejoinToken.empty())
    return false;
  // A seat of a room that plays: before the scene there is no battle to come back to.
  return !p.room->sceneName.empty();
}

bool RoomServer::AnyoneConnected(const Room& room) const {
  for (const Player* other : room.players)
    if (other->peer && !other->standIn) return true;
  return false;
}

void RoomServer::ElectMaster(Room& room, int32_t except) {
  Player* best = nullptr;
  auto better = [&](Player* candidate) {
    // Someone connected in its own name first, then a stand-in, then anybody.
    auto rank = [](const Player* q) { return q->peer && !q->standIn ? 0 : q->peer ? 1 : 2; };
    if (!best) return true;
    if (rank(candidate) != rank(best)) return rank(candidate) < rank(best);
    return candidate->actor < best->actor;
  };
  for (Player* other : room.players)
    if (other->actor != except && better(other)) best = other;
  if (best) MakeMaster(room, best->actor);
}

void RoomServer::HoldSeat(Player& p) {
  Room& room = *p.room;
  ForgetAddress(p);
  p.standIn = false;
  p.botHost = false;
  if (!p.held) {
    p.held = true;
    p.heldSinceMs = NowMs();
  }
  if (!AnyoneConnected(room)) {
    // Nobody left to play with: the room goes, as when its last player leaves.
    return DestroyPlayer(p);
  }
  if (room.master == p.actor) ElectMaster(room, p.actor);
  if (options.log)
    options.log("actor " + std::to_string(p.actor) + " (" + p.nickName + ") dropped from room " + room.name +
                ": seat held for " + std::to_string(options.rejoinGraceMs) + " ms");
  CallStandIn(room, p);
}

void RoomServer::CallStandIn(Room& room, Player& seat) {
  Player* host = PickBotHost();
  if (!host) return;  // the tank waits for its player
  std::string ticket = NewTicket();
  BotsWanted wanted{room.name, "", Value(IntArray{}), {ticket}};
  botTickets[ticket] = BotTicket{room.name, NowMs() + options.botTicketTimeoutMs, seat.actor};
  if (!Send(*host, wanted)) botTickets.erase(ticket);
}

// Also ends a player's own stale connection to its seat (OnRejoin).
void RoomServer::DropStandIn(Player& seat) {
  ENetPeer* peer = seat.peer;
  if (!peer) return;
  ForgetAddress(seat);
  peer->data = nullptr;
  fragmentTracker.Forget(static_cast<uint16_t>(peer - host->peers));
  enet_peer_disconnect(peer, static_cast<uint32_t>(DisconnectReason::SeatReturned));
  seat.peer = nullptr;
  seat.standIn = false;
}

void RoomServer::TakeSeat(Player& seat, Player& from, bool byBot) {
  Room& room = *seat.room;
  if (seat.peer) DropStandIn(seat);
  seat.peer = from.peer;
  seat.peer->data = &seat;
  seat.address = from.address;
  seat.addressCounted = from.addressCounted;
  seat.guard = from.guard;
  seat.connectedAtMs = from.connectedAtMs;
  seat.greeted = true;
  seat.closing = false;
  seat.standIn = byBot;
  if (!byBot) {
    seat.held = false;
    seat.heldSinceMs = 0;
    seat.rejoinToken = NewTicket();  // the old one has been used
  }
  from.peer = nullptr;
  from.addressCounted = false;
  players.erase(from.actor);  // `from` is gone

  // The seat's new connection starts the battle afresh: it does not carry the room's battle
  // while another player can.
  if (room.master == seat.actor) ElectMaster(room, seat.actor);
  if (room.master == 0 || !FindInRoom(room, room.master) || !FindInRoom(room, room.master)->peer)
    MakeMaster(room, seat.actor);
  JoinedRoom joined = JoinedRoomFor(room, seat, false);
  joined.resumed = true;
  if (byBot) {
    // The seat's proof is its player's, not the stand-in's.
    joined.rejoinToken.clear();
    joined.rejoinGraceMs = 0;
  }
  Send(seat, joined);
  for (auto& [viewId, object] : room.objects) SendEncoded(seat, object.instantiated);
  // Where everything stood, the seat's own tank too (reliable: after the objects).
  for (auto& [viewId, object] : room.objects)
    if (!object.lastState.empty()) Send(seat, StateReceived{object.owner, viewId, object.lastState}, true);
  SendToRoom(room, SeatTaken{seat.actor, byBot}, Receivers::Others, &seat);
  if (options.log)
    options.log("actor " + std::to_string(seat.actor) + " (" + seat.nickName + ") in room " + room.name + ": seat taken by " +
                (byBot ? "a stand-in bot" : "its player"));
}

Player* RoomServer::SeatFor(const Player& p, const std::string& name, const std::string& token, bool tokenAlways) {
  Room* room = FindRoom(name);
  if (!room || room->gameVersion != p.gameVersion || p.isBot) return nullptr;
  Player* seat = nullptr;
  for (Player* other : room->players) {
    // A seat held since its drop; or, in the battle, one whose old connection the service
    // has not yet found dead (a player back quicker than the link's timeout).
    const bool stale = other->peer && !other->standIn && !other->closing && !room->sceneName.empty();
    if (!(other->held || stale) || other->isBot || other->nickName != p.nickName) continue;
    // A dropped seat: with room tickets the name is the accounts service's word (a ticket
    // opens one connection, so it is a new one); without, the seat's token proves the seat is
    // this player's. A seat whose connection still looks alive goes only with its token:
    // nothing else tells its player's new connection from someone else's under the name, and
    // the connected player would be thrown out.
    const bool byName = options.ticketKey && !tokenAlways && other->held;
    if (byName || SameSecret(token, other->rejoinToken)) seat = other;
  }
  return seat;
}

void RoomServer::OnRejoin(Player& p, const RejoinRoom& m) {
  if (p.room) return Refuse(p, REJOIN_ROOM, ReturnCode::AlreadyInRoom, "already in a room", 0);
  Room* room = FindRoom(m.roomName);
  if (!room || room->gameVersion != p.gameVersion)
    return Refuse(p, REJOIN_ROOM, ReturnCode::RoomNotFound, "no such room", 0);
  Player* seat = SeatFor(p, m.roomName, m.token, false);
  if (!seat) return Refuse(p, REJOIN_ROOM, ReturnCode::NotAllowed, "no seat of yours is held in the room", PENALTY_REFUSED);
  // The new connection proved the seat is its player's: the old one is let go.
  if (seat->peer) DropStandIn(*seat);
  TakeSeat(*seat, p, false);
}

void RoomServer::OnSeatHeldQuery(Player& p, const SeatHeldQuery& m) {
  // The token is asked for even with room tickets: the answer is only for the seat's own
  // device, which keeps it. A wrong guess costs as a refusal does.
  const bool held = SeatFor(p, m.roomName, m.token, true) != nullptr;
  if (!held) Offence(p, PENALTY_REFUSED);
  Send(p, SeatHeldAnswer{m.roomName, held});
}

void RoomServer::ReleaseSeat(Player& seat) {
  if (options.log) options.log("actor " + std::to_string(seat.actor) + " (" + seat.nickName + "): seat released");
  if (seat.peer) {
    // A stand-in drives it: the seat goes with the stand-in's connection.
    seat.held = false;
    return Disconnect(seat, DisconnectReason::SeatReturned, true);
  }
  seat.closing = true;
  DestroyPlayer(seat);
}

void RoomServer::ExpireSeats(uint64_t nowMs) {
  std::vector<int32_t> expired;
  for (auto& [actor, p] : players)
    if (p->held && nowMs - p->heldSinceMs >= options.rejoinGraceMs) expired.push_back(actor);
  for (int32_t actor : expired)
    if (auto it = players.find(actor); it != players.end()) ReleaseSeat(*it->second);
}

}  // namespace rooms

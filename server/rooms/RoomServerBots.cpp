// The bot path of the room service: bot hosts offer themselves, a room's master asks for bots,
// the service hands one ticket per bot to a bot host, and each bot enters its room with its
// ticket, marked as a bot. Also the operators' listing of the rooms.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "server/rooms/RoomServer.h"
#include "server/rooms/RoomServerCounters.h"

namespace rooms {

using namespace protocol;

namespace {

// Compares without leaving the position of the first difference in the time taken.
bool SameSecret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

constexpr uint8_t JOIN_AS_BOT = static_cast<uint8_t>(MessageCode::JoinAsBot);
constexpr uint8_t OFFER_BOT_HOST = static_cast<uint8_t>(MessageCode::OfferBotHost);

}  // namespace

void RoomServer::OnOfferBotHost(Player& p, const OfferBotHost& m) {
  if (options.botHostToken.empty() || !SameSecret(m.token, options.botHostToken))
    return Refuse(p, OFFER_BOT_HOST, ReturnCode::NotAllowed, "not a bot host", PENALTY_REFUSED);
  p.botHost = true;
}

Player* RoomServer::PickBotHost() {
  std::vector<Player*> hosts;
  for (auto& [actor, p] : players)
    if (p->botHost && !p->closing) hosts.push_back(p.get());
  if (hosts.empty()) return nullptr;
  std::sort(hosts.begin(), hosts.end(), [](const Player* a, const Player* b) { return a->actor < b->actor; });
  return hosts[nextBotHost++ % hosts.size()];
}

std::string RoomServer::NewBotHostToken() {
  std::random_device entropy;
  char text[33];
  std::snprintf(text, sizeof text, "%08x%08x%08x%08x", entropy(), entropy(), entropy(), entropy());
  return text;
}

std::string RoomServer::NewTicket() { return NewBotHostToken(); }

void RoomServer::OnRequestBots(Player& p, const RequestBots& m) {
  // Dropped (counted), not refused: the master learns nothing it could act on, and a
  // request that raced the room filling up or the master role moving is harmless.
  auto drop = [this](const char* /*why*/) { counters->botRequestsDropped.fetch_add(1, std::memory_order_relaxed); };
  if (!p.room || p.room->master != p.actor) return drop("not the room's master");
  Room& room = *p.room;
  const int places = static_cast<int>(room.maxPlayers) - static_cast<int>(room.players.size()) - room.botsRequested;
  const int count = std::min<int>(m.count, places);
  if (count <= 0) return drop("no place left in the room");
  Player* host = PickBotHost();
  if (!host) return drop("no bot host");
  BotsWanted wanted{room.name, m.bracket, m.levels, {}};
  const uint64_t expires = NowMs() + options.botTicketTimeoutMs;
  for (int i = 0; i < count; ++i) {
    std::string ticket = NewTicket();
    botTickets[ticket] = BotTicket{room.name, expires};
    wanted.tickets.push_back(std::move(ticket));
  }
  if (!Send(*host, wanted)) {
    for (const std::string& t : wanted.tickets) botTickets.erase(t);
    return drop("the request does not encode");
  }
  room.botsRequested += count;
  counters->botsRequested.fetch_add(count, std::memory_order_relaxed);
}

void RoomServer::OnJoinAsBot(Player& p, const JoinAsBot& m) {
  auto found = botTickets.find(m.ticket);
  if (found == botTickets.end() || found->second.expiresMs < NowMs())
    return Refuse(p, JOIN_AS_BOT, ReturnCode::NotAllowed, "no such bot ticket", PENALTY_REFUSED);
  const std::string roomName = found->second.room;
  botTickets.erase(found);
  Room* room = FindRoom(roomName);
  if (room && room->botsRequested > 0) --room->botsRequested;
  p.properties.Set(BOT_PROPERTY, Value(true));
  OnJoin(p, JOIN_AS_BOT, roomName);
  if (p.room) counters->botsJoined.fetch_add(1, std::memory_order_relaxed);
}

void RoomServer::ExpireBotTickets(uint64_t nowMs) {
  for (auto it = botTickets.begin(); it != botTickets.end();) {
    if (it->second.expiresMs >= nowMs) {
      ++it;
      continue;
    }
    if (Room* room = FindRoom(it->second.room); room && room->botsRequested > 0) --room->botsRequested;
    it = botTickets.erase(it);
  }
}

std::vector<RoomServer::RoomListing> RoomServer::MakeListing(uint64_t nowMs) const {
  std::vector<RoomListing> rooms;
  rooms.reserve(roomOrder.size());
  for (const Room* room : roomOrder) {
    RoomListing r;
    r.name = room->name;
    for (const Player* p : room->players) {
      const Value* bot = p->properties.Find(BOT_PROPERTY);
      r.players.push_back({p->nickName, bot && bot->Is<bool>() && *bot->As<bool>()});
    }
    r.properties = room->properties;
    r.state = !room->sceneName.empty() ? "playing" : !room->isOpen ? "closed" : room->IsFull() ? "full" : "waiting";
    r.ageMs = nowMs - room->createdAtMs;
    rooms.push_back(std::move(r));
  }
  return rooms;
}

void RoomServer::ServeListing(uint64_t nowMs) {
  uint64_t asked = 0;
  {
    std::lock_guard lock(listingMutex);
    if (listingsAsked == listingsMade) return;  // nobody waits: the relay pays nothing
    asked = listingsAsked;
  }
  std::vector<RoomListing> rooms = MakeListing(nowMs);
  {
    std::lock_guard lock(listingMutex);
    listing = std::move(rooms);
    listingsMade = asked;
  }
  listingMade.notify_all();
}

std::vector<RoomServer::RoomListing> RoomServer::Rooms() const {
  if (!thread.joinable()) return MakeListing(NowMs());
  std::unique_lock lock(listingMutex);
  const uint64_t ticket = ++listingsAsked;
  listingMade.wait_for(lock, std::chrono::milliseconds(500), [&] { return listingsMade >= ticket; });
  return listing;
}

}  // namespace rooms

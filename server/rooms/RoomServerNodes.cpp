// One room node of several behind one lobby (NodeDirectory.h): registration, heartbeats, and
// the matchmaking that sends a client to the node holding its room.

#include <algorithm>
#include <limits>

#include "server/metrics/LogLine.h"
#include "server/rooms/FloodGuard.h"
#include "server/rooms/RoomServer.h"

namespace rooms {

using namespace protocol;

namespace {

// Splits at the last colon, so earlier colons stay in the host. A missing colon, an empty host, a
// port without digits or one too big for an int (std::stoi throws) all give false, as does a port
// outside 1 to 65535: "host:70000" parses but is turned down. The host may already be written when
// false comes back.
bool SplitAddress(const std::string& address, std::string& host, int32_t& port) {
  const size_t colon = address.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = address.substr(0, colon);
  try {
    port = std::stoi(address.substr(colon + 1));
  } catch (...) {
    return false;
  }
  return port > 0 && port <= 65535;
}
}  // namespace

bool RoomServer::RegisterNode(std::string* error) {
  std::string hostName = options.advertiseHost;
  // The wildcard address is no destination for a client, so loopback is advertised instead. That
  // only works on the same machine; nodes on several machines need advertiseHost set.
  if (hostName.empty()) hostName = options.bind == "0.0.0.0" ? "127.0.0.1" : options.bind;
  nodeAddress = hostName + ":" + std::to_string(Port());
  // Address and instance must both be set before OwnStatus(), which copies them into the entry
  // being registered.
  nodeInstance = NewBotHostToken();
  std::string why;
  if (!options.directory->Register(OwnStatus(), NowMs(), &why)) {
    if (error) *error = "room node not registered: " + why;
    return false;
  }
  nodeRegistered = true;
  lastHeartbeatMs = NowMs();
  otherNodes.clear();
  // Filled at once, so routing can work before the first heartbeat. The node's own entry is left
  // out, or a client could be redirected back to where it already is.
  for (NodeStatus& node : options.directory->LiveNodes(NowMs()))
    if (node.address != nodeAddress) otherNodes.push_back(std::move(node));
  if (Logging()) options.log(metrics::LogLine("node_registered").Add("node", nodeAddress));
  return true;
}

NodeStatus RoomServer::OwnStatus() const {
  NodeStatus s;
  s.address = nodeAddress;
  s.instance = nodeInstance;
  s.capacity = options.nodeCapacity != 0 ? options.nodeCapacity : static_cast<uint32_t>(options.maxPeers);
  for (const auto& [actor, p] : players) {
    // Connections that have not greeted, are closing or host bots count in neither total, so they
    // add nothing to the reported load.
    if (!p->greeted || p->closing || p->botHost) continue;
    if (p->room)
      ++s.playersInRooms;
    else
      ++s.playersOnMaster;
  }
  for (const Room* room : roomOrder) {
    DirectoryRoom r;
    r.name = room->name;
    r.gameVersion = room->gameVersion;
    r.maxPlayers = room->maxPlayers;
    // Capped before narrowing: 256 players would otherwise wrap to 0 and a full room would look
    // empty to the other nodes.
    r.players = static_cast<uint8_t>(std::min<size_t>(room->players.size(), 255));
    r.isOpen = room->isOpen;
    r.isVisible = room->isVisible;
    // Only properties the room names for the lobby are published, and a named key without a value
    // is skipped. Random joins on other nodes can match on nothing else.
    for (const std::string& key : room->lobbyProperties)
      if (const Value* v = room->properties.Find(key)) r.lobbyProperties.Set(key, *v);
    s.rooms.push_back(std::move(r));
  }
  return s;
}

void RoomServer::Heartbeat(uint64_t nowMs) {
  lastHeartbeatMs = nowMs;
  NodeStatus own = OwnStatus();
  if (!options.directory->Heartbeat(own, nowMs)) {
    // Dropped meanwhile (the heartbeats stopped for too long): register afresh, unless
    // another node took the address.
    std::string why;
    // The same instance token is used again. If this fails the node stays unregistered, and the
    // next heartbeat comes back through here to retry.
    nodeRegistered = options.directory->Register(own, nowMs, &why);
    if (Logging())
      options.log(metrics::LogLine(nodeRegistered ? "node_registered_again" : "node_refused").Add("node", nodeAddress)
                      .Add("reason", why));
  }
  otherNodes.clear();
  for (NodeStatus& node : options.directory->LiveNodes(nowMs))
    if (node.address != nodeAddress) otherNodes.push_back(std::move(node));
  // The counts were added on top of the old node list, so they start over with the new one.
  arrivals.clear();
  // Three intervals, with the interval taken as at least a second: 5000 ms gives 15000, 200 ms
  // gives 3000. The widening comes first so the product cannot overflow 32 bits.
  const uint64_t keepMs = 3 * static_cast<uint64_t>(std::max<uint32_t>(options.heartbeatIntervalMs, 1000));
  for (auto it = sentRooms.begin(); it != sentRooms.end();) {
    // An entry bridges the gap until the room shows up in a node's list, or expires if it never
    // does. otherNodes must be refreshed before this, since RemoteRoom searches it.
    if (RemoteRoom(it->first) || nowMs - it->second.sinceMs > keepMs)
      it = sentRooms.erase(it);
    else
      ++it;
  }
}

// Returns null when the room should stay here. Otherwise the pointer is into otherNodes and holds
// only until the next heartbeat rebuilds that list.
NodeStatus* RoomServer::NodeForNewRoom() {
  // This node wins ties: no hop when the load is even.
  NodeStatus* best = nullptr;
  double bestLoad = OwnStatus().Load();
  for (NodeStatus& node : otherNodes) {
    const auto sent = arrivals.find(node.address);
    const uint32_t playing = node.playersInRooms + (sent == arrivals.end() ? 0 : sent->second);
    // With capacity 100, 40 players listed and 5 sent since, the load is 0.45, which beats an own
    // load of 0.5. Zero capacity counts as full and avoids the division.
    const double load = node.capacity == 0 ? 1.0 : double(playing) / node.capacity;
    if (load < bestLoad) {
      bestLoad = load;
      best = &node;
    }
  }
  return best;
}

// Searches the lists from the last refresh, so a room may have changed or gone since. The out
// parameter is written only on a match.
const NodeStatus* RoomServer::RemoteRoom(const std::string& name, const DirectoryRoom** room) const {
  for (const NodeStatus& node : otherNodes)
    for (const DirectoryRoom& r : node.rooms)
      if (r.name == name) {
        if (room) *room = &r;
        return &node;
      }
  return nullptr;
}

void RoomServer::SendRedirect(Player& p, uint8_t request, const std::string& address, const std::string& room) {
  std::string hostName;
  int32_t port = 0;
  if (!SplitAddress(address, hostName, port))
    return Refuse(p, request, ReturnCode::RoomNotFound, "the room's node has no usable address", 0);
  if (Logging())
    options.log(metrics::LogLine("player_redirected").Add("peer", PeerText(p)).Add("actor", p.actor)
                    .Add("room", room).Add("node", address));
  Send(p, Redirect{request, hostName, port, room});
  // Counted there, for the load, until its next heartbeat, so that a burst of players spreads.
  ++arrivals[address];
}

// True means the client has been answered, by redirect or refusal; false leaves the request to
// this node.
bool RoomServer::RoutedCreate(Player& p, uint8_t request, const std::string& name) {
  // A room of this node's own, or a refusal, is answered here.
  if (!options.directory || p.room || (!name.empty() && FindRoom(name))) return false;
  if (!name.empty() && (RemoteRoom(name) || sentRooms.count(name))) {
    Refuse(p, request, ReturnCode::RoomExists, "a room of that name exists", 0);
    return true;
  }
  NodeStatus* node = NodeForNewRoom();
  if (!node) return false;
  // A nameless room gets its name here, because the client must carry one to the other node and
  // sentRooms is keyed by it.
  const std::string roomName = name.empty() ? UniqueRoomName() : name;
  SendRedirect(p, request, node->address, roomName);
  sentRooms[roomName] = SentRoom{node->address, NowMs()};
  return true;
}

bool RoomServer::RoutedJoin(Player& p, uint8_t request, const std::string& name) {
  if (!options.directory || p.room || FindRoom(name)) return false;
  // Checked before the node lists, as a room just sent elsewhere may not be listed yet.
  if (auto sent = sentRooms.find(name); sent != sentRooms.end()) {
    SendRedirect(p, request, sent->second.address, name);
    return true;
  }
  const DirectoryRoom* room = nullptr;
  const NodeStatus* node = RemoteRoom(name, &room);
  // A version mismatch is not answered here; false hands the request back to the caller.
  if (!node || room->gameVersion != p.gameVersion) return false;
  SendRedirect(p, request, node->address, name);
  return true;
}

// Takes the first fitting room in list order, without comparing node loads.
bool RoomServer::RoutedJoinRandom(Player& p, const JoinRandomRoom& m) {
  if (!options.directory) return false;
  for (const NodeStatus& node : otherNodes) {
    for (const DirectoryRoom& room : node.rooms) {
      if (room.gameVersion != p.gameVersion || !room.isOpen || !room.isVisible || room.players >= room.maxPlayers)
        continue;
      // Zero means the client accepts any room size.
      if (m.maxPlayers != 0 && room.maxPlayers != m.maxPlayers) continue;
      bool matches = true;
      // Every expected property must be published with an equal value; an empty set matches any
      // room.
      for (const auto& [key, value] : m.expectedProperties) {
        const Value* actual = room.lobbyProperties.Find(key);
        if (!actual || !(*actual == value)) {
          matches = false;
          break;
        }
      }
      if (!matches) continue;
      SendRedirect(p, CodeOf<JoinRandomRoom>(), node.address, room.name);
      return true;
    }
  }
  return false;
}

// Replays the original request on the node the client was sent to, passing on its request code.
void RoomServer::OnEnterRedirected(Player& p, const EnterRedirected& m) {
  switch (static_cast<MessageCode>(m.request)) {
    case MessageCode::CreateRoom:
      return OnCreate(p, m.request, m.roomName, m.maxPlayers, m.isOpen, m.isVisible, m.properties, m.lobbyProperties);
    case MessageCode::JoinRoom:
    // A random join has already been settled by the sending node, so it is now a join by name.
    case MessageCode::JoinRandomRoom: return OnJoin(p, m.request, m.roomName);
    case MessageCode::JoinOrCreateRoom:
      // Decided again on arrival, since the room may have been created or closed while the client
      // was moving.
      if (FindRoom(m.roomName)) return OnJoin(p, m.request, m.roomName);
      return OnCreate(p, m.request, m.roomName, m.maxPlayers, m.isOpen, m.isVisible, m.properties, m.lobbyProperties);
    // The code comes from the message, so other values can arrive. They are refused under this
    // message's own code and, unlike the refusals above, with a penalty.
    default: return Refuse(p, CodeOf<EnterRedirected>(), ReturnCode::NotAllowed, "not a room operation", PENALTY_REFUSED);
  }
}

}  // namespace rooms

#pragma once
// The realtime room service: one ENet host relaying rooms of players.
//
// The server is the authority for who is who. It stamps the sender of everything it relays,
// elects the master client (the lowest actor number present, switched when the master leaves
// or hands the role over), and refuses what a client may not do: another player's
// properties, master-only operations from others (the room's properties and its open and
// visible flags, scene loads, the master role, closing a connection), states for views the
// sender does not own, oversized, malformed or too frequent messages, and connection floods.
//
// Threading: Service() runs one poll on the calling thread. RunInThread() runs the poll loop
// on a background thread until Stop(); in that mode only Port(), Stats() and Stop() may be
// called from other threads.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "protocol/Messages.h"
#include "server/rooms/BattlePay.h"
#include "server/rooms/ConnectionGuard.h"
#include "server/rooms/DatagramBatch.h"
#include "server/rooms/DatagramFilter.h"
#include "server/rooms/FragmentTracker.h"
#include "server/rooms/Player.h"
#include "server/rooms/Room.h"
#include "server/rooms/RoomServerOptions.h"
#include "server/rooms/StorageBudget.h"
#include "server/rooms/RoomServerStats.h"
#include "server/tickets/SpentTickets.h"

namespace metrics {
class Registry;
}

typedef struct _ENetHost ENetHost;
typedef struct _ENetPacket ENetPacket;
typedef struct _ENetEvent ENetEvent;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetAddress ENetAddress;

namespace rooms {

class RoomServer {
 public:
  explicit RoomServer(RoomServerOptions options = {});
  ~RoomServer();
  RoomServer(const RoomServer&) = delete;
  RoomServer& operator=(const RoomServer&) = delete;

  // Binds the host. False with a reason when the address cannot be used.
  bool Start(std::string* error);
  // The bound port (the ephemeral one when options.port was 0); 0 before Start.
  uint16_t Port() const { return boundPort.load(); }

  // One poll: handles everything that arrived, runs the timers and sends what it queued;
  // when nothing had arrived, waits up to timeoutMs for traffic and does so once more.
  void Service(int timeoutMs);
  // Polls on a background thread until Stop().
  void RunInThread();
  // Stops the background thread (if any), disconnects every peer and closes the host.
  void Stop();

  RoomServerStats Stats() const;
  // The relay's figures in the Prometheus text format (readable from any thread): rooms and
  // players, messages and bytes in and out, drops by reason, refused connections, flood
  // evictions, the time a message takes to relay. No names or addresses appear in it.
  std::string MetricsText() const;

  // One room as operators see it (tanksctl rooms).
  struct RoomListing {
    struct Member {
      std::string name;
      bool bot = false;
      bool away = false;  // its connection dropped; the seat is held for it
    };
    std::string name;
    std::vector<Member> players;
    protocol::Table properties;
    std::string state;  // "waiting", "full", "playing" (a scene loaded) or "closed"
    uint64_t ageMs = 0;
  };
  // A fresh random bot-host token (128 bits, hex).
  static std::string NewBotHostToken();
  // The rooms as they are: for a caller that polls the server itself, at once; from another
  // thread while the server polls on its own (RunInThread), made by its next timer round
  // (within a tenth of a second; the last one made when that does not come in half a second).
  std::vector<RoomListing> Rooms() const;
  const RoomServerOptions& Options() const { return options; }

  // The encoded size of the largest JoinedRoom these options allow: a full room whose
  // properties and players' properties use their whole budgets, every name at its longest.
  static size_t LargestJoinedRoom(const RoomServerOptions& options);
  // Empty when the options are consistent, else what is wrong (Start refuses them).
  static std::string CheckOptions(const RoomServerOptions& options);

 private:
  struct Counters;  // RoomServerCounters.h
  friend int InterceptDatagram(ENetHost* host, ENetEvent* event);

  // Raw datagram check; true when it must be dropped.
  bool DropDatagram(const ENetAddress& from, const uint8_t* data, size_t size);
  // A datagram with connection requests: false when the sender's address used up its
  // connections lately.
  bool AdmitConnect(const ENetAddress& from, uint32_t connectId);
  // Closes half-open connections older than halfOpenTimeoutMs.
  void MakeRoomForConnect();
  void ExpireHalfOpen(uint64_t nowMs);
  // Checks the fragments of a datagram against the others of their packets; false when the
  // datagram must be dropped (its connection is then closed after the poll).
  bool AdmitFragments(const ENetAddress& from, uint16_t peerId);
  // Closes the connections whose fragments did not fit together.
  void DropBrokenReassemblies();
  void OnConnect(ENetEvent& event);
  void OnDisconnect(ENetEvent& event);
  // Ends a connection that completed its handshake and gets no player, telling it why.
  void RefuseConnection(ENetPeer* peer, protocol::DisconnectReason reason);
  void OnReceive(ENetEvent& event);
  // One pass over what has arrived; true when it had anything to handle.
  bool Pass();
  void RunTimers();
  // Structured log lines (metrics/LogLine.h), only made when options.log is set.
  bool Logging() const { return static_cast<bool>(options.log); }
  static std::string PeerText(const Player& p);
  void RegisterMetrics();

  // Message handlers (RoomServerHandlers.cpp). reliable: how the message arrived.
  void Handle(Player& p, const protocol::Message& message, bool reliable);
  void OnHello(Player& p, const protocol::Hello& m);
  void OnCreate(Player& p, uint8_t request, const std::string& name, uint8_t maxPlayers,
                bool isOpen, bool isVisible, const protocol::Table& properties,
                const protocol::StringList& lobbyProperties);
  void OnJoin(Player& p, uint8_t request, const std::string& name);
  void OnJoinRandom(Player& p, const protocol::JoinRandomRoom& m);
  void OnSetRoomProperties(Player& p, const protocol::SetRoomProperties& m);
  void OnSetPlayerProperties(Player& p, const protocol::SetPlayerProperties& m);
  void OnRaiseEvent(Player& p, const protocol::RaiseEvent& m, bool reliable);
  void OnInstantiate(Player& p, const protocol::Instantiate& m);
  void OnDestroy(Player& p, const protocol::Destroy& m);
  void OnRpc(Player& p, const protocol::Rpc& m);
  void OnState(Player& p, const protocol::State& m);
  void OnLoadScene(Player& p, const protocol::LoadScene& m);
  void OnSetMaster(Player& p, const protocol::SetMaster& m);
  void OnCloseConnection(Player& p, const protocol::CloseConnection& m);
  // Room nodes (RoomServerNodes.cpp).
  // Registers this node with the directory; false with a reason when refused.
  bool RegisterNode(std::string* error);
  NodeStatus OwnStatus() const;
  // Publishes this node's status and reads the other nodes back (every heartbeatIntervalMs).
  void Heartbeat(uint64_t nowMs);
  // The node a new room goes to: null for this one.
  NodeStatus* NodeForNewRoom();
  // The other node holding a room of that name (and the room), if any.
  const NodeStatus* RemoteRoom(const std::string& name, const DirectoryRoom** room = nullptr) const;
  void SendRedirect(Player& p, uint8_t request, const std::string& address, const std::string& room);
  // Matchmaking across nodes: true when it answered the request (a redirect or a refusal).
  bool RoutedCreate(Player& p, uint8_t request, const std::string& name);
  bool RoutedJoin(Player& p, uint8_t request, const std::string& name);
  bool RoutedJoinRandom(Player& p, const protocol::JoinRandomRoom& m);
  void OnEnterRedirected(Player& p, const protocol::EnterRedirected& m);
  // RoomServerBots.cpp
  void OnRequestBots(Player& p, const protocol::RequestBots& m);
  void OnOfferBotHost(Player& p, const protocol::OfferBotHost& m);
  void OnJoinAsBot(Player& p, const protocol::JoinAsBot& m);
  Player* PickBotHost();
  std::string NewTicket();
  void ExpireBotTickets(uint64_t nowMs);
  std::vector<RoomListing> MakeListing(uint64_t nowMs) const;
  // The timer round's part of Rooms(): makes the listing when one was asked for.
  void ServeListing(uint64_t nowMs);

  // Puts the player in the room and sends it JoinedRoom; refused (and answered) when the
  // room's state does not fit in one message. A refused creator's new room is removed.
  void EnterRoom(Player& p, uint8_t request, Room& room, bool created, bool spectator = false);
  // Whether the room's properties and lobby keys, or a player's properties, fit their budget.
  bool RoomStateFits(const protocol::Table& properties, const protocol::StringList& lobbyKeys) const;
  bool PlayerPropertiesFit(const protocol::Table& properties) const;
  // Takes the player out of its room (if any): the others are told, its objects go, the
  // master is re-elected, an empty room is removed.
  void RemoveFromRoom(Player& p);
  void OnSpectate(Player& p, const std::string& name);
  void OnBattleReport(Player& p, const protocol::BattleReport& m);
  PayoutQueue::Pay PayOne() const;
  PayoutQueue::Log PayLog() const;
  // Held seats (RoomServerSeats.cpp).
  // Whether the connection's drop keeps its seat: a player of a room that plays a scene.
  bool HoldsSeatOnDrop(const Player& p) const;
  // The connection is gone; the seat stays in its room and a stand-in bot is called for it.
  void HoldSeat(Player& p);
  void OnRejoin(Player& p, const protocol::RejoinRoom& m);
  // The seat of room `name` that connection p may take back with `token`, or null. A seat held
  // since its drop, or in the battle one whose old connection is not yet found dead; always
  // the player's own name; the token must match unless room tickets vouch for the player and
  // tokenAlways is false.
  Player* SeatFor(const Player& p, const std::string& name, const std::string& token, bool tokenAlways);
  void OnSeatHeldQuery(Player& p, const protocol::SeatHeldQuery& m);
  // Moves the connection `from` (greeted, in no room) into the held seat and tells the room;
  // `from` is gone after this.
  void TakeSeat(Player& seat, Player& from, bool byBot);
  // Ends the connection at the seat, a stand-in's or a stale one (the seat keeps its record).
  void DropStandIn(Player& seat);
  // Releases the seats whose hold ran out, as if their players had left.
  void ExpireSeats(uint64_t nowMs);
  void ReleaseSeat(Player& seat);
  // The room's connected players; when none is left, its held seats go and so does the room.
  bool AnyoneConnected(const Room& room) const;
  // Hands the master role to the lowest connected player other than `except` (if any).
  void ElectMaster(Room& room, int32_t except);
  void CallStandIn(Room& room, Player& seat);
  // The room as anyone entering it now would find it (a recording starts from it too).
  protocol::JoinedRoom RoomAsItStands(const Room& room) const;
  protocol::JoinedRoom JoinedRoomFor(const Room& room, const Player& p, bool created) const;
  // A spectator may chat, ping, ask for the lobby's figures and leave; nothing else.
  bool SpectatorMay(const protocol::Message& message) const;
  void MakeMaster(Room& room, int32_t actor);
  // Starts the room's recording (once a room, when the service records): the room's state as
  // a spectator's JoinedRoom, then everything relayed to it.
  void StartRecording(Room& room, const Player& starter);
  // Why a new recording may not start now (its caps of recordings at once); empty when it may.
  std::string RecordingRefusal(const Player& starter) const;
  Player* FindInRoom(Room& room, int32_t actor);
  Room* FindRoom(const std::string& name);
  void DeleteRoom(Room& room);
  std::string UniqueRoomName();
  int32_t AllocateActor();

  // Refusal answered with OperationFailed; penalty points (0 for ordinary failures).
  void Refuse(Player& p, uint8_t request, protocol::ReturnCode code, const char* why, double penalty);
  // Gives back what a stored object was charged (StorageBudget); call before erasing it.
  void ReleaseObject(Room& room, const NetObject& object);
  // Counts a dropped message and adds penalty points; may disconnect the peer.
  void Offence(Player& p, double penalty);
  // Ends a connection now or gracefully, cleaning the player up at once.
  void Disconnect(Player& p, protocol::DisconnectReason reason, bool graceful);
  void DestroyPlayer(Player& p);

  // Sending: encodes once into one ENet packet shared by every receiver.
  // Send and SendToRoom are false when the message does not encode (nothing is sent).
  ENetPacket* MakePacket(const protocol::Message& message, bool reliable);
  bool Send(Player& to, const protocol::Message& message, bool reliable = true);
  void SendPacket(Player& to, ENetPacket* packet, bool reliable);
  bool QueuePacket(Player& to, ENetPacket* packet, bool reliable);
  void SendEncoded(Player& to, const std::vector<uint8_t>& bytes);
  // To the players of a room chosen by receivers, as seen from sender (nullptr: everyone).
  bool SendToRoom(Room& room, const protocol::Message& message, protocol::Receivers receivers,
                  const Player* sender, bool reliable = true);
  protocol::LobbyStats LobbyStatistics() const;
  protocol::PlayerInfo InfoOf(const Player& p) const;

  uint64_t NowMs() const;
  void ForgetAddress(Player& p);
  int32_t ServerTime() const;

  RoomServerOptions options;
  ENetHost* host = nullptr;
  std::atomic<uint16_t> boundPort{0};
  std::unique_ptr<Counters> counters;
  std::unique_ptr<metrics::Registry> registry;  // reads `counters` when rendered
  ConnectionGuard connectionGuard;
  tickets::SpentTickets spentTickets;  // player tickets let in, until they expire
  FragmentTracker fragmentTracker;
  FragmentList datagramFragments;  // the fragments of the datagram being checked
  StorageBudget storage;           // the bytes of every room's objects
  struct BrokenReassembly {
    uint16_t slot;
    uint32_t connectId;
  };
  std::vector<BrokenReassembly> brokenReassemblies;
  std::unordered_map<uint32_t, size_t> playersByAddress;  // connected players per address
  struct HalfOpen {
    uint32_t connectId = 0;
    uint64_t sinceMs = 0;
  };
  std::vector<HalfOpen> halfOpen;  // per peer slot: since when its connection waits

  // The recording folder's budget (with a folder): before the rooms, whose recorders use it.
  std::unique_ptr<RecordingFolder> recordingFolder;
  std::unordered_map<int32_t, std::unique_ptr<Player>> players;  // by actor
  std::map<std::string, std::unique_ptr<Room>> roomsByName;
  std::vector<Room*> roomOrder;  // creation order: join random fills the oldest room first
  int32_t nextActor = 1;
  uint64_t roomNameCounter = 0;
  uint64_t startMs = 0;
  uint64_t lastTimersMs = 0;
  uint64_t lastLobbyStatsMs = 0;
  uint64_t lastRecordingCheckMs = 0;
  std::vector<uint8_t> scratch;  // encoding buffer reused by every send
  DatagramBatch datagrams;       // what a pass sends, sent together at its end

  struct BotTicket {
    std::string room;
    uint64_t expiresMs = 0;
    int32_t seat = 0;  // a stand-in's: the held seat it drives
  };
  std::unordered_map<std::string, BotTicket> botTickets;
  size_t nextBotHost = 0;  // round robin over the bot hosts
  mutable std::mutex listingMutex;
  mutable std::condition_variable listingMade;
  std::vector<RoomListing> listing;  // these three guarded by listingMutex
  mutable uint64_t listingsAsked = 0;
  uint64_t listingsMade = 0;

  // Room nodes: this node's address and registration, the other live nodes as of the last
  // heartbeat (relay thread only).
  std::string nodeAddress;
  std::string nodeInstance;
  bool nodeRegistered = false;
  uint64_t lastHeartbeatMs = 0;
  // Battle payouts the accounts service has not taken yet.
  PayoutQueue payouts;
  std::vector<NodeStatus> otherNodes;
  // New rooms this node sent to another node, not yet in that node's published status: a
  // second client asking for the same name meanwhile goes to the same node. Kept until the
  // room shows up, or a few heartbeats (the client never got there).
  struct SentRoom {
    std::string address;
    uint64_t sinceMs = 0;
  };
  std::unordered_map<std::string, SentRoom> sentRooms;
  std::unordered_map<std::string, uint32_t> arrivals;  // players sent to a node since its last heartbeat

  std::thread thread;
  std::atomic<bool> stopRequested{false};
};

}  // namespace rooms

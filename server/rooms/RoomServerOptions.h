#pragma once
// Every knob of the room service. The defaults suit a public server; the embedded server of
// the game and the tests use them as they are, the load program raises the per-address caps
// (all its clients come from 127.0.0.1).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "protocol/BattleOutcome.h"
#include "server/rooms/NodeDirectory.h"
#include "server/tickets/RoomTicket.h"

namespace rooms {

struct RoomServerOptions {
  // Network.
  std::string bind = "127.0.0.1";  // "0.0.0.0" (or a host's address) for a public server
  uint16_t port = 0;               // 0 = an ephemeral port; read it back with Port()
  size_t maxPeers = 512;           // ENet peer slots, i.e. simultaneous connections
  uint32_t peerTimeoutMs = 15000;  // ENet drops a peer silent for this long
  uint32_t helloTimeoutMs = 5000;  // a connection that does not say Hello in time is closed

  // Game version: when set, Hello with another version is refused. Rooms never mix versions.
  std::string requiredGameVersion;

  // Who plays: with a key (the accounts service's ticket key), Hello must carry a valid room
  // ticket, whose name becomes the player's nick name whatever nick was sent, or a bot
  // credential, which keeps the sent nick and marks the player as a bot. Without a key anyone
  // joins under the nick it sends (a service on loopback for one machine, tests).
  std::optional<tickets::Key> ticketKey;

  // Sizes. A packet is at most one message a client may send (MAX_CLIENT_MESSAGE_BYTES of
  // protocol/Limits.h, not a setting: client, codec and server must agree on it). ENet's own
  // default waiting-data bound (32 MiB) would let one peer make the server buffer tens of
  // megabytes.
  size_t maxWaitingDataBytes = 64 * 1024;  // ENet maximumWaitingData per peer

  // Per-peer flood control: a token bucket of messages; a message without a token is
  // dropped. Dropped, malformed and refused messages add penalty points that decay; a peer
  // whose penalty passes penaltyToDisconnect is disconnected.
  double messagesPerSecond = 200;
  double messageBurst = 400;
  double penaltyToDisconnect = 200;
  double penaltyDecayPerSecond = 50;

  // Connection flood control. An address counts only once its handshake completed (it
  // received the server's answer, which a forged source never does): half-open connections
  // (a request answered, the answer never acknowledged) are closed after halfOpenTimeoutMs,
  // give way to new requests when every slot is taken, and hold nobody of their address out.
  // Completed connections per address come from a bucket of connectAttemptsPerAddress that
  // refills at that many per connectWindowMs, and at most maxPeersPerAddress stay connected;
  // one past either is told why (DisconnectReason::AddressLimit), and an address out of its
  // bucket is not answered until it refills. The buckets of at most connectGuardAddresses
  // addresses are remembered, the longest untouched forgotten first. A bot host runs its bots
  // from one address: raise the first two for it (tanks-server flags).
  size_t maxPeersPerAddress = 16;          // connected players from one IP address
  size_t connectAttemptsPerAddress = 32;   // new connections per window and address
  uint32_t connectWindowMs = 10000;
  uint32_t halfOpenTimeoutMs = 3000;       // a request answered and never acknowledged
  size_t connectGuardAddresses = 65536;

  // Rooms.
  size_t maxRooms = 1024;
  uint8_t maxPlayersPerRoom = 32;          // also the size of a room created with 0; at most
                                           // protocol::MAX_LIST_ELEMENTS
  size_t maxObjectsPerRoom = 512;
  size_t maxSpectatorsPerRoom = 8;
  // Pays one player of a room's battle (the accounts service of this process): the silver and
  // whether the player won, lost or drew; answers the service's status (2xx paid; 429, 5xx or
  // 0 for unreachable are tried again later; any other refusal is final). Unset, battle
  // reports are refused. Called on the relay thread.
  std::function<int(const std::string& name, std::int64_t silver, protocol::BattleOutcome outcome)> payBattle;
  // A battle is paid only when it was fought: the room's map loaded and both sides had tanks
  // (players or bots) on it for at least this long.
  uint32_t minBattleMs = 60000;
  // Without a ticket key a player's name is whatever it said: such names are paid only when
  // the operator says the service's players are who they say (a private test service).
  bool payUnverifiedNames = false;
  // Payouts the accounts service could not take wait here, tried again from the first delay
  // on, doubling up to the longest.
  size_t maxPendingPayouts = 4096;
  uint32_t payRetryFirstMs = 1000;
  uint32_t payRetryMaxMs = 60000;
  // The one event a spectator may raise: the game's chat line.
  uint8_t spectatorChatEventCode = 55;
  size_t maxRoomPropertyKeys = 64;
  size_t maxPlayerPropertyKeys = 32;
  // Byte budgets of what a room keeps (checked before storing, as encoded: see
  // protocol::FootprintOf): the room's properties with its lobby-visible key list, and each
  // player's properties. A joiner gets all of them in one JoinedRoom, so Start refuses
  // budgets that a full room (maxPlayersPerRoom) could not deliver. A stored value costs at
  // least BYTES_PER_VALUE of its budget, which keeps the values of JoinedRoom within the
  // codec's bound as well.
  size_t roomPropertiesBytes = 4096;
  size_t playerPropertiesBytes = 256;
  static constexpr size_t BYTES_PER_VALUE = 4;
  uint32_t lobbyStatsIntervalMs = 2000;    // pushes to players outside rooms; 0 = never
  // The datagrams of a pass leave together, many per system call (DatagramBatch); false:
  // ENet sends each with a call of its own.
  bool batchDatagrams = true;

  // Byte budgets of the networked objects the server keeps (encoded instantiations plus
  // StorageBudget::OVERHEAD_BYTES each): per owner, per room and for the whole server. An
  // instantiation past any of them is refused with OperationFailed (LimitReached).
  size_t storedBytesPerPlayer = 256 * 1024;
  size_t storedBytesPerRoom = 2 * 1024 * 1024;
  size_t storedBytesPerServer = 256 * 1024 * 1024;

  // The service's milliseconds (timers, flood control, the service clock, recordings): a
  // steady clock when unset; a test gives its game clock, so the service keeps its pace.
  std::function<uint64_t()> clock;

  // Plain log lines (refusals worth an operator's eye); none when empty.
  std::function<void(const std::string&)> log;
  // Bots. A connection that offers the bot-host token hosts bots: a room's master may ask for
  // bots, and the service hands the request to a bot host with one ticket per bot; a bot
  // enters its room with its ticket and is marked as a bot. Empty token: no connection can
  // host bots, requests are dropped.
  std::string botHostToken;
  uint32_t botTicketTimeoutMs = 10000;     // a ticket not used in time is void

  // Rejoining. A player (not a bot, not a spectator) whose connection drops while its room
  // plays a scene keeps its seat this long: its record, tank and properties stay, a bot host
  // sends a stand-in bot to drive the tank meanwhile, and the player may come back
  // (RejoinRoom) into the same seat. Leaving the room on purpose releases the seat at once;
  // so does the hold running out. 0: seats are released at once, as a leave.
  uint32_t rejoinGraceMs = 60000;

  // Recording (the operator's choice): with a folder, each room's battle, from the master's
  // first scene load to the room's end, is written to a new file there (RoomRecorder.h),
  // of at most recordMaxBytes (at most protocol::MAX_RECORDING_BYTES, which players can
  // open); the recording stops with a log line past it. A battle of four bots took 0.1 MB a
  // minute, each player adding its share.
  std::string recordDir;
  size_t recordMaxBytes = 16 * 1024 * 1024;
  // The folder's budget (RecordingFolder.h): its recordings together at most recordDirMaxBytes,
  // and recordMinFreeBytes kept free on its disk (which the accounts' database may share).
  // Past either the oldest finished recordings are removed, and when that is not enough the
  // recordings stop with a log line. recordFreeSpace reads the disk's free bytes (statvfs
  // when unset).
  uint64_t recordDirMaxBytes = uint64_t{1} << 30;
  uint64_t recordMinFreeBytes = uint64_t{256} << 20;
  std::function<uint64_t(const std::string& folder)> recordFreeSpace;
  // Recordings written at once, in all and of rooms whose battle was started (its scene
  // loaded) from one address; a room past either is not recorded, with a log line.
  size_t recordMaxConcurrent = 32;
  size_t recordMaxPerAddress = 2;

  // Room nodes (NodeDirectory.h). With a directory this server is one node of several behind
  // one lobby: it registers at Start (refused when a live node holds its address), publishes
  // its load and rooms every heartbeatIntervalMs, and matches its clients into the rooms of
  // every node: a room elsewhere, or a new room that goes to a less loaded node, is answered
  // with a Redirect. Without one (the default) the server is alone and redirects nobody.
  std::shared_ptr<NodeDirectory> directory;
  // The host clients reach this node at; empty: the bind address (127.0.0.1 for 0.0.0.0).
  std::string advertiseHost;
  uint32_t nodeCapacity = 0;  // players this node takes, for the load; 0: maxPeers
  uint32_t heartbeatIntervalMs = 1000;
};

}  // namespace rooms

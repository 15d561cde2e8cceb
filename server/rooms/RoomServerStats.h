#pragma once
#include <cstdint>

namespace rooms {

// A snapshot of the server's counters (readable from any thread).
struct RoomServerStats {
  uint64_t connections = 0;            // peers that connected
  uint64_t receivedMessages = 0;       // packets received from peers
  uint64_t deliveredMessages = 0;      // packets queued to peers (one per receiver)
  uint64_t droppedMessages = 0;        // every message not carried out, whatever the reason
  uint64_t malformedMessages = 0;      // undecodable, or a server-to-client code
  uint64_t floodDroppedMessages = 0;   // over the per-peer rate
  uint64_t refusedOperations = 0;      // answered with OperationFailed
  uint64_t unroutableMessages = 0;     // calls and states for views that do not exist
  uint64_t disconnectedOffenders = 0;  // peers disconnected for their penalty
  uint64_t closedByMaster = 0;         // connections closed on a master's request
  uint64_t spectatorRefusals = 0;      // game messages from spectators, not carried out
  uint64_t garbageDatagrams = 0;       // raw datagrams refused before ENet parsed them
  uint64_t brokenFragments = 0;        // datagrams whose fragments overlap, leave a gap or
                                       // disagree with their packet (the sender is dropped)
  uint64_t refusedConnections = 0;     // connection requests over a per-address bound
  uint64_t expiredHalfOpen = 0;        // answered requests never acknowledged, closed
  uint64_t botsRequested = 0;          // bots handed to bot hosts (one ticket each)
  uint64_t botsJoined = 0;             // bots that entered their room
  uint64_t botRequestsDropped = 0;     // requests with no bot host, no room or no place
  uint64_t sentDatagrams = 0;          // datagrams sent in batches (DatagramBatch)
  uint64_t sendCalls = 0;              // system calls they took
};

}  // namespace rooms

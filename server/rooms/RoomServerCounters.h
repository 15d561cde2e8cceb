#pragma once
// The server's counters, atomics so that Stats() may be read from any thread.
#include <atomic>
#include <cstdint>

#include "server/rooms/RoomServer.h"

namespace rooms {

struct RoomServer::Counters {
#define COUNTER(name) std::atomic<uint64_t> name{0};
  COUNTER(connections)
  COUNTER(receivedMessages)
  COUNTER(deliveredMessages)
  COUNTER(droppedMessages)
  COUNTER(malformedMessages)
  COUNTER(floodDroppedMessages)
  COUNTER(refusedOperations)
  COUNTER(unroutableMessages)
  COUNTER(disconnectedOffenders)
  COUNTER(closedByMaster)
  COUNTER(spectatorRefusals)
  COUNTER(garbageDatagrams)
  COUNTER(brokenFragments)
  COUNTER(refusedConnections)
  COUNTER(expiredHalfOpen)
  COUNTER(botsRequested)
  COUNTER(botsJoined)
  COUNTER(botRequestsDropped)
  COUNTER(sentDatagrams)
  COUNTER(sendCalls)
#undef COUNTER
};

}  // namespace rooms

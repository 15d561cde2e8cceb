#pragma once
// The server's counters, atomics so that Stats() and the metrics may be read from any thread.
// The relay thread is their only writer; it updates them with relaxed atomic adds.
#include <atomic>
#include <cstdint>

#include "server/metrics/Metrics.h"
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
  COUNTER(receivedBytes)      // bytes of the messages received (payloads, as ENet hands them)
  COUNTER(deliveredBytes)     // bytes of the messages queued to peers (once per receiver)
  COUNTER(udpReceivedBytes)   // bytes of every datagram received, refused ones included
  COUNTER(udpSentBytes)       // bytes of every datagram sent (headers, resends, acks)
  COUNTER(roomsCreated)
  COUNTER(roomsClosed)
  COUNTER(sentDatagrams)
  COUNTER(sendCalls)
#undef COUNTER
  // Sizes, set by the relay thread where they change.
  std::atomic<int64_t> rooms{0};
  std::atomic<int64_t> players{0};
  // Time from a message's arrival to its handling done; the registry's series.
  metrics::Histogram* handling = nullptr;
};

}  // namespace rooms

#pragma once
// The player tickets a room service has let in, remembered until they expire: a ticket opens
// one connection, so one copied off the wire or out of a log within its minute is refused.
// Bot credentials are meant for many connections and are not kept here.
//
// Memory is bounded: at most `capacity` tickets are remembered. When that many unexpired ones
// are kept, new ones are refused rather than an old one forgotten (forgetting would let it be
// used again); only the accounts service issues tickets, so that takes more than `capacity`
// logins within a ticket's lifetime.

#include <cstddef>
#include <cstdint>
#include <queue>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "server/tickets/RoomTicket.h"

namespace tickets {

class SpentTickets {
 public:
  static constexpr std::size_t DEFAULT_CAPACITY = 1 << 17;

  explicit SpentTickets(std::size_t capacity = DEFAULT_CAPACITY) : capacity(capacity) {}

  enum class Outcome { Fresh, Replayed, Full };
  // Marks a verified ticket used; Fresh the first time (and for bot credentials, always).
  Outcome Spend(const Ticket& ticket, std::int64_t nowMs);

  std::size_t Remembered() const { return spent.size(); }

 private:
  void ForgetExpired(std::int64_t nowMs);

  std::size_t capacity;
  std::unordered_set<std::string> spent;  // the tickets' MACs
  using Expiry = std::pair<std::int64_t, std::string>;
  std::priority_queue<Expiry, std::vector<Expiry>, std::greater<Expiry>> byExpiry;
};

}  // namespace tickets

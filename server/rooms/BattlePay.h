#pragma once
// What a room's battle must have been to be paid, and the payouts the accounts service has not
// taken yet. A battle is paid only when it was fought: its map loaded and both sides had tanks
// (players or bots) on it for a minimum time. A payout the accounts service could not take
// (busy, failing, unreachable) waits in a bounded queue and is tried again further apart; one
// it refuses by its rules is final.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "protocol/BattleOutcome.h"

namespace rooms {

struct Room;

// Both sides of the room have a tank: two players (or bots) of two different teams.
bool BothSidesPresent(const Room& room);

// Counts the time the room's map was loaded with both sides on it (called from the timers).
void CountFoughtTime(Room& room, uint64_t nowMs);

struct Payout {
  std::string name;
  std::int64_t silver = 0;
  protocol::BattleOutcome outcome = protocol::BattleOutcome::Lost;
};

// The accounts service's answer to a payout: 2xx paid; 429, 5xx or 0 (unreachable) worth
// trying again; any other 4xx refused for good.
bool PayoutTaken(int status);
bool PayoutWorthRetrying(int status);

class PayoutQueue {
 public:
  using Pay = std::function<int(const Payout&)>;
  using Log = std::function<void(const std::string&)>;
  PayoutQueue(size_t capacity, uint32_t firstDelayMs, uint32_t maxDelayMs)
      : capacity_(capacity), firstDelayMs_(firstDelayMs), maxDelayMs_(maxDelayMs) {}

  // Pays now; what the service could not take is kept for a later try. Returns the status.
  int PayOrKeep(const Payout& payout, uint64_t nowMs, const Pay& pay, const Log& log);
  // Tries again the payouts whose time has come.
  void Retry(uint64_t nowMs, const Pay& pay, const Log& log);
  size_t Pending() const { return pending_.size(); }

 private:
  struct Waiting {
    Payout payout;
    uint64_t dueMs = 0;
    uint32_t delayMs = 0;
    int attempts = 0;
  };
  // Settles one attempt's answer: kept again, or done with a log line.
  void Settle(Waiting entry, int status, uint64_t nowMs, const Log& log);

  size_t capacity_;
  uint32_t firstDelayMs_;
  uint32_t maxDelayMs_;
  std::deque<Waiting> pending_;
};

}  // namespace rooms

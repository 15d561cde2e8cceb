#pragma once
// Per-peer flood control: a token bucket of messages plus penalty points that decay.

#include <algorithm>
#include <cstdint>

namespace rooms {

// Penalty points of the offences. A refused operation that an honest client can hit by a
// race (a call to a view destroyed in flight) weighs little; what only a broken or hostile
// client sends weighs a lot.
inline constexpr double PENALTY_FLOOD_DROP = 1;
inline constexpr double PENALTY_UNROUTABLE = 0.5;
inline constexpr double PENALTY_REFUSED = 5;
inline constexpr double PENALTY_MALFORMED = 10;

class FloodGuard {
 public:
  FloodGuard(double ratePerSecond, double burst, double decayPerSecond, uint64_t nowMs)
      : rate(ratePerSecond), capacity(burst), decay(decayPerSecond), tokens(burst), lastMs(nowMs) {}

  // Takes a token for one message; false when the peer is over its rate.
  bool Take(uint64_t nowMs) {
    Advance(nowMs);
    if (tokens < 1) return false;
    tokens -= 1;
    return true;
  }

  // Adds points; returns the penalty after decay.
  double Penalize(double points, uint64_t nowMs) {
    Advance(nowMs);
    penalty += points;
    return penalty;
  }

 private:
  void Advance(uint64_t nowMs) {
    if (nowMs <= lastMs) return;
    double seconds = static_cast<double>(nowMs - lastMs) / 1000.0;
    lastMs = nowMs;
    tokens = std::min(capacity, tokens + seconds * rate);
    penalty = std::max(0.0, penalty - seconds * decay);
  }

  double rate, capacity, decay;
  double tokens;
  double penalty = 0;
  uint64_t lastMs;
};

}  // namespace rooms

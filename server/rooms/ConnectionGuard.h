#pragma once
// Per-address rate of connection requests, fed from the datagram intercept: a token bucket
// per address that holds `attemptsPerWindow` requests and refills at that many per
// `windowMs`. A burst spends the bucket, but it refills steadily: after a flood of forged
// requests a client of the same address gets in with its next resent request, instead of
// waiting out a whole window.

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace rooms {

class ConnectionGuard {
 public:
  ConnectionGuard(size_t attemptsPerWindow, uint32_t windowMs)
      : capacity(static_cast<double>(attemptsPerWindow)),
        refillPerMs(windowMs > 0 ? static_cast<double>(attemptsPerWindow) / windowMs : 1e9),
        window(windowMs) {}

  // Takes count requests from address; false (nothing taken) when the bucket lacks them.
  bool Allow(uint32_t address, int count, uint64_t nowMs);

 private:
  struct Entry {
    double tokens = 0;
    uint64_t lastMs = 0;
  };
  // Bound on remembered addresses: a flood of spoofed sources cannot grow the table without
  // end; when it is full of recent buckets new addresses are refused until buckets refill.
  static constexpr size_t MAX_ADDRESSES = 65536;

  void Prune(uint64_t nowMs);

  double capacity;
  double refillPerMs;
  uint32_t window;
  std::unordered_map<uint32_t, Entry> entries;
};

}  // namespace rooms

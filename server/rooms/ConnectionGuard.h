#pragma once
// Per-address rate of connection requests, fed from the datagram intercept.

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace rooms {

class ConnectionGuard {
 public:
  ConnectionGuard(size_t attemptsPerWindow, uint32_t windowMs)
      : limit(attemptsPerWindow), window(windowMs) {}

  // Records count connection requests from address; false when they are over the rate.
  bool Allow(uint32_t address, int count, uint64_t nowMs);

 private:
  struct Entry {
    uint64_t windowStartMs = 0;
    size_t attempts = 0;
  };
  // Bound on remembered addresses: a flood of spoofed sources cannot grow the table without
  // end; when it is full of live windows new addresses are refused until windows expire.
  static constexpr size_t MAX_ADDRESSES = 65536;

  void Prune(uint64_t nowMs);

  size_t limit;
  uint32_t window;
  std::unordered_map<uint32_t, Entry> entries;
};

}  // namespace rooms

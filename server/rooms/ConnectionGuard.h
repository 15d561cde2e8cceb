#pragma once
// Per-address rate of new connections: a token bucket per address that holds
// `attemptsPerWindow` connections and refills at that many per `windowMs`. Only addresses
// that proved they receive what the server sends are charged (their ENet handshake
// completed), so requests forged in an address's name spend nothing of its bucket.
//
// The table is bounded: when it is full, the address touched longest ago is forgotten. A
// forgotten address only gets a full bucket back, so a flood of fresh addresses never locks
// a new one out, and it costs at most one bucket per address pushed out.

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>

namespace rooms {

class ConnectionGuard {
 public:
  static constexpr size_t DEFAULT_MAX_ADDRESSES = 65536;

  ConnectionGuard(size_t attemptsPerWindow, uint32_t windowMs, size_t maxAddresses = DEFAULT_MAX_ADDRESSES)
      : capacity(static_cast<double>(attemptsPerWindow)),
        refillPerMs(windowMs > 0 ? static_cast<double>(attemptsPerWindow) / windowMs : 1e9),
        maxAddresses(maxAddresses > 0 ? maxAddresses : 1) {}

  // Takes count tokens from address; false (nothing taken) when the bucket lacks them.
  bool Allow(uint32_t address, int count, uint64_t nowMs);
  // Whether a new request of address is worth answering: it has a token, or it has not yet
  // been refused since its bucket ran dry (that refusal tells its client why). Neither takes
  // a token nor remembers the address.
  bool Answers(uint32_t address, uint64_t nowMs) const;

  size_t Remembered() const { return entries.size(); }

 private:
  struct Entry {
    uint32_t address = 0;
    double tokens = 0;
    uint64_t lastMs = 0;
    bool refused = false;  // refused since its last allowed connection
  };
  using Order = std::list<Entry>;  // most recently touched first

  double TokensAt(const Entry& e, uint64_t nowMs) const;

  double capacity;
  double refillPerMs;
  size_t maxAddresses;
  Order order;
  std::unordered_map<uint32_t, Order::iterator> entries;
};

}  // namespace rooms

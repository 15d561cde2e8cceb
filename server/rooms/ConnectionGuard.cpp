/*
 * Limits connections with a token bucket per address, refilled by elapsed time whenever it is
 * read. Allow moves the address to the front of order, leaving the stalest at the back for
 * eviction. The map's iterators stay valid because splice relinks list nodes without copying.
 */
#include "server/rooms/ConnectionGuard.h"

#include <algorithm>

namespace rooms {

double ConnectionGuard::TokensAt(const Entry& e, uint64_t nowMs) const {
  // An earlier or equal time adds nothing; the unsigned subtraction below would otherwise wrap.
  if (nowMs <= e.lastMs) return e.tokens;
  return std::min(capacity, e.tokens + static_cast<double>(nowMs - e.lastMs) * refillPerMs);
}

bool ConnectionGuard::Answers(uint32_t address, uint64_t nowMs) const {
  auto it = entries.find(address);
  return it == entries.end() || !it->second->refused || TokensAt(*it->second, nowMs) >= 1;
}

bool ConnectionGuard::Allow(uint32_t address, int count, uint64_t nowMs) {
  if (count <= 0) return true;
  auto it = entries.find(address);
  if (it == entries.end()) {
    if (entries.size() >= maxAddresses) {
      // The oldest is forgotten: a bucket untouched the longest, the nearest to full.
      entries.erase(order.back().address);
      order.pop_back();
    }
    order.push_front(Entry{address, capacity, nowMs});
    it = entries.emplace(address, order.begin()).first;
  } else if (it->second != order.begin()) {
    order.splice(order.begin(), order, it->second);
  }
  Entry& e = *it->second;
  e.tokens = TokensAt(e, nowMs);
  e.lastMs = std::max(e.lastMs, nowMs);
  // A refusal still keeps the refill just added.
  e.refused = e.tokens < count;
  if (e.refused) return false;
  e.tokens -= count;
  return true;
}

}  // namespace rooms

#include "server/rooms/ConnectionGuard.h"

#include <algorithm>

namespace rooms {

bool ConnectionGuard::Allow(uint32_t address, int count, uint64_t nowMs) {
  if (count <= 0) return true;
  auto it = entries.find(address);
  if (it == entries.end()) {
    if (entries.size() >= MAX_ADDRESSES) Prune(nowMs);
    if (entries.size() >= MAX_ADDRESSES) return false;
    it = entries.emplace(address, Entry{capacity, nowMs}).first;
  }
  Entry& e = it->second;
  if (nowMs > e.lastMs) {
    e.tokens = std::min(capacity, e.tokens + static_cast<double>(nowMs - e.lastMs) * refillPerMs);
    e.lastMs = nowMs;
  }
  if (e.tokens < count) return false;
  e.tokens -= count;
  return true;
}

void ConnectionGuard::Prune(uint64_t nowMs) {
  // A bucket untouched for a whole window is full again: the same as no entry.
  for (auto it = entries.begin(); it != entries.end();) {
    if (nowMs - it->second.lastMs >= window)
      it = entries.erase(it);
    else
      ++it;
  }
}

}  // namespace rooms

#include "server/rooms/ConnectionGuard.h"

namespace rooms {

bool ConnectionGuard::Allow(uint32_t address, int count, uint64_t nowMs) {
  if (count <= 0) return true;
  auto it = entries.find(address);
  if (it == entries.end()) {
    if (entries.size() >= MAX_ADDRESSES) Prune(nowMs);
    if (entries.size() >= MAX_ADDRESSES) return false;
    it = entries.emplace(address, Entry{nowMs, 0}).first;
  }
  Entry& e = it->second;
  if (nowMs - e.windowStartMs >= window) e = Entry{nowMs, 0};
  e.attempts += static_cast<size_t>(count);
  return e.attempts <= limit;
}

void ConnectionGuard::Prune(uint64_t nowMs) {
  for (auto it = entries.begin(); it != entries.end();) {
    if (nowMs - it->second.windowStartMs >= window)
      it = entries.erase(it);
    else
      ++it;
  }
}

}  // namespace rooms

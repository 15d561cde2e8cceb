/*
 * Keeps one entry per node address in a map under a mutex, with the time it was last heard from.
 * There is no timer: registering, heartbeats and listing first sweep out expired entries, so the
 * caller's clock alone decides who is alive.
 */
#include "server/rooms/NodeDirectory.h"

#include <algorithm>

namespace rooms {

void InProcessNodeDirectory::DropExpired(uint64_t nowMs) {
  for (auto it = nodes.begin(); it != nodes.end();) {
    // The first test keeps the unsigned subtraction from wrapping when the clock reads earlier.
    // With a 5000 ms timeout, a node seen at 1000 stays at 6000 and goes at 6001.
    if (nowMs > it->second.lastSeenMs && nowMs - it->second.lastSeenMs > timeoutMs)
      it = nodes.erase(it);
    else
      ++it;
  }
}

bool InProcessNodeDirectory::Register(const NodeStatus& status, uint64_t nowMs, std::string* error) {
  std::lock_guard<std::mutex> lock(mutex);
  DropExpired(nowMs);
  if (nodes.count(status.address)) {
    if (error) *error = "another live room node is registered at " + status.address;
    return false;
  }
  nodes[status.address] = Entry{status, nowMs};
  return true;
}

bool InProcessNodeDirectory::Heartbeat(const NodeStatus& status, uint64_t nowMs) {
  std::lock_guard<std::mutex> lock(mutex);
  DropExpired(nowMs);
  auto it = nodes.find(status.address);
  if (it == nodes.end() || it->second.status.instance != status.instance) return false;
  it->second = Entry{status, nowMs};
  return true;
}

void InProcessNodeDirectory::Withdraw(const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex);
  nodes.erase(address);
}

std::vector<NodeStatus> InProcessNodeDirectory::LiveNodes(uint64_t nowMs) {
  std::lock_guard<std::mutex> lock(mutex);
  DropExpired(nowMs);
  std::vector<NodeStatus> out;
  for (const auto& [address, entry] : nodes) out.push_back(entry.status);
  std::sort(out.begin(), out.end(), [](const NodeStatus& a, const NodeStatus& b) { return a.address < b.address; });
  return out;
}

}  // namespace rooms

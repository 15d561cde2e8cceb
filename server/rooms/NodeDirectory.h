#pragma once
// The directory of room nodes: several room service processes behind one lobby. Each node
// registers the address its clients reach it at, its capacity and load, and publishes its
// rooms with every heartbeat; a node whose heartbeats stop is dropped after the directory's
// timeout, and its rooms with it. Every node reads the directory back, so whichever node a
// client connects to can match it into a room of any node (RoomServer sends a Redirect to
// the node that holds the room, or that should hold a new one).
//
// Two stores: InProcessNodeDirectory (one process, several RoomServer instances: tests and
// the relay benchmark) and PostgresNodeDirectory (server/nodes: the database the accounts
// service already uses, shared by processes on one machine or many). Times are the caller's
// milliseconds for the in-process store (the tests' clock); the database uses its own clock
// so that nodes on several machines agree.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "protocol/Value.h"

namespace rooms {

// One room as the lobby sees it.
struct DirectoryRoom {
  std::string name;
  std::string gameVersion;
  uint8_t maxPlayers = 0;
  uint8_t players = 0;
  bool isOpen = true;
  bool isVisible = true;
  protocol::Table lobbyProperties;  // only the keys the room made visible in the lobby
  friend bool operator==(const DirectoryRoom&, const DirectoryRoom&) = default;
};

// What a node publishes with a heartbeat.
struct NodeStatus {
  std::string address;  // "host:port" as clients reach the node
  std::string instance;  // one registration of a node: a restarted node has a new one
  uint32_t capacity = 0;         // players it takes
  uint32_t playersOnMaster = 0;  // connected, in no room
  uint32_t playersInRooms = 0;
  std::vector<DirectoryRoom> rooms;
  // Load as the share of the capacity that plays: the players in rooms are the relay's work;
  // those in no room come and go (on a lobby, a burst of arrivals on their way elsewhere).
  double Load() const { return capacity == 0 ? 1.0 : double(playersInRooms) / capacity; }
};

class NodeDirectory {
 public:
  virtual ~NodeDirectory() = default;
  // Registers the node (its first status). False, with a reason, when another live node holds
  // the address (or the store cannot be reached).
  virtual bool Register(const NodeStatus& status, uint64_t nowMs, std::string* error) = 0;
  // Publishes the node's status; false when the node is not (or no longer) registered under
  // this registration: its heartbeats stopped long enough for it to be dropped.
  virtual bool Heartbeat(const NodeStatus& status, uint64_t nowMs) = 0;
  // The node leaves (a clean stop); its rooms go at once.
  virtual void Withdraw(const std::string& address) = 0;
  // The live nodes with their rooms; the ones whose heartbeat is older than the timeout are
  // dropped. Empty on a store error.
  virtual std::vector<NodeStatus> LiveNodes(uint64_t nowMs) = 0;
};

// Shared by the RoomServer instances of one process (guarded by a mutex).
class InProcessNodeDirectory : public NodeDirectory {
 public:
  explicit InProcessNodeDirectory(uint32_t nodeTimeoutMs = 5000) : timeoutMs(nodeTimeoutMs) {}
  bool Register(const NodeStatus& status, uint64_t nowMs, std::string* error) override;
  bool Heartbeat(const NodeStatus& status, uint64_t nowMs) override;
  void Withdraw(const std::string& address) override;
  std::vector<NodeStatus> LiveNodes(uint64_t nowMs) override;

 private:
  struct Entry {
    NodeStatus status;
    uint64_t lastSeenMs = 0;
  };
  void DropExpired(uint64_t nowMs);
  const uint32_t timeoutMs;
  std::mutex mutex;
  std::unordered_map<std::string, Entry> nodes;
};

}  // namespace rooms

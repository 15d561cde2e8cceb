#pragma once
// The directory of room nodes in a PostgreSQL database (the one the accounts service uses, or
// any other): one row a node, its rooms beside it, written by its heartbeat in one
// transaction, so a reader never sees half a status. The database's clock decides which
// heartbeats are too old, so nodes on several machines need no common clock; the callers'
// times are not used.
//
// One connection, made on first use and made again after a failure. On a failure Register
// and Heartbeat are false (the node keeps trying at its next heartbeat) and LiveNodes is
// empty (the lobby sees only its own node's rooms meanwhile). Called on a node's relay
// thread: a heartbeat costs one short transaction a second.

#include <memory>
#include <mutex>
#include <string>

#include "server/rooms/NodeDirectory.h"

namespace nodes {

class PostgresNodeDirectory : public rooms::NodeDirectory {
 public:
  // url: a postgresql:// address. The tables are made when missing.
  explicit PostgresNodeDirectory(std::string url, uint32_t nodeTimeoutMs = 5000);
  ~PostgresNodeDirectory() override;

  bool Register(const rooms::NodeStatus& status, uint64_t nowMs, std::string* error) override;
  bool Heartbeat(const rooms::NodeStatus& status, uint64_t nowMs) override;
  void Withdraw(const std::string& address) override;
  std::vector<rooms::NodeStatus> LiveNodes(uint64_t nowMs) override;

  // Connects and makes the tables; false with the reason (tanks-server --check, start-up).
  bool Check(std::string* error);

 private:
  struct Link;  // the open connection (libpqxx stays out of this header)
  Link& Connection();
  const std::string url;
  const uint32_t timeoutMs;
  std::mutex mutex;
  std::unique_ptr<Link> connection;
  std::string lastError;
};

}  // namespace nodes

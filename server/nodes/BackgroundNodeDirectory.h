#pragma once
// A room node's directory whose heartbeats run on a thread of their own, so that the relay
// thread never waits on the directory's database: a heartbeat of a node with many rooms is a
// few round trips to a server that may be on another machine, and every room of the node
// would wait with it.
//
// Heartbeat hands the status over and answers with what the latest finished heartbeat said;
// LiveNodes answers with the view that heartbeat read. A node found dropped registers again on
// the worker, and a Register after the first answers with how that went. A status handed over
// while the previous one is on its way replaces any older one waiting. The first Register and
// Withdraw (start and stop) run at once on the caller's thread.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/rooms/NodeDirectory.h"

namespace nodes {

class BackgroundNodeDirectory : public rooms::NodeDirectory {
 public:
  explicit BackgroundNodeDirectory(std::shared_ptr<rooms::NodeDirectory> inner);
  ~BackgroundNodeDirectory() override;
  BackgroundNodeDirectory(const BackgroundNodeDirectory&) = delete;
  BackgroundNodeDirectory& operator=(const BackgroundNodeDirectory&) = delete;

  bool Register(const rooms::NodeStatus& status, uint64_t nowMs, std::string* error) override;
  bool Heartbeat(const rooms::NodeStatus& status, uint64_t nowMs) override;
  void Withdraw(const std::string& address) override;
  std::vector<rooms::NodeStatus> LiveNodes(uint64_t nowMs) override;

  // Returns once every status handed over so far has been published (tests, shutdown).
  void Drain();

 private:
  struct Beat {
    rooms::NodeStatus status;
    uint64_t nowMs = 0;
  };
  void Run();

  const std::shared_ptr<rooms::NodeDirectory> inner_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::optional<Beat> waiting_;
  bool busy_ = false;
  bool stopping_ = false;
  bool started_ = false;     // the first registration (on the caller's thread) succeeded
  bool registered_ = false;  // what the latest heartbeat or registration said
  std::string lastError_;
  std::vector<rooms::NodeStatus> view_;
  std::thread thread_;
};

}  // namespace nodes

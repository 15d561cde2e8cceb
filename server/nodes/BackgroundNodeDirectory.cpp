#include "server/nodes/BackgroundNodeDirectory.h"

#include <utility>

namespace nodes {

BackgroundNodeDirectory::BackgroundNodeDirectory(std::shared_ptr<rooms::NodeDirectory> inner)
    : inner_(std::move(inner)), thread_([this] { Run(); }) {}

BackgroundNodeDirectory::~BackgroundNodeDirectory() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    waiting_.reset();
  }
  wake_.notify_all();
  thread_.join();
}

bool BackgroundNodeDirectory::Register(const rooms::NodeStatus& status, uint64_t nowMs, std::string* error) {
  {
    // After a refused heartbeat the worker registers again by itself; the caller hears how
    // that went and the status goes out with the next round.
    std::lock_guard lock(mutex_);
    if (started_) {
      if (!registered_ && error) *error = lastError_;
      waiting_ = Beat{status, nowMs};
      wake_.notify_one();
      return registered_;
    }
  }
  std::string why;
  const bool registered = inner_->Register(status, nowMs, &why);
  std::vector<rooms::NodeStatus> live = registered ? inner_->LiveNodes(nowMs) : std::vector<rooms::NodeStatus>{};
  std::lock_guard lock(mutex_);
  started_ = registered;
  registered_ = registered;
  lastError_ = why;
  if (error) *error = why;
  view_ = std::move(live);
  return registered;
}

bool BackgroundNodeDirectory::Heartbeat(const rooms::NodeStatus& status, uint64_t nowMs) {
  std::lock_guard lock(mutex_);
  waiting_ = Beat{status, nowMs};
  wake_.notify_one();
  return registered_;
}

void BackgroundNodeDirectory::Withdraw(const std::string& address) {
  {
    // A heartbeat still waiting would only be refused after the node left.
    std::unique_lock lock(mutex_);
    waiting_.reset();
    idle_.wait(lock, [&] { return !busy_; });
  }
  inner_->Withdraw(address);
}

std::vector<rooms::NodeStatus> BackgroundNodeDirectory::LiveNodes(uint64_t) {
  std::lock_guard lock(mutex_);
  return view_;
}

void BackgroundNodeDirectory::Drain() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return !busy_ && !waiting_; });
}

void BackgroundNodeDirectory::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || waiting_.has_value(); });
    if (stopping_) break;
    Beat beat = std::move(*waiting_);
    waiting_.reset();
    busy_ = true;
    lock.unlock();
    // Dropped meanwhile (its heartbeats were late for too long): registered afresh, unless
    // another node took the address.
    std::string why;
    const bool registered = inner_->Heartbeat(beat.status, beat.nowMs) || inner_->Register(beat.status, beat.nowMs, &why);
    std::vector<rooms::NodeStatus> live = inner_->LiveNodes(beat.nowMs);
    lock.lock();
    registered_ = registered;
    lastError_ = why;
    view_ = std::move(live);
    busy_ = false;
    idle_.notify_all();
  }
  busy_ = false;
  idle_.notify_all();
}

}  // namespace nodes

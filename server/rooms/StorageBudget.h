#pragma once
// Bytes the relay keeps on behalf of players: the encoded instantiations of networked
// objects, which stay until destroyed so that later joiners receive them. Each is charged to
// its owner, its room and the whole server; a new one that would pass any of the three
// budgets is refused before it is stored.

#include <cstddef>

namespace rooms {

struct StorageLimits {
  size_t perPlayer = 0;
  size_t perRoom = 0;
  size_t perServer = 0;
};

class StorageBudget {
 public:
  // What an object costs: its encoded bytes and the bookkeeping around them.
  static constexpr size_t OVERHEAD_BYTES = 128;
  static size_t CostOf(size_t encodedBytes) { return encodedBytes + OVERHEAD_BYTES; }

  enum class Over { Nothing, Player, Room, Server };
  // Which budget `cost` more would pass, given what the player and the room hold now.
  Over Check(const StorageLimits& limits, size_t playerBytes, size_t roomBytes, size_t cost) const {
    if (playerBytes + cost > limits.perPlayer) return Over::Player;
    if (roomBytes + cost > limits.perRoom) return Over::Room;
    if (total_ + cost > limits.perServer) return Over::Server;
    return Over::Nothing;
  }
  void Charge(size_t& playerBytes, size_t& roomBytes, size_t cost) {
    playerBytes += cost;
    roomBytes += cost;
    total_ += cost;
  }
  // Gives back what a room's objects held (the players' shares are cleared by the caller).
  void Release(size_t bytes) { total_ -= bytes < total_ ? bytes : total_; }
  size_t Total() const { return total_; }

 private:
  size_t total_ = 0;
};

}  // namespace rooms

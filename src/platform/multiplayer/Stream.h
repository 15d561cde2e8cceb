#pragma once
// The state stream of one networked object, handed to its stream handlers at the client's
// serialization rate: writing on the owner's client (SendNext), reading on every other
// client (ReceiveNext). Items are protocol values; one update travels as one unreliable
// message, so a reader sees either a whole update or none of it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "protocol/Value.h"

namespace mp {

class Stream {
 public:
  // A writing stream.
  Stream() = default;
  // A reading stream over the items of one received update.
  explicit Stream(std::vector<protocol::Value> items) : writing_(false), items_(std::move(items)) {}

  bool IsWriting() const { return writing_; }
  bool IsReading() const { return !writing_; }

  void SendNext(protocol::Value value) { items_.push_back(std::move(value)); }
  // The next item, or null when the update holds no more (a failure the reader must check).
  protocol::Value ReceiveNext() { return next_ < items_.size() ? items_[next_++] : protocol::Value(); }
  size_t Count() const { return items_.size(); }
  bool HasMore() const { return next_ < items_.size(); }
  const std::vector<protocol::Value>& Items() const { return items_; }

  // Wire form of an update's items (a lone byte array costs one byte more than itself). Encode is false when an item has a type a stream cannot
  // carry (tables and nested arrays) or the update is too large. Decode is total: false on
  // any malformed input, never reading past it.
  static bool Encode(const std::vector<protocol::Value>& items, std::vector<uint8_t>& out);
  static bool Decode(std::span<const uint8_t> bytes, std::vector<protocol::Value>& items);

 private:
  bool writing_ = true;
  std::vector<protocol::Value> items_;
  size_t next_ = 0;
};

}  // namespace mp

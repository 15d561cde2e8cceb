/*
 * Keeps records in a map behind a reader-writer lock, with one generation counter for all paths.
 * Each write method raises the counter under the exclusive lock, even when it stores nothing, so a
 * Fill that began before the write is dropped.
 */
#include "server/accounts/DocumentCache.h"

#include <mutex>

namespace accounts {

DocumentCache::DocumentCache(std::size_t maxEntries) : maxEntries_(maxEntries) {}

std::optional<std::optional<std::string>> DocumentCache::Find(const std::string& path) const {
  std::shared_lock lock(mutex_);
  const auto it = entries_.find(path);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

std::uint64_t DocumentCache::Generation() const {
  std::shared_lock lock(mutex_);
  return generation_;
}

void DocumentCache::Fill(const std::string& path, std::optional<std::string> value,
                         std::uint64_t generation) {
  if (maxEntries_ == 0) return;
  std::unique_lock lock(mutex_);
  // Example: a reader notes generation 7 and queries; a Set of another path makes it 8; the
  // reader's answer is discarded and a later miss queries again.
  if (generation != generation_) return;
  MakeRoom();
  // An entry another reader filled at the same generation stays as it is.
  entries_.try_emplace(path, std::move(value));
}

void DocumentCache::Set(const std::string& path, std::optional<std::string> value) {
  std::unique_lock lock(mutex_);
  ++generation_;
  if (maxEntries_ == 0) return;
  const auto it = entries_.find(path);
  if (it != entries_.end()) {
    it->second = std::move(value);
    return;
  }
  MakeRoom();
  entries_.emplace(path, std::move(value));
}

void DocumentCache::Forget(const std::string& path) {
  std::unique_lock lock(mutex_);
  ++generation_;
  entries_.erase(path);
}

void DocumentCache::Replace(const std::string& path, const std::optional<std::string>& before,
                            std::string after) {
  std::unique_lock lock(mutex_);
  ++generation_;
  const auto it = entries_.find(path);
  if (it == entries_.end()) return;
  // A `before` of none drops the entry, even one held as known empty.
  if (before && it->second == before) it->second = std::move(after);
  else entries_.erase(it);
}

void DocumentCache::Clear() {
  std::unique_lock lock(mutex_);
  ++generation_;
  entries_.clear();
}

// Past the bound the cache starts over: simple, and a full refill costs one query per record.
void DocumentCache::MakeRoom() {
  if (entries_.size() >= maxEntries_) entries_.clear();
}

}  // namespace accounts

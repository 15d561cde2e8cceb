#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace accounts {

// Records by path as the database holds them, including "no record here", so that reads of
// hot records (a player's own record, the configuration, a device check) cost no query. Only
// this process writes the database, and every write updates the cache after its commit while
// the writer lock is held, so the cache never runs ahead of or behind the file.
class DocumentCache {
 public:
  explicit DocumentCache(std::size_t maxEntries);

  // The cached state of a path: none when unknown; a held none when known to be empty.
  std::optional<std::optional<std::string>> Find(const std::string& path) const;

  // A reader that missed notes the generation before querying and fills the answer in only
  // when no write happened meanwhile, so it never puts back a value a writer replaced.
  std::uint64_t Generation() const;
  void Fill(const std::string& path, std::optional<std::string> value, std::uint64_t generation);

  // A writer's committed value (none = removed).
  void Set(const std::string& path, std::optional<std::string> value);
  // Another writer changed the path: unknown again.
  void Forget(const std::string& path);
  // A write that replaced `before` with `after`: held as `after` when the cache held `before`,
  // else unknown. Writes of one path that each know what they replaced may end in any order
  // here and still leave the last one or nothing.
  void Replace(const std::string& path, const std::optional<std::string>& before, std::string after);
  void Clear();
  std::size_t Capacity() const { return maxEntries_; }

 private:
  void MakeRoom();

  std::size_t maxEntries_;
  mutable std::shared_mutex mutex_;
  std::uint64_t generation_ = 0;
  std::unordered_map<std::string, std::optional<std::string>> entries_;
};

}  // namespace accounts

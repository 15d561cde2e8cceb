#pragma once
// The operator's recording folder and its budget: the folder's recordings together take at
// most maxBytes, and the disk it is on keeps minFreeBytes free (the accounts' database may
// share the disk: a battle's recording must never take the room a sign-up needs).
//
// Recordings draw on the budget as they write (Spend). It is checked again every
// CHECK_EVERY_BYTES written, every second (CheckSoon), and whenever a recording asks for more than is left: the oldest
// finished recordings are removed until the budget holds, and when that is not enough the
// recording that asked stops (RoomRecorder logs why). Only the server's own files are ever
// removed: regular files (never through a link) named as the server names them, and never a
// recording being written. Relay thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace rooms {

class RoomRecorder;

class RecordingFolder {
 public:
  using LogFn = std::function<void(const std::string&)>;
  // Free bytes of the folder's disk (statvfs when unset; tests give their own).
  using FreeSpaceFn = std::function<uint64_t(const std::string& folder)>;

  RecordingFolder(std::string folder, uint64_t maxBytes, uint64_t minFreeBytes, LogFn log, FreeSpaceFn freeSpace = {});

  const std::string& Path() const { return folder_; }
  // `bytes` more for a recording to write: true when the budget has them (the oldest finished
  // recordings removed as needed), false with the reason otherwise.
  bool Spend(size_t bytes, std::string* why);
  // The next Spend checks the budget afresh (the service does it every second while it
  // records: the disk may fill by others' writes, the database's among them).
  void CheckSoon() { allowance_ = 0; }
  // Whether a new recording may start (room for its first CHECK_EVERY_BYTES).
  bool HasRoom(std::string* why);

  // Recordings being written (RoomRecorder registers itself); theirs are never removed.
  void Add(const RoomRecorder* recorder) { writing_.insert(recorder); }
  void Remove(const RoomRecorder* recorder) { writing_.erase(recorder); }
  size_t Writing() const { return writing_.size(); }

  // battle-<digits and dashes>-<hex>.tanksreplay, as RoomRecorder::NewFileName makes them.
  static bool IsRecordingName(const std::string& name);
  static uint64_t FreeBytesOnDisk(const std::string& folder);

  static constexpr uint64_t CHECK_EVERY_BYTES = 1024 * 1024;

 private:
  // Removes the oldest finished recordings until `more` bytes fit; recomputes the allowance.
  bool MakeRoom(uint64_t more, std::string* why);

  std::string folder_;
  uint64_t maxBytes_;
  uint64_t minFreeBytes_;
  LogFn log_;
  FreeSpaceFn freeSpace_;
  std::set<const RoomRecorder*> writing_;
  uint64_t allowance_ = 0;  // bytes recordings may write before the next check
};

}  // namespace rooms

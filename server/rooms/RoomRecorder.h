#pragma once
// Writes one room's battle to a file of the recording format (protocol/Recording.h): what the
// service relays to the room, as its spectators receive it. The service starts one when the
// room's master loads the battle's scene (the room's state then comes first, as the JoinedRoom
// a spectator would get) and ends it with the room.
//
// The file lives in the operator's recording folder under a name the service makes itself
// (time, a counter and random digits; nothing a client sent), is created exclusively and
// grows to at most maxBytes: the record that would pass that ends the recording with a log
// line, as does a failed write, and so does a record the folder's budget has no room for
// (RecordingFolder.h). Relay thread only.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "protocol/Recording.h"
#include "server/rooms/RecordingFolder.h"

namespace rooms {

class RoomRecorder {
 public:
  using LogFn = std::function<void(const std::string&)>;

  // A new file in `folder` beginning with `header`; null (and `error`) when it cannot be made
  // or the folder has no room. The folder outlives its recorders.
  static std::unique_ptr<RoomRecorder> Open(RecordingFolder& folder, const protocol::RecordingHeader& header,
                                            size_t maxBytes, uint64_t nowMs, LogFn log, std::string* error);
  ~RoomRecorder();
  RoomRecorder(const RoomRecorder&) = delete;
  RoomRecorder& operator=(const RoomRecorder&) = delete;

  // One relayed message, encoded, sent at nowMs (the service's steady milliseconds).
  void Record(uint64_t nowMs, std::span<const uint8_t> message, bool reliable);
  // Hands what was written to the system (the service does it every timer round, so a
  // service that dies loses at most the last moments of a battle).
  void Flush();
  bool Stopped() const { return file_ == nullptr; }
  const std::string& Path() const { return path_; }
  size_t Bytes() const { return bytes_; }
  // The address of the player whose scene load started it (the per-address cap's key).
  uint32_t starterAddress = 0;

  // The name of a new recording: battle-YYYYMMDD-HHMMSS-<counter>-<8 hex>.tanksreplay.
  static std::string NewFileName(int64_t unixMs, uint64_t counter, uint32_t random);
  static constexpr const char* FILE_SUFFIX = ".tanksreplay";

 private:
  RoomRecorder() = default;
  void Stop(const std::string& why);

  RecordingFolder* folder_ = nullptr;
  std::FILE* file_ = nullptr;
  std::string path_;
  size_t maxBytes_ = 0;
  size_t bytes_ = 0;
  uint64_t startMs_ = 0;
  size_t records_ = 0;
  LogFn log_;
  std::vector<uint8_t> buffer_;
};

}  // namespace rooms

#pragma once
// The client that plays a recorded battle back (protocol/Recording.h): it watches the room of
// the recording as a spectator of the live room would, receiving each recorded message when
// the engine's game time since the start of playback reaches the message's time. The service
// clock it reports is the recording's, so the game measures times against the recorded ones.
//
// Connecting welcomes the client at once; SpectateRoom (any name) starts the playback with the
// room's state as it was when the battle's scene loaded; LeaveRoom ends it (the battle's last
// picture stays, nothing more arrives). Everything else the game sends goes nowhere: a
// spectator of a recording changes nothing.
//
// Pause and speed are the host's to apply: it runs the engine's frames at TimeScale() times
// their length (0 while paused), so the game, the playback and the clock all keep one pace.
//
// Seeking: the game asks for a time (SeekTo); a time behind the playback starts it over from
// its first message, with the room's scene loaded afresh (the recorded messages are all there
// is to a battle's state). Either way the host then runs frames, without showing them, until
// the playback reaches the time (CatchUp), so the battle is there as playing through it had
// made it. Paused stays paused, on the picture of the time sought.
//
// Bounded whatever the file holds: the recording is read as a stream (protocol's
// RecordingReader), one record ahead of the playback, and read again from its start when it
// plays over; at most MAX_MESSAGES_PER_FRAME are handed to the game a frame; and the live
// room's object cap holds: an object past MAX_OBJECTS at once is left out, with a log line.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/multiplayer/Client.h"
#include "protocol/Recording.h"

namespace mp {

// Why a recording was refused.
enum class ReplayProblem {
  None,
  Unreadable,    // the file cannot be read
  NotARecording,
  OtherVersion,  // another format, or a battle of another game version
  Damaged,       // truncated or corrupt
};

// A recording read through once and found whole: what a playback needs before it starts. The
// playback reads its records again from the file (or the bytes).
struct ReplayRecording {
  protocol::RecordingHeader header;
  protocol::JoinedRoom room;  // its first message: the room as its battle's scene loaded
  size_t messages = 0;
  uint32_t lengthMs = 0;  // the last message's time
  std::string path;       // the file; empty: `bytes`
  std::shared_ptr<const std::vector<uint8_t>> bytes;
  // The recording's bytes from their start; null when the file cannot be opened.
  std::unique_ptr<protocol::RecordingSource> Open() const;
};

struct ReplayLoad {
  std::shared_ptr<const ReplayRecording> recording;  // null when refused
  ReplayProblem problem = ReplayProblem::None;
  std::string detail;  // for the log: what exactly is wrong, and where
};

class ReplayClient : public Client {
 public:
  // Reads a recording; refused when the file is not one whole recording of gameVersion.
  static ReplayLoad Load(const std::string& path, const std::string& gameVersion);
  // The same for bytes already in memory (tests, the fuzz target).
  static ReplayLoad Parse(std::span<const uint8_t> bytes, const std::string& gameVersion);

  ReplayClient(engine::Engine& engine, std::shared_ptr<const ReplayRecording> recording);
  ~ReplayClient() override;

  bool IsOffline() const override { return false; }
  bool ConnectUsingSettings(const ConnectSettings& settings) override;
  int RoundTripTime() const override { return 0; }
  int64_t LastReceiveTimestamp() const override { return LocalMillis(); }
  uint32_t PingIntervalMs() const override { return settings_.pingIntervalMs; }

  const protocol::RecordingHeader& Header() const { return recording_->header; }
  bool Started() const { return started_; }
  // Every recorded message has been delivered.
  bool Finished() const { return exhausted_ && !pending_; }
  // The game left the recorded room (its battle is over, or the viewer left it).
  bool LeaveRequested() const { return leaveRequested_; }
  // How often the game has left the room since the playback (re)started: the battle's own end
  // leaves it once, a viewer who goes leaves it too.
  int LeaveRequests() const { return leaveRequests_; }
  // Playback time and length, milliseconds of the recording.
  uint32_t PositionMs() const;
  uint32_t LengthMs() const;

  void SetPaused(bool paused) { paused_ = paused; }
  bool Paused() const { return paused_; }
  // Clamped to MIN_SPEED..MAX_SPEED.
  void SetSpeed(float speed);
  float Speed() const { return speed_; }
  float TimeScale() const { return paused_ ? 0.0f : speed_; }
  static constexpr float MIN_SPEED = 0.25f, MAX_SPEED = 8.0f;

  // Plays on from `ms` of the recording (at most its length): see above.
  void SeekTo(uint32_t ms);
  // A seek asked for whose time the playback has not reached yet.
  bool SeekPending() const { return seekTarget_ && started_ && !leaveRequested_; }
  uint32_t SeekTarget() const { return seekTarget_.value_or(PositionMs()); }
  // The host's part of a seek, between two of its frames: frames of at most `step` seconds
  // (the last one cut to land on the time) until the time is reached. `beforeFrame(dt)` runs
  // before each, for the host to keep its clock with them; the host leaves its picture and
  // sound out of these frames. Returns the frames run.
  int CatchUp(float step, const std::function<void(float)>& beforeFrame = {});
  // The frames of a catch-up: a player's window's, so the battle they rebuild is the one
  // playing through makes (unseen, minutes of a battle take a fraction of a second).
  static constexpr float CATCH_UP_FRAME = 1.0f / 60.0f;
  // Times played over from the start (seeks back).
  int Restarts() const { return restarts_; }

  void OnSceneLoaded(engine::Engine& engine, engine::Scene& scene) override;

  // The actor the spectator of a recording is: above every actor a room service gives out.
  static constexpr int32_t REPLAY_ACTOR = 2000001;

  // A live room's cap of networked objects at once (the room service's default).
  static constexpr size_t MAX_OBJECTS = 512;
  // Messages handed to the game in one frame at most; the rest follow in the next ones.
  static constexpr size_t MAX_MESSAGES_PER_FRAME = 4096;
  // Messages handed to the game (or left out) since the playback (re)started.
  size_t Delivered() const { return delivered_; }
  // Networked objects of the recording alive now, and those left out past MAX_OBJECTS.
  size_t LiveObjects() const { return liveViews_.size(); }
  size_t SkippedObjects() const { return skippedObjects_; }
  // What the playback holds of the file: the reader's buffer.
  size_t BufferedBytes() const { return reader_ ? reader_->BufferedBytes() : 0; }

 protected:
  bool Transmit(const protocol::Message& message, bool reliable) override;
  void ReceiveInto(std::deque<Inbound>& queue) override;
  void CloseTransport(DisconnectCause cause) override;

 private:
  std::shared_ptr<const ReplayRecording> recording_;
  std::unique_ptr<protocol::RecordingSource> source_;
  std::unique_ptr<protocol::RecordingReader> reader_;
  std::optional<protocol::RecordedMessage> pending_;  // read, not yet due
  bool exhausted_ = false;                             // the reader is at the file's end
  size_t delivered_ = 0;
  std::unordered_set<int32_t> liveViews_;
  size_t skippedObjects_ = 0;
  std::deque<Inbound> notices_;
  bool connected_ = false;
  bool started_ = false;
  bool leaveRequested_ = false;
  int leaveRequests_ = 0;
  double startTime_ = 0;  // the engine's game time when playback started
  bool paused_ = false;
  float speed_ = 1;
  std::optional<uint32_t> seekTarget_;
  // Playing over from the start: the room's scene is being loaded afresh.
  bool restarting_ = false;
  int restarts_ = 0;

  void Restart();
  // Reading from the first record again.
  void ReadFromStart();
  // Keeps the live room's object cap: false for a message the game is not to get.
  bool Admit(const protocol::Message& message);
};

}  // namespace mp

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

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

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

struct ReplayLoad {
  std::shared_ptr<const protocol::RecordingReadResult> recording;  // null when refused
  ReplayProblem problem = ReplayProblem::None;
  std::string detail;  // for the log: what exactly is wrong, and where
};

class ReplayClient : public Client {
 public:
  // Reads a recording; refused when the file is not one whole recording of gameVersion.
  static ReplayLoad Load(const std::string& path, const std::string& gameVersion);
  // The same for bytes already in memory (tests, the fuzz target).
  static ReplayLoad Parse(std::span<const uint8_t> bytes, const std::string& gameVersion);

  ReplayClient(engine::Engine& engine, std::shared_ptr<const protocol::RecordingReadResult> recording);

  bool IsOffline() const override { return false; }
  bool ConnectUsingSettings(const ConnectSettings& settings) override;
  int RoundTripTime() const override { return 0; }
  int64_t LastReceiveTimestamp() const override { return LocalMillis(); }
  uint32_t PingIntervalMs() const override { return settings_.pingIntervalMs; }

  const protocol::RecordingHeader& Header() const { return recording_->header; }
  bool Started() const { return started_; }
  // Every recorded message has been delivered.
  bool Finished() const { return next_ >= recording_->messages.size(); }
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

 protected:
  bool Transmit(const protocol::Message& message, bool reliable) override;
  void ReceiveInto(std::deque<Inbound>& queue) override;
  void CloseTransport(DisconnectCause cause) override;

 private:
  std::shared_ptr<const protocol::RecordingReadResult> recording_;
  std::deque<Inbound> notices_;
  bool connected_ = false;
  bool started_ = false;
  bool leaveRequested_ = false;
  int leaveRequests_ = 0;
  double startTime_ = 0;  // the engine's game time when playback started
  size_t next_ = 0;       // the next record to deliver
  bool paused_ = false;
  float speed_ = 1;
  std::optional<uint32_t> seekTarget_;
  // Playing over from the start: the room's scene is being loaded afresh.
  bool restarting_ = false;
  int restarts_ = 0;

  void Restart();
};

}  // namespace mp

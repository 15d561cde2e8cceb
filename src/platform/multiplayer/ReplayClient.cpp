#include "platform/multiplayer/ReplayClient.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/engine/Log.h"

namespace mp {

ReplayLoad ReplayClient::Parse(std::span<const uint8_t> bytes, const std::string& gameVersion) {
  ReplayLoad load;
  auto result = std::make_shared<protocol::RecordingReadResult>(protocol::ReadRecording(bytes));
  using protocol::RecordingError;
  switch (result->error) {
    case RecordingError::None: break;
    case RecordingError::NotARecording: load.problem = ReplayProblem::NotARecording; break;
    case RecordingError::OtherFormat: load.problem = ReplayProblem::OtherVersion; break;
    case RecordingError::TooLarge:
    case RecordingError::Truncated:
    case RecordingError::Corrupt: load.problem = ReplayProblem::Damaged; break;
  }
  if (load.problem != ReplayProblem::None) {
    load.detail = std::string(protocol::RecordingErrorName(result->error)) + " at byte " +
                  std::to_string(result->errorOffset) + (result->detail.empty() ? "" : ": " + result->detail);
    return load;
  }
  if (result->header.gameVersion != gameVersion) {
    load.problem = ReplayProblem::OtherVersion;
    load.detail = "a battle of game version " + result->header.gameVersion + ", this is version " + gameVersion;
    return load;
  }
  // A playback begins with the room: anything else is not a battle recorded by a room service.
  if (result->messages.empty() || !std::holds_alternative<protocol::JoinedRoom>(result->messages.front().message)) {
    load.problem = ReplayProblem::Damaged;
    load.detail = "the recording does not begin with its room";
    return load;
  }
  load.recording = std::move(result);
  return load;
}

ReplayLoad ReplayClient::Load(const std::string& path, const std::string& gameVersion) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return ReplayLoad{nullptr, ReplayProblem::Unreadable, "cannot open " + path};
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0);
  if (size < 0) return ReplayLoad{nullptr, ReplayProblem::Unreadable, "cannot read " + path};
  if (static_cast<uint64_t>(size) > protocol::MAX_RECORDING_BYTES)
    return ReplayLoad{nullptr, ReplayProblem::Damaged, path + " is larger than any recording"};
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), size))
    return ReplayLoad{nullptr, ReplayProblem::Unreadable, "cannot read " + path};
  ReplayLoad load = Parse(bytes, gameVersion);
  if (!load.recording) load.detail = path + ": " + load.detail;
  return load;
}

ReplayClient::ReplayClient(engine::Engine& engine, std::shared_ptr<const protocol::RecordingReadResult> recording)
    : Client(engine), recording_(std::move(recording)) {
  if (!recording_) recording_ = std::make_shared<protocol::RecordingReadResult>();
}

uint32_t ReplayClient::PositionMs() const {
  if (!started_) return 0;
  const double elapsed = std::max(0.0, (engine().time().time - startTime_) * 1000.0);
  return static_cast<uint32_t>(std::min(elapsed + 0.5, static_cast<double>(UINT32_MAX)));
}

uint32_t ReplayClient::LengthMs() const {
  return recording_->messages.empty() ? 0 : recording_->messages.back().timeMs;
}

void ReplayClient::SetSpeed(float speed) {
  if (!std::isfinite(speed)) return;
  speed_ = std::clamp(speed, MIN_SPEED, MAX_SPEED);
}

void ReplayClient::SeekTo(uint32_t ms) {
  if (!started_) return;
  ms = std::min(ms, LengthMs());
  const uint32_t at = std::min(PositionMs(), LengthMs());
  // Past the room's end nothing more plays: only a jump back has something to show.
  if (ms == at || (leaveRequested_ && ms > at)) return;
  engine::Log::Info("the recording jumps from " + std::to_string(at / 1000) + " s to " + std::to_string(ms / 1000) +
                    " s" + (ms < at ? " (played over from its start)" : ""));
  seekTarget_ = ms;
  if (ms < at) Restart();
}

void ReplayClient::Restart() {
  const auto* room = std::get_if<protocol::JoinedRoom>(&recording_->messages.front().message);
  if (!room) return;
  restarting_ = true;
  ++restarts_;
  // The room and the battle stay as they are until the scene goes (this frame's end); nothing
  // more is delivered meanwhile.
  leaveRequested_ = false;
  LoadSceneForRoom(room->sceneName);
}

void ReplayClient::OnSceneLoaded(engine::Engine& engine, engine::Scene& scene) {
  if (restarting_) {
    // The old battle's objects went with its scene: the room starts again from its first
    // message, at the new scene's first frame.
    restarting_ = false;
    ForgetRoomLocally();
    next_ = 0;
    leaveRequests_ = 0;
    startTime_ = engine.time().time;
  }
  Client::OnSceneLoaded(engine, scene);
}

int ReplayClient::CatchUp(float step, const std::function<void(float)>& beforeFrame) {
  int frames = 0;
  step = std::clamp(step, 0.001f, 1.0f / 3.0f);  // a frame the engine runs whole
  while (restarting_ || SeekPending()) {
    // A restart is carried out at the end of a frame (the scene load), before the clock runs.
    float dt = 0;
    const uint32_t before = PositionMs();
    if (!restarting_) {
      if (before >= *seekTarget_) break;
      dt = std::min(step, static_cast<float>(*seekTarget_ - before) / 1000.0f);
    }
    const bool wasRestarting = restarting_;
    if (beforeFrame) beforeFrame(dt);
    engine().RunFrame(dt);
    ++frames;
    // A frame that moved nothing on (the scene the room asked for cannot be loaded): give up.
    if (!wasRestarting && PositionMs() == before) break;
    if (wasRestarting && restarting_) break;
  }
  seekTarget_.reset();
  return frames;
}

bool ReplayClient::ConnectUsingSettings(const ConnectSettings& settings) {
  if (State() != ClientState::Disconnected) return false;
  settings_ = settings;
  ResetSession();
  connected_ = true;
  started_ = leaveRequested_ = restarting_ = false;
  leaveRequests_ = 0;
  seekTarget_.reset();
  next_ = 0;
  SetState(ClientState::Connecting);
  Inbound welcome;
  welcome.message = protocol::Welcome{REPLAY_ACTOR, recording_->header.serviceClockAtStart};
  notices_.push_back(std::move(welcome));
  return true;
}

bool ReplayClient::Transmit(const protocol::Message& message, bool) {
  if (!connected_) return false;
  if (std::holds_alternative<protocol::SpectateRoom>(message) && !started_) {
    started_ = true;
    startTime_ = engine().time().time;
    engine::Log::Info("playing the battle of room \"" + recording_->header.roomName + "\" back (" +
                      std::to_string(recording_->messages.size()) + " messages, " +
                      std::to_string(LengthMs() / 1000) + " s)");
  } else if (std::holds_alternative<protocol::LeaveRoom>(message)) {
    leaveRequested_ = true;
    ++leaveRequests_;
  }
  return true;
}

void ReplayClient::ReceiveInto(std::deque<Inbound>& queue) {
  while (!notices_.empty()) {
    queue.push_back(std::move(notices_.front()));
    notices_.pop_front();
  }
  if (!connected_ || !started_ || leaveRequested_ || restarting_) return;
  const uint32_t position = PositionMs();
  const auto& messages = recording_->messages;
  while (next_ < messages.size() && messages[next_].timeMs <= position) {
    Inbound in;
    in.message = messages[next_++].message;
    queue.push_back(std::move(in));
  }
  // The recorded service clock, at the recording's pace.
  const uint32_t clock = static_cast<uint32_t>(recording_->header.serviceClockAtStart) + position;
  SetClockOffset(static_cast<int64_t>(clock) - LocalMillis());
}

void ReplayClient::CloseTransport(DisconnectCause cause) {
  if (!connected_) return;
  connected_ = false;
  notices_.clear();
  Inbound in;
  in.kind = Inbound::Kind::Disconnected;
  in.cause = cause;
  notices_.push_back(std::move(in));
}

}  // namespace mp

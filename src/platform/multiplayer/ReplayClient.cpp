/*
 * Plays a recorded room back through the ordinary client. Load and Parse have Check read the
 * recording through once and hand it out only if that succeeds; the client reads it again, record
 * by record, as it plays. Connecting queues a Welcome, sending SpectateRoom starts the clock, and
 * ReceiveInto passes on the records whose time has come. Records are played forwards only, so a
 * jump ahead runs frames up to the target, while a jump back reloads the scene and starts from the
 * first record.
 */
#include "platform/multiplayer/ReplayClient.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/engine/Log.h"

namespace mp {

namespace {

// Owns the open file and closes it on destruction, so the file handle must not be closed or shared
// elsewhere.
class FileSource : public protocol::RecordingSource {
 public:
  explicit FileSource(std::FILE* file) : file_(file) {}
  ~FileSource() override { std::fclose(file_); }
  size_t Read(uint8_t* into, size_t most) override { return std::fread(into, 1, most, file_); }
  bool SeekTo(size_t offset) override {
    // Drops the end-of-file and error marks of earlier reads, so that Failed speaks only of what
    // happens after the seek.
    std::clearerr(file_);
    return ::fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0;
  }
  bool Failed() const override { return std::ferror(file_) != 0; }

 private:
  std::FILE* file_;
};

// Reads the whole recording once, one record at a time: refused unless every record is sound,
// it is of gameVersion and it begins with its room.
ReplayLoad Check(std::shared_ptr<ReplayRecording> recording, const std::string& gameVersion) {
  ReplayLoad load;
  std::unique_ptr<protocol::RecordingSource> source = recording->Open();
  if (!source) return ReplayLoad{nullptr, ReplayProblem::Unreadable, "cannot open " + recording->path};
  protocol::RecordingReader reader(*source);
  protocol::RecordedMessage message;
  bool first = true;
  // A header that fails skips the loop and falls through to the switch on reader.Error(), as does
  // a record that fails: Next returns false both at the end and on an error.
  if (reader.ReadHeader()) {
    recording->header = reader.Header();
    while (reader.Next(message)) {
      if (first) {
        // A playback begins with the room: anything else is not a battle recorded by a room service.
        const auto* room = std::get_if<protocol::JoinedRoom>(&message.message);
        if (!room) return ReplayLoad{nullptr, ReplayProblem::Damaged, "the recording does not begin with its room"};
        recording->room = *room;
        first = false;
      }
      // Ends up as the time of the last record: records at 0, 40 and 9000 ms give a length of
      // 9000.
      recording->lengthMs = message.timeMs;
    }
    recording->messages = reader.RecordsRead();
  }
  using protocol::RecordingError;
  switch (reader.Error()) {
    case RecordingError::None: break;
    case RecordingError::NotARecording: load.problem = ReplayProblem::NotARecording; break;
    case RecordingError::OtherFormat: load.problem = ReplayProblem::OtherVersion; break;
    case RecordingError::TooLarge:
    case RecordingError::Truncated:
    case RecordingError::Corrupt: load.problem = ReplayProblem::Damaged; break;
  }
  if (load.problem != ReplayProblem::None) {
    load.detail = std::string(protocol::RecordingErrorName(reader.Error())) + " at byte " +
                  std::to_string(reader.ErrorOffset()) + (reader.Detail().empty() ? "" : ": " + reader.Detail());
    return load;
  }
  // Compared only after the whole read, so a damaged recording of another game version is reported
  // as damaged.
  if (recording->header.gameVersion != gameVersion) {
    load.problem = ReplayProblem::OtherVersion;
    load.detail = "a battle of game version " + recording->header.gameVersion + ", this is version " + gameVersion;
    return load;
  }
  // Still true only when the header was sound but no record followed it.
  if (first) return ReplayLoad{nullptr, ReplayProblem::Damaged, "the recording does not begin with its room"};
  load.recording = std::move(recording);
  return load;
}

}  // namespace

std::unique_ptr<protocol::RecordingSource> ReplayRecording::Open() const {
  // An empty path marks a recording held in memory; without bytes it reads as an empty one.
  if (path.empty()) return protocol::MemoryRecordingSource(bytes ? std::span<const uint8_t>(*bytes) : std::span<const uint8_t>());
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return nullptr;
  return std::make_unique<FileSource>(file);
}

ReplayLoad ReplayClient::Parse(std::span<const uint8_t> bytes, const std::string& gameVersion) {
  // Tested before the bytes are copied below, so an oversized input costs no memory.
  if (bytes.size() > protocol::MAX_RECORDING_BYTES)
    return ReplayLoad{nullptr, ReplayProblem::Damaged,
                      "larger than any recording (" + std::to_string(protocol::MAX_RECORDING_BYTES) + " bytes)"};
  auto recording = std::make_shared<ReplayRecording>();
  recording->bytes = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
  return Check(std::move(recording), gameVersion);
}

ReplayLoad ReplayClient::Load(const std::string& path, const std::string& gameVersion) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return ReplayLoad{nullptr, ReplayProblem::Unreadable, "cannot open " + path + ": " + error.message()};
  // The same bound a room service records to: a longer file is none of its recordings.
  if (size > protocol::MAX_RECORDING_BYTES)
    return ReplayLoad{nullptr, ReplayProblem::Damaged,
                      path + " is larger than any recording (" + std::to_string(protocol::MAX_RECORDING_BYTES) +
                          " bytes)"};
  auto recording = std::make_shared<ReplayRecording>();
  recording->path = path;
  ReplayLoad load = Check(std::move(recording), gameVersion);
  if (!load.recording) load.detail = path + ": " + load.detail;
  return load;
}

ReplayClient::ReplayClient(engine::Engine& engine, std::shared_ptr<const ReplayRecording> recording)
    : Client(engine), recording_(std::move(recording)) {
  // The other methods use recording_ without a null check, so a null one is replaced by an empty
  // recording.
  if (!recording_) recording_ = std::make_shared<ReplayRecording>();
}

ReplayClient::~ReplayClient() = default;

// Puts playback back before the first record. An open reader is rewound if it can be; otherwise
// the recording is opened anew and its header read. If that fails too, exhausted_ keeps
// ReceiveInto from asking for records.
void ReplayClient::ReadFromStart() {
  pending_.reset();
  exhausted_ = false;
  delivered_ = 0;
  liveViews_.clear();
  if (reader_ && reader_->Rewind()) return;
  // The reader works on *source_, so it has to go before the source is replaced.
  reader_.reset();
  source_ = recording_->Open();
  if (source_) {
    reader_ = std::make_unique<protocol::RecordingReader>(*source_);
    if (!reader_->ReadHeader()) reader_.reset();
  }
  if (!reader_) {
    exhausted_ = true;
    engine::Log::Warning("the recording " + recording_->path + " cannot be read again");
  }
}

// Tracks which view ids are alive and turns away new objects at MAX_OBJECTS. An id already alive
// passes even at the limit, since the set does not grow.
bool ReplayClient::Admit(const protocol::Message& message) {
  if (const auto* made = std::get_if<protocol::ObjectInstantiated>(&message)) {
    if (!liveViews_.count(made->viewId) && liveViews_.size() >= MAX_OBJECTS) {
      // Warned about once per connection, while the count goes on.
      if (skippedObjects_++ == 0)
        engine::Log::Warning("the recording holds more than " + std::to_string(MAX_OBJECTS) +
                             " objects at once, as no room does: the ones past them are left out");
      return false;
    }
    liveViews_.insert(made->viewId);
  } else if (const auto* gone = std::get_if<protocol::ObjectDestroyed>(&message)) {
    // The end of an object that was left out passes through here too; erasing an unknown id does
    // nothing.
    liveViews_.erase(gone->viewId);
  } else if (std::holds_alternative<protocol::SceneLoadRequested>(message) ||
             std::holds_alternative<protocol::JoinedRoom>(message)) {
    // A scene load ends its objects, on every client of the room.
    liveViews_.clear();
  }
  return true;
}

uint32_t ReplayClient::PositionMs() const {
  if (!started_) return 0;
  const double elapsed = std::max(0.0, (engine().time().time - startTime_) * 1000.0);
  // Rounded to the nearest millisecond, 16.7 giving 17. The upper bound comes before the cast
  // because converting a double that is too large is undefined.
  return static_cast<uint32_t>(std::min(elapsed + 0.5, static_cast<double>(UINT32_MAX)));
}

uint32_t ReplayClient::LengthMs() const {
  return recording_->lengthMs;
}

void ReplayClient::SetSpeed(float speed) {
  // Clamping would let a NaN through, as its comparisons are all false.
  if (!std::isfinite(speed)) return;
  speed_ = std::clamp(speed, MIN_SPEED, MAX_SPEED);
}

// Sets the target only; CatchUp runs the frames that reach it. At 20000 ms, a seek to 50000 just
// stores it, while one to 5000 also restarts.
void ReplayClient::SeekTo(uint32_t ms) {
  if (!started_) return;
  ms = std::min(ms, LengthMs());
  // The clock runs on past the last record; without the bound, a seek to the end from there would
  // look like a jump back.
  const uint32_t at = std::min(PositionMs(), LengthMs());
  // Past the room's end nothing more plays: only a jump back has something to show.
  if (ms == at || (leaveRequested_ && ms > at)) return;
  engine::Log::Info("the recording jumps from " + std::to_string(at / 1000) + " s to " + std::to_string(ms / 1000) +
                    " s" + (ms < at ? " (played over from its start)" : ""));
  // Stored before the restart, which leaves it alone, so the replay from the start still knows
  // where to stop.
  seekTarget_ = ms;
  if (ms < at) Restart();
}

void ReplayClient::Restart() {
  // Without messages there is no recorded room to take a scene name from.
  if (recording_->messages == 0) return;
  restarting_ = true;
  ++restarts_;
  // The room and the battle stay as they are until the scene goes (this frame's end); nothing
  // more is delivered meanwhile.
  leaveRequested_ = false;
  LoadSceneForRoom(recording_->room.sceneName);
}

void ReplayClient::OnSceneLoaded(engine::Engine& engine, engine::Scene& scene) {
  if (restarting_) {
    // The old battle's objects went with its scene: the room starts again from its first
    // message, at the new scene's first frame.
    restarting_ = false;
    // The first record is the JoinedRoom, so the client must be out of the old room before it is
    // delivered again.
    ForgetRoomLocally();
    ReadFromStart();
    leaveRequests_ = 0;
    // Sets the position back to 0. As started_ stays true, playback goes on without another
    // SpectateRoom.
    startTime_ = engine.time().time;
  }
  Client::OnSceneLoaded(engine, scene);
}

// Runs whole engine frames until the restart is done and the target reached, and returns how many
// it ran.
int ReplayClient::CatchUp(float step, const std::function<void(float)>& beforeFrame) {
  int frames = 0;
  step = std::clamp(step, 0.001f, 1.0f / 3.0f);  // a frame the engine runs whole
  while (restarting_ || SeekPending()) {
    // A restart is carried out at the end of a frame (the scene load), before the clock runs.
    float dt = 0;
    const uint32_t before = PositionMs();
    if (!restarting_) {
      if (before >= *seekTarget_) break;
      // The last step is cut to fit: at 9950 of 10000 ms, a step of 0.1 s becomes 0.05 s.
      dt = std::min(step, static_cast<float>(*seekTarget_ - before) / 1000.0f);
    }
    // Remembered because the scene load inside RunFrame clears the flag.
    const bool wasRestarting = restarting_;
    if (beforeFrame) beforeFrame(dt);
    engine().RunFrame(dt);
    ++frames;
    // A frame that moved nothing on (the scene the room asked for cannot be loaded): give up.
    if (!wasRestarting && PositionMs() == before) break;
    if (wasRestarting && restarting_) break;
  }
  // Cleared after giving up as well, so an unreachable target is not tried again.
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
  skippedObjects_ = 0;
  ReadFromStart();
  SetState(ClientState::Connecting);
  Inbound welcome;
  // The recording begins with its room, so the Welcome is made here, carrying the service clock
  // the battle started with.
  welcome.message = protocol::Welcome{REPLAY_ACTOR, recording_->header.serviceClockAtStart};
  notices_.push_back(std::move(welcome));
  return true;
}

// Nothing leaves the process: SpectateRoom starts playback, LeaveRoom stops it, and other messages
// are reported as sent and dropped.
bool ReplayClient::Transmit(const protocol::Message& message, bool) {
  if (!connected_) return false;
  if (std::holds_alternative<protocol::SpectateRoom>(message) && !started_) {
    started_ = true;
    // Counted from here, not from connecting, so time spent before watching skips no records.
    startTime_ = engine().time().time;
    engine::Log::Info("playing the battle of room \"" + recording_->header.roomName + "\" back (" +
                      std::to_string(recording_->messages) + " messages, " +
                      std::to_string(LengthMs() / 1000) + " s)");
  } else if (std::holds_alternative<protocol::LeaveRoom>(message)) {
    // Holds back further records until a restart or a new connection clears it.
    leaveRequested_ = true;
    ++leaveRequests_;
  }
  return true;
}

void ReplayClient::ReceiveInto(std::deque<Inbound>& queue) {
  // Handed over before the test of connected_, because CloseTransport clears that flag and then
  // queues its disconnect here.
  while (!notices_.empty()) {
    queue.push_back(std::move(notices_.front()));
    notices_.pop_front();
  }
  if (!connected_ || !started_ || leaveRequested_ || restarting_) return;
  const uint32_t position = PositionMs();
  // Records beyond the bound are not lost; they stay unread until the next frame.
  for (size_t handed = 0; handed < MAX_MESSAGES_PER_FRAME; ++handed) {
    if (!pending_ && !exhausted_) {
      protocol::RecordedMessage next;
      if (reader_ && reader_->Next(next)) {
        pending_ = std::move(next);
      } else {
        exhausted_ = true;
        // Sound when it was opened: the file changed since.
        if (reader_ && reader_->Error() != protocol::RecordingError::None)
          engine::Log::Warning("the recording ends early: " + std::string(protocol::RecordingErrorName(reader_->Error())) +
                               " at byte " + std::to_string(reader_->ErrorOffset()));
      }
    }
    // A record read ahead of its time waits in pending_: one at 1200 ms stays there at position
    // 1000 and goes out in the first frame at 1200 or later.
    if (!pending_ || pending_->timeMs > position) break;
    // Counts records that Admit leaves out as well.
    ++delivered_;
    if (Admit(pending_->message)) {
      Inbound in;
      in.message = std::move(pending_->message);
      queue.push_back(std::move(in));
    }
    pending_.reset();
  }
  // The recorded service clock, at the recording's pace.
  const uint32_t clock = static_cast<uint32_t>(recording_->header.serviceClockAtStart) + position;
  // With a start clock of 5000, position 1200 and LocalMillis at 90000, the offset is 6200 - 90000
  // = -83800.
  SetClockOffset(static_cast<int64_t>(clock) - LocalMillis());
}

void ReplayClient::CloseTransport(DisconnectCause cause) {
  if (!connected_) return;
  connected_ = false;
  // An undelivered Welcome is dropped, leaving the disconnect as the only notice.
  notices_.clear();
  Inbound in;
  in.kind = Inbound::Kind::Disconnected;
  in.cause = cause;
  notices_.push_back(std::move(in));
}

}  // namespace mp

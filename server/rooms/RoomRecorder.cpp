/*
 * Turns relayed messages into a recording file, paying the folder's budget before each write. Open
 * does everything that can fail without a file first, then creates it, registers the recorder with
 * the folder and writes the header. After that Record appends until a limit or an error calls
 * Stop. A null file_ marks the stopped state, in which Record, Flush and the destructor do nothing
 * more.
 */
#include "server/rooms/RoomRecorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace rooms {

// The time is UTC. For 0 ms, counter 1 and random 255 the name is
// battle-19700101-000000-1-000000ff.tanksreplay. RecordingFolder::IsRecordingName must accept
// whatever is made here, or the folder would neither count nor remove the finished file.
std::string RoomRecorder::NewFileName(int64_t unixMs, uint64_t counter, uint32_t random) {
  const std::time_t seconds = static_cast<std::time_t>(unixMs / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  char tail[16];
  std::snprintf(tail, sizeof tail, "%08x", random);
  return std::string("battle-") + stamp + "-" + std::to_string(counter) + "-" + tail + FILE_SUFFIX;
}

std::unique_ptr<RoomRecorder> RoomRecorder::Open(RecordingFolder& folder, const protocol::RecordingHeader& header,
                                                 size_t maxBytes, uint64_t nowMs, LogFn log, std::string* error) {
  static std::atomic<uint64_t> counter{0};
  std::vector<uint8_t> head;
  if (!protocol::WriteRecordingHeader(header, head)) {
    if (error) *error = "the room's names do not fit a recording";
    return nullptr;
  }
  if (head.size() > maxBytes) {
    if (error) *error = "the recording cap is smaller than a recording's header";
    return nullptr;
  }
  std::string full;
  if (!folder.HasRoom(&full)) {
    if (error) *error = full;
    return nullptr;
  }
  uint32_t random = 0;
  if (int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC); fd >= 0) {
    // A failed or short read gives zero digits instead of an error; the counter still tells apart
    // the names made by this process.
    if (::read(fd, &random, sizeof random) != sizeof random) random = 0;
    ::close(fd);
  }
  const std::string name = NewFileName(header.startedAtUnixMs, counter.fetch_add(1) + 1, random);
  const std::string path = (std::filesystem::path(folder.Path()) / name).string();
  // Created here and now, never over an existing file or through a link.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
  if (fd < 0) {
    if (error) *error = "cannot create " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    ::close(fd);
    if (error) *error = "cannot open " + path;
    return nullptr;
  }
  std::unique_ptr<RoomRecorder> recorder(new RoomRecorder());
  recorder->file_ = file;
  recorder->path_ = path;
  recorder->maxBytes_ = maxBytes;
  recorder->startMs_ = nowMs;
  recorder->log_ = std::move(log);
  recorder->folder_ = &folder;
  // Registered before the first Spend, whose check may delete finished recordings: the new file
  // already has a matching name and must count as being written. From here on, failures go through
  // Stop, which closes the file and takes the recorder off the folder's list.
  folder.Add(recorder.get());
  if (!folder.Spend(head.size(), &full)) {
    recorder->Stop(full);
    if (error) *error = full;
    return nullptr;
  }
  if (std::fwrite(head.data(), 1, head.size(), file) != head.size()) {
    recorder->Stop("the header could not be written");
    if (error) *error = "cannot write " + path;
    return nullptr;
  }
  recorder->bytes_ = head.size();
  return recorder;
}

// The normal end of a recording. One that was stopped has already been closed, removed from the
// folder and logged.
RoomRecorder::~RoomRecorder() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  if (folder_) folder_->Remove(this);
  if (log_) log_("recording " + path_ + " finished: " + std::to_string(records_) + " messages, " +
                 std::to_string(bytes_) + " bytes");
}

void RoomRecorder::Stop(const std::string& why) {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  if (folder_) folder_->Remove(this);
  if (log_) log_("recording " + path_ + " stopped (" + why + ") after " + std::to_string(records_) + " messages, " +
                 std::to_string(bytes_) + " bytes");
}

void RoomRecorder::Flush() {
  // fwrite may only have filled the stdio buffer, so a full disk can first show up here.
  if (file_ && std::fflush(file_) != 0) Stop("a write failed");
}

void RoomRecorder::Record(uint64_t nowMs, std::span<const uint8_t> message, bool reliable) {
  if (!file_) return;
  // Checked before the budget is touched, so a record over the cap costs the folder nothing. A
  // record that lands exactly on the cap is still written.
  if (bytes_ + protocol::RECORD_HEADER_BYTES + message.size() > maxBytes_)
    return Stop("its cap of " + std::to_string(maxBytes_) + " bytes is reached");
  // Records carry milliseconds since the start in 32 bits: a time before the start becomes 0, and
  // one past the range stays at the maximum instead of wrapping.
  const uint64_t elapsed = nowMs >= startMs_ ? nowMs - startMs_ : 0;
  buffer_.clear();
  protocol::WriteRecord(static_cast<uint32_t>(std::min<uint64_t>(elapsed, UINT32_MAX)), reliable, message, buffer_);
  if (std::string full; folder_ && !folder_->Spend(buffer_.size(), &full)) return Stop(full);
  if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) return Stop("a write failed");
  // Counted only after the whole record was accepted, so the totals in the closing log line leave
  // out a record that failed.
  bytes_ += buffer_.size();
  ++records_;
}

}  // namespace rooms

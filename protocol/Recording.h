#pragma once
// The file of a recorded battle: what the room service relayed to a room, message by message,
// exactly as a spectator of the room receives it, with the time each one went out. The room
// service writes it (rooms::RoomRecorder); `tanks --replay` reads it back (mp::ReplayClient).
//
// Layout (little-endian):
//   magic          8 bytes   "TNKREPLY"
//   format         u16       RECORDING_FORMAT_VERSION; any other is refused
//   gameVersion    u8 n, n bytes   the room's game version (what its players sent in Hello)
//   roomName       u8 n, n bytes
//   startedAtUnix  i64       Unix milliseconds of the first record (for people, not replay)
//   serviceClock   i32       the service clock (ms) at the first record
//   records, until the end of the file:
//     time         u32       ms since the first record, never decreasing
//     flags        u8        bit 0: sent reliably; no other bit is set
//     size         u16       1..MAX_MESSAGE_BYTES
//     message      size bytes, one encoded server-to-client message (MessageCodec)
//
// The reader is total: any byte string gives a recording or a reason, never a crash; it takes
// at most MAX_RECORDING_BYTES, and each message it keeps is within the codec's bounds. It reads
// as a stream (RecordingReader): one record at a time through a buffer of a fixed size, so a
// file of millions of tiny messages takes no more memory to read than one of a few.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "protocol/Limits.h"
#include "protocol/Messages.h"

namespace protocol {

inline constexpr char RECORDING_MAGIC[8] = {'T', 'N', 'K', 'R', 'E', 'P', 'L', 'Y'};
inline constexpr uint16_t RECORDING_FORMAT_VERSION = 1;
// The largest recording a reader takes in, and so the largest cap a service may set: one
// of this size holds hours of a full room and takes some 0.5 GB to play back.
inline constexpr size_t MAX_RECORDING_BYTES = 64u * 1024 * 1024;
inline constexpr size_t RECORD_HEADER_BYTES = 4 + 1 + 2;

struct RecordingHeader {
  uint16_t format = RECORDING_FORMAT_VERSION;
  std::string gameVersion;
  std::string roomName;
  int64_t startedAtUnixMs = 0;
  int32_t serviceClockAtStart = 0;
};

struct RecordedMessage {
  uint32_t timeMs = 0;
  bool reliable = true;
  Message message;
};

enum class RecordingError : uint8_t {
  None = 0,
  NotARecording,  // no magic: some other file
  OtherFormat,    // a format version this program does not read
  TooLarge,       // beyond MAX_RECORDING_BYTES
  Truncated,      // the file ends inside the header or a record
  Corrupt,        // a record that cannot be: bad flags, size, time or message
};
const char* RecordingErrorName(RecordingError error);

struct RecordingReadResult {
  RecordingHeader header;
  std::vector<RecordedMessage> messages;
  RecordingError error = RecordingError::None;
  size_t errorOffset = 0;  // where in the file the problem is
  std::string detail;      // what exactly, for the log
  bool Ok() const { return error == RecordingError::None; }
};

// Appends the file header to out. False when a name is too long for it.
bool WriteRecordingHeader(const RecordingHeader& header, std::vector<uint8_t>& out);
// Appends one record of an already encoded message.
void WriteRecord(uint32_t timeMs, bool reliable, std::span<const uint8_t> message, std::vector<uint8_t>& out);

// Where a reader takes a recording's bytes from (a file, bytes in memory).
class RecordingSource {
 public:
  virtual ~RecordingSource() = default;
  // Up to `most` bytes into `into`; 0 at the end (or when reading fails: Failed()).
  virtual size_t Read(uint8_t* into, size_t most) = 0;
  // Goes back to `offset` bytes from the start; false when it cannot.
  virtual bool SeekTo(size_t offset) = 0;
  virtual bool Failed() const { return false; }
};

// Bytes the caller keeps alive for as long as the source is read.
std::unique_ptr<RecordingSource> MemoryRecordingSource(std::span<const uint8_t> bytes);

// Reads a recording record by record. Only server-to-client messages are accepted. What it
// holds is its buffer (BUFFER_BYTES, a record of the largest message fits) and the record
// it hands out, whatever the file's length.
class RecordingReader {
 public:
  explicit RecordingReader(RecordingSource& source);
  // Reads the file's header; false with the problem (Error()).
  bool ReadHeader();
  const RecordingHeader& Header() const { return header_; }
  // The next record: false at the end of the file (Error() None) or at a problem.
  bool Next(RecordedMessage& out);
  // Back to the first record (after ReadHeader).
  bool Rewind();

  RecordingError Error() const { return error_; }
  size_t ErrorOffset() const { return errorOffset_; }
  const std::string& Detail() const { return detail_; }
  // Records read since the header (or the last rewind).
  size_t RecordsRead() const { return records_; }
  // What the reader holds of the file: its buffer's size, never more.
  size_t BufferedBytes() const { return buffer_.size(); }
  static constexpr size_t BUFFER_BYTES = 64 * 1024;
  static_assert(BUFFER_BYTES >= RECORD_HEADER_BYTES + MAX_MESSAGE_BYTES);

 private:
  // At least `count` bytes buffered from `begin_`, unless the file ends first.
  size_t Fill(size_t count);
  bool Fail(RecordingError error, size_t offset, std::string detail);

  RecordingSource& source_;
  RecordingHeader header_;
  std::vector<uint8_t> buffer_;
  size_t begin_ = 0, end_ = 0;  // the buffered bytes not yet taken
  size_t offset_ = 0;           // the file offset of buffer_[begin_]
  size_t headerEnd_ = 0;        // the first record's offset
  uint32_t lastTime_ = 0;
  size_t records_ = 0;
  bool headerRead_ = false;
  RecordingError error_ = RecordingError::None;
  size_t errorOffset_ = 0;
  std::string detail_;
};

// Reads a whole recording into memory (its every message kept: for small files, tests and
// tools; a player's replay reads it as a stream).
RecordingReadResult ReadRecording(std::span<const uint8_t> bytes);

}  // namespace protocol

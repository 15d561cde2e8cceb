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
// at most MAX_RECORDING_BYTES, and each message it keeps is within the codec's bounds.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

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

// Reads a whole recording. Only server-to-client messages are accepted.
RecordingReadResult ReadRecording(std::span<const uint8_t> bytes);

}  // namespace protocol

/*
 * Writes and reads a recording: one header, then records that each hold a time, a flags byte, a
 * length and an encoded message. The writers append to a byte vector. Reading pulls bytes from a
 * source through one sliding buffer, where `ReadHeader` must succeed before `Next` yields records
 * or `Rewind` returns to the first of them. The first failure is kept with its offset and stops
 * `Next` until a rewind or a new header read clears it. `ReadRecording` runs that same reader over
 * bytes already in memory and gives back either every message or none.
 */
#include "protocol/Recording.h"

#include <algorithm>
#include <cstring>

#include "protocol/ByteReader.h"
#include "protocol/ByteWriter.h"
#include "protocol/Limits.h"
#include "protocol/MessageCodec.h"

namespace protocol {

const char* RecordingErrorName(RecordingError error) {
  switch (error) {
    case RecordingError::None: return "none";
    case RecordingError::NotARecording: return "not a battle recording";
    case RecordingError::OtherFormat: return "a recording format this program does not read";
    case RecordingError::TooLarge: return "too large";
    case RecordingError::Truncated: return "truncated";
    case RecordingError::Corrupt: return "corrupt";
  }
  // Reached only by a value that has no case above.
  return "unknown";
}

namespace {
// The length goes into one byte, so the caller must have checked the size first, as
// `WriteRecordingHeader` does.
void Name(ByteWriter& w, const std::string& s) {
  w.U8(static_cast<uint8_t>(s.size()));
  w.Chars(s);
}
}  // namespace

// Both names are checked before anything is appended, so a false return leaves `out` as it was.
// The format is written as given, but `ReadHeader` accepts only `RECORDING_FORMAT_VERSION`.
bool WriteRecordingHeader(const RecordingHeader& header, std::vector<uint8_t>& out) {
  if (header.gameVersion.size() > MAX_NAME_BYTES || header.roomName.size() > MAX_NAME_BYTES) return false;
  ByteWriter w(out);
  w.Bytes(reinterpret_cast<const uint8_t*>(RECORDING_MAGIC), sizeof RECORDING_MAGIC);
  w.U16(header.format);
  Name(w, header.gameVersion);
  Name(w, header.roomName);
  w.I64(header.startedAtUnixMs);
  w.I32(header.serviceClockAtStart);
  return true;
}

// Checks nothing itself. For `Next` to accept the record, the time must not be below the one
// before it, and the message must be 1 to `MAX_MESSAGE_BYTES` long, decodable and directed to the
// client.
void WriteRecord(uint32_t timeMs, bool reliable, std::span<const uint8_t> message, std::vector<uint8_t>& out) {
  ByteWriter w(out);
  w.U32(timeMs);
  w.U8(reliable ? 1 : 0);
  w.U16(static_cast<uint16_t>(message.size()));
  w.Bytes(message.data(), message.size());
}

namespace {

class MemorySource : public RecordingSource {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  size_t Read(uint8_t* into, size_t most) override {
    // `at_` never passes the size, so this subtraction cannot wrap. At the end it gives 0, which
    // `Fill` takes as no more bytes.
    const size_t n = std::min(most, bytes_.size() - at_);
    if (n > 0) std::memcpy(into, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }
  bool SeekTo(size_t offset) override {
    // An offset equal to the size is allowed; the next read then returns 0.
    if (offset > bytes_.size()) return false;
    at_ = offset;
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
};

// The longest header: the magic, the format, two names of the longest, the two clocks.
constexpr size_t MAX_HEADER_BYTES = sizeof RECORDING_MAGIC + 2 + 2 * (1 + MAX_NAME_BYTES) + 8 + 4;

}  // namespace

// The source only views the bytes, so they must outlive it.
std::unique_ptr<RecordingSource> MemoryRecordingSource(std::span<const uint8_t> bytes) {
  return std::make_unique<MemorySource>(bytes);
}

// The buffer must hold the largest amount ever asked of `Fill`: the longest header, or a record
// header plus the longest message.
RecordingReader::RecordingReader(RecordingSource& source) : source_(source), buffer_(BUFFER_BYTES) {}

// Returns false so that a caller can record the error and leave in one statement.
bool RecordingReader::Fail(RecordingError error, size_t offset, std::string detail) {
  error_ = error;
  errorOffset_ = offset;
  detail_ = std::move(detail);
  return false;
}

// Returns how many unread bytes are buffered, which may be more than `count`; fewer means the
// source gave out. Unread bytes may move to the front, so pointers into the buffer taken earlier
// must not be used afterwards.
size_t RecordingReader::Fill(size_t count) {
  if (end_ - begin_ >= count) return end_ - begin_;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  // A source may return less than asked, so reading goes on until there is enough or a read gives
  // 0.
  while (end_ < count) {
    const size_t n = source_.Read(buffer_.data() + end_, buffer_.size() - end_);
    if (n == 0) break;
    end_ += n;
  }
  return end_;
}

bool RecordingReader::ReadHeader() {
  // Cleared first, so that after a failed header read both `Next` and `Rewind` refuse.
  headerRead_ = false;
  records_ = 0;
  lastTime_ = 0;
  begin_ = end_ = offset_ = 0;
  error_ = RecordingError::None;
  if (!source_.SeekTo(0)) return Fail(RecordingError::NotARecording, 0, "cannot be read");
  const size_t have = Fill(MAX_HEADER_BYTES);
  const std::span<const uint8_t> bytes(buffer_.data(), have);
  // A short input that matches the start of the magic is a cut-off recording; an empty or
  // differing one is no recording at all.
  if (have < sizeof RECORDING_MAGIC)
    return Fail(have == 0 || std::memcmp(bytes.data(), RECORDING_MAGIC, have) != 0 ? RecordingError::NotARecording
                                                                                   : RecordingError::Truncated,
                0, "shorter than the magic");
  if (std::memcmp(bytes.data(), RECORDING_MAGIC, sizeof RECORDING_MAGIC) != 0)
    return Fail(RecordingError::NotARecording, 0, "no magic");

  ByteReader r(bytes.subspan(sizeof RECORDING_MAGIC));
  header_ = RecordingHeader{};
  header_.format = r.U16();
  if (!r.Ok()) return Fail(RecordingError::Truncated, sizeof RECORDING_MAGIC, "inside the format version");
  // Checked before the remaining fields, whose layout is only known for this format.
  if (header_.format != RECORDING_FORMAT_VERSION)
    return Fail(RecordingError::OtherFormat, sizeof RECORDING_MAGIC,
                "format " + std::to_string(header_.format) + ", this program reads " +
                    std::to_string(RECORDING_FORMAT_VERSION));
  auto name = [&](std::string& out) {
    const uint8_t n = r.U8();
    if (n > MAX_NAME_BYTES) r.Fail(DecodeError::TooLong);
    r.Chars(n, out);
  };
  name(header_.gameVersion);
  name(header_.roomName);
  header_.startedAtUnixMs = r.I64();
  header_.serviceClockAtStart = r.I32();
  // The reader began after the magic, so its position needs the magic's size added to become an
  // offset in the source.
  headerEnd_ = sizeof RECORDING_MAGIC + r.Position();
  if (!r.Ok())
    return Fail(r.Error() == DecodeError::TooLong ? RecordingError::Corrupt : RecordingError::Truncated, headerEnd_,
                "inside the header");
  // `Fill` usually read past the header; those bytes stay buffered as the start of the first
  // record.
  begin_ = offset_ = headerEnd_;
  headerRead_ = true;
  return true;
}

bool RecordingReader::Rewind() {
  if (!headerRead_) return false;
  if (!source_.SeekTo(headerEnd_)) return Fail(RecordingError::Truncated, headerEnd_, "cannot be read again");
  // The buffered bytes belong to the old position, so they are dropped after the seek.
  begin_ = end_ = 0;
  offset_ = headerEnd_;
  records_ = 0;
  lastTime_ = 0;
  error_ = RecordingError::None;
  return true;
}

bool RecordingReader::Next(RecordedMessage& out) {
  if (!headerRead_ || error_ != RecordingError::None) return false;
  const size_t at = offset_;
  const size_t have = Fill(RECORD_HEADER_BYTES);
  if (have == 0) {
    // A read of 0 bytes can also mean a failed source, which must not pass for a clean end.
    if (source_.Failed()) return Fail(RecordingError::Truncated, at, "the file cannot be read on");
    return false;  // the end, between two records
  }
  // Counts only the bytes really there: with 3 bytes left that end exactly at the limit, this
  // passes and the record is reported as truncated instead.
  if (at + std::min(have, RECORD_HEADER_BYTES) > MAX_RECORDING_BYTES)
    return Fail(RecordingError::TooLarge, at, "past " + std::to_string(MAX_RECORDING_BYTES) + " bytes");
  if (have < RECORD_HEADER_BYTES) return Fail(RecordingError::Truncated, at, "inside a record's header");
  ByteReader head(std::span<const uint8_t>(buffer_.data() + begin_, RECORD_HEADER_BYTES));
  const uint32_t time = head.U32();
  const uint8_t flags = head.U8();
  const uint16_t size = head.U16();
  // Equal times are fine; several messages may share one.
  if (time < lastTime_) return Fail(RecordingError::Corrupt, at, "time goes back");
  // Only bit 0 is defined: flags of 3 leave 2 after the mask and are refused.
  if ((flags & ~1u) != 0) return Fail(RecordingError::Corrupt, at, "unknown flags");
  if (size == 0 || size > MAX_MESSAGE_BYTES) return Fail(RecordingError::Corrupt, at, "message size " + std::to_string(size));
  if (at + RECORD_HEADER_BYTES + size > MAX_RECORDING_BYTES)
    return Fail(RecordingError::TooLarge, at, "past " + std::to_string(MAX_RECORDING_BYTES) + " bytes");
  if (Fill(RECORD_HEADER_BYTES + size) < RECORD_HEADER_BYTES + size)
    return Fail(RecordingError::Truncated, at, "inside a message");
  // `begin_` is read again here because the `Fill` above may have moved the record to the front of
  // the buffer.
  DecodeResult decoded = Decode(std::span<const uint8_t>(buffer_.data() + begin_ + RECORD_HEADER_BYTES, size));
  if (!decoded.Ok()) return Fail(RecordingError::Corrupt, at, std::string("message: ") + DecodeErrorName(decoded.error));
  const auto code = static_cast<MessageCode>(CodeOf(decoded.message));
  if (DirectionOf(code) != Direction::ToClient)
    return Fail(RecordingError::Corrupt, at, std::string("a client's message: ") + MessageName(code));
  // The position moves only once every check has passed, so a failed record leaves `offset_` at
  // its start and `out` untouched.
  begin_ += RECORD_HEADER_BYTES + size;
  offset_ += RECORD_HEADER_BYTES + size;
  lastTime_ = time;
  ++records_;
  out.timeMs = time;
  out.reliable = (flags & 1u) != 0;
  out.message = std::move(decoded.message);
  return true;
}

RecordingReadResult ReadRecording(std::span<const uint8_t> bytes) {
  RecordingReadResult result;
  auto fail = [&](RecordingError error, size_t offset, std::string detail) {
    result.error = error;
    result.errorOffset = offset;
    result.detail = std::move(detail);
    // Messages read before the failure are dropped, while a header already read stays in the
    // result.
    result.messages.clear();
    return result;
  };
  if (bytes.size() > MAX_RECORDING_BYTES)
    return fail(RecordingError::TooLarge, 0, std::to_string(bytes.size()) + " bytes");
  MemorySource source(bytes);
  RecordingReader reader(source);
  if (!reader.ReadHeader()) return fail(reader.Error(), reader.ErrorOffset(), reader.Detail());
  result.header = reader.Header();
  RecordedMessage message;
  while (reader.Next(message)) result.messages.push_back(std::move(message));
  // `Next` returns false both at the end and on failure; only the error tells them apart.
  if (reader.Error() != RecordingError::None) return fail(reader.Error(), reader.ErrorOffset(), reader.Detail());
  return result;
}

}  // namespace protocol

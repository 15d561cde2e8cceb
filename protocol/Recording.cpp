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
  return "unknown";
}

namespace {
void Name(ByteWriter& w, const std::string& s) {
  w.U8(static_cast<uint8_t>(s.size()));
  w.Chars(s);
}
}  // namespace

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

void WriteRecord(uint32_t timeMs, bool reliable, std::span<const uint8_t> message, std::vector<uint8_t>& out) {
  ByteWriter w(out);
  w.U32(timeMs);
  w.U8(reliable ? 1 : 0);
  w.U16(static_cast<uint16_t>(message.size()));
  w.Bytes(message.data(), message.size());
}

RecordingReadResult ReadRecording(std::span<const uint8_t> bytes) {
  RecordingReadResult result;
  auto fail = [&](RecordingError error, size_t offset, std::string detail) {
    result.error = error;
    result.errorOffset = offset;
    result.detail = std::move(detail);
    result.messages.clear();
    return result;
  };
  if (bytes.size() > MAX_RECORDING_BYTES)
    return fail(RecordingError::TooLarge, 0, std::to_string(bytes.size()) + " bytes");
  if (bytes.size() < sizeof RECORDING_MAGIC)
    return fail(bytes.empty() || std::memcmp(bytes.data(), RECORDING_MAGIC, bytes.size()) != 0
                    ? RecordingError::NotARecording
                    : RecordingError::Truncated,
                0, "shorter than the magic");
  if (std::memcmp(bytes.data(), RECORDING_MAGIC, sizeof RECORDING_MAGIC) != 0)
    return fail(RecordingError::NotARecording, 0, "no magic");

  ByteReader r(bytes.subspan(sizeof RECORDING_MAGIC));
  result.header.format = r.U16();
  if (!r.Ok()) return fail(RecordingError::Truncated, sizeof RECORDING_MAGIC, "inside the format version");
  if (result.header.format != RECORDING_FORMAT_VERSION)
    return fail(RecordingError::OtherFormat, sizeof RECORDING_MAGIC,
                "format " + std::to_string(result.header.format) + ", this program reads " +
                    std::to_string(RECORDING_FORMAT_VERSION));
  auto name = [&](std::string& out) {
    const uint8_t n = r.U8();
    if (n > MAX_NAME_BYTES) r.Fail(DecodeError::TooLong);
    r.Chars(n, out);
  };
  name(result.header.gameVersion);
  name(result.header.roomName);
  result.header.startedAtUnixMs = r.I64();
  result.header.serviceClockAtStart = r.I32();
  const size_t headerEnd = sizeof RECORDING_MAGIC + r.Position();
  if (!r.Ok())
    return fail(r.Error() == DecodeError::TooLong ? RecordingError::Corrupt : RecordingError::Truncated, headerEnd,
                "inside the header");

  uint32_t lastTime = 0;
  std::vector<uint8_t> body;
  while (r.Ok() && r.Remaining() > 0) {
    const size_t at = sizeof RECORDING_MAGIC + r.Position();
    if (r.Remaining() < RECORD_HEADER_BYTES) return fail(RecordingError::Truncated, at, "inside a record's header");
    const uint32_t time = r.U32();
    const uint8_t flags = r.U8();
    const uint16_t size = r.U16();
    if (time < lastTime) return fail(RecordingError::Corrupt, at, "time goes back");
    if ((flags & ~1u) != 0) return fail(RecordingError::Corrupt, at, "unknown flags");
    if (size == 0 || size > MAX_MESSAGE_BYTES) return fail(RecordingError::Corrupt, at, "message size " + std::to_string(size));
    if (r.Remaining() < size) return fail(RecordingError::Truncated, at, "inside a message");
    body.clear();
    r.Bytes(size, body);
    DecodeResult decoded = Decode(body);
    if (!decoded.Ok()) return fail(RecordingError::Corrupt, at, std::string("message: ") + DecodeErrorName(decoded.error));
    const auto code = static_cast<MessageCode>(CodeOf(decoded.message));
    if (DirectionOf(code) != Direction::ToClient)
      return fail(RecordingError::Corrupt, at, std::string("a client's message: ") + MessageName(code));
    lastTime = time;
    result.messages.push_back(RecordedMessage{time, (flags & 1u) != 0, std::move(decoded.message)});
  }
  return result;
}

}  // namespace protocol

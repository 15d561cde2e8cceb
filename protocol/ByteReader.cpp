/*
 * Reads little-endian numbers, varints and raw runs from a byte span. Each read passes through
 * Take, which moves the position or fails; after a failure, later reads give zero or append
 * nothing, so a caller can read several fields and check Ok() once.
 */
#include "protocol/ByteReader.h"

#include <bit>
#include <cstring>

namespace protocol {

const uint8_t* ByteReader::Take(size_t count) {
  if (!Ok()) return nullptr;
  // Compared by subtraction because position + count could wrap for a huge count.
  if (count > data.size() - position) {
    Fail(DecodeError::Truncated);
    return nullptr;
  }
  const uint8_t* p = data.data() + position;
  position += count;
  return p;
}

uint8_t ByteReader::U8() {
  const uint8_t* p = Take(1);
  return p ? p[0] : 0;
}

uint16_t ByteReader::U16() {
  const uint8_t* p = Take(2);
  return p ? static_cast<uint16_t>(p[0] | (p[1] << 8)) : 0;
}

uint32_t ByteReader::U32() {
  const uint8_t* p = Take(4);
  if (!p) return 0;
  // Widened before shifting: a top byte of 0x80 or more shifted by 24 would overflow a signed int.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t ByteReader::U64() {
  // Separate statements fix the order, low half first.
  uint64_t low = U32();
  uint64_t high = U32();
  return Ok() ? (low | (high << 32)) : 0;
}

uint32_t ByteReader::Varint() {
  uint32_t value = 0;
  // Seven bits a byte, lowest first: AC 02 gives 0x2C + (2 << 7) = 300. An accepted fifth byte has
  // no continuation bit, so the loop returns or breaks.
  for (int i = 0; i < 5; ++i) {
    const uint8_t* p = Take(1);
    if (!p) return 0;
    const uint32_t low = p[0] & 0x7Fu;
    // The fifth byte holds the top 4 bits only; a last byte of 0 after the first is a
    // longer form of a shorter number. Either way the bytes would not re-encode alike.
    if ((i == 4 && p[0] > 0x0F) || (i > 0 && p[0] == 0)) break;
    value |= low << (7 * i);
    if ((p[0] & 0x80) == 0) return value;
  }
  Fail(DecodeError::BadVarint);
  return 0;
}

float ByteReader::F32() { return std::bit_cast<float>(U32()); }
double ByteReader::F64() { return std::bit_cast<double>(U64()); }

void ByteReader::Bytes(size_t count, std::vector<uint8_t>& out) {
  // Appends to what out already holds; a short input adds nothing, not a partial run.
  if (const uint8_t* p = Take(count)) out.insert(out.end(), p, p + count);
}

void ByteReader::Chars(size_t count, std::string& out) {
  if (const uint8_t* p = Take(count)) out.append(reinterpret_cast<const char*>(p), count);
}

const char* DecodeErrorName(DecodeError error) {
  switch (error) {
    case DecodeError::None: return "none";
    case DecodeError::Empty: return "empty";
    case DecodeError::TooLarge: return "too large";
    case DecodeError::UnknownCode: return "unknown code";
    case DecodeError::Truncated: return "truncated";
    case DecodeError::TrailingBytes: return "trailing bytes";
    case DecodeError::BadValueType: return "bad value type";
    case DecodeError::TooLong: return "too long";
    case DecodeError::TooDeep: return "too deep";
    case DecodeError::TooManyValues: return "too many values";
    case DecodeError::DuplicateKey: return "duplicate key";
    case DecodeError::BadBool: return "bad bool";
    case DecodeError::OutOfRange: return "out of range";
    case DecodeError::BadVarint: return "bad varint";
  }
  // Reached only by a value outside the listed cases.
  return "unknown";
}

}  // namespace protocol

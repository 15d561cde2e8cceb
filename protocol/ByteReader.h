#pragma once
// Bounds-checked little-endian reader. The first failure sets an error that sticks: every
// later read returns zero / empty and leaves the error as it was, so a decoder can read a
// whole record and test Ok() once at the end without ever touching memory past the input.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "protocol/DecodeError.h"

namespace protocol {

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> input) : data(input) {}

  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  uint64_t U64();
  int16_t I16() { return static_cast<int16_t>(U16()); }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  int64_t I64() { return static_cast<int64_t>(U64()); }
  // An unsigned LEB128 varint of at most 32 bits in its shortest form (BadVarint else).
  uint32_t Varint();
  float F32();
  double F64();
  // Everything left, appended to out.
  void Rest(std::vector<uint8_t>& out) { Bytes(Remaining(), out); }
  // count raw bytes appended to out; fails (Truncated) when fewer remain.
  void Bytes(size_t count, std::vector<uint8_t>& out);
  void Chars(size_t count, std::string& out);

  // Records a failure (only the first one is kept).
  void Fail(DecodeError why) {
    if (error == DecodeError::None) error = why;
  }
  bool Ok() const { return error == DecodeError::None; }
  DecodeError Error() const { return error; }
  size_t Remaining() const { return Ok() ? data.size() - position : 0; }
  size_t Position() const { return position; }

 private:
  // Pointer to count readable bytes and advances, or nullptr after failing.
  const uint8_t* Take(size_t count);

  std::span<const uint8_t> data;
  size_t position = 0;
  DecodeError error = DecodeError::None;
};

}  // namespace protocol

#pragma once
// Little-endian writer appending to a caller-owned buffer (reused across messages on hot
// paths, so relaying a state does not allocate).

#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

namespace protocol {

class ByteWriter {
 public:
  explicit ByteWriter(std::vector<uint8_t>& target) : out(target) {}

  void U8(uint8_t v) { out.push_back(v); }
  void U16(uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
  }
  // Unsigned LEB128: seven bits a byte, low first, the high bit set on all but the last.
  void Varint(uint32_t v) {
    while (v >= 0x80) {
      out.push_back(static_cast<uint8_t>(v | 0x80));
      v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
  }
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void I64(int64_t v) { U64(static_cast<uint64_t>(v)); }
  void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
  void F64(double v) { U64(std::bit_cast<uint64_t>(v)); }
  void Bytes(const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); }
  void Chars(std::string_view s) { out.insert(out.end(), s.begin(), s.end()); }

  size_t Size() const { return out.size(); }

 private:
  std::vector<uint8_t>& out;
};

}  // namespace protocol

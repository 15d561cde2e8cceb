#pragma once
// Big-endian writers for hand-made ENet datagrams (ENet's protocol headers are big-endian).

#include <cstdint>
#include <vector>

namespace rooms_test {

inline void Be16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}
inline void Be32(std::vector<uint8_t>& out, uint32_t v) {
  Be16(out, v >> 16);
  Be16(out, v & 0xFFFF);
}

}  // namespace rooms_test

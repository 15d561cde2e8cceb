#include "server/rooms/DatagramFilter.h"

#include <gtest/gtest.h>

#include <vector>

using rooms::CheckDatagram;

namespace {

void Be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// One datagram holding one SEND_FRAGMENT command carrying `carried` bytes.
std::vector<uint8_t> Fragment(uint32_t count, uint32_t number, uint32_t total, uint32_t offset, uint16_t length,
                              size_t carried) {
  std::vector<uint8_t> d = {0x00, 0x00, 0x88, 0x01, 0x00, 0x01, 0x00, 0x01};
  d.push_back(static_cast<uint8_t>(length >> 8));
  d.push_back(static_cast<uint8_t>(length));
  Be32(d, count);
  Be32(d, number);
  Be32(d, total);
  Be32(d, offset);
  d.resize(d.size() + carried, 0xAA);
  return d;
}

}  // namespace

TEST(DatagramFilter, FragmentsMustAgreeWithThemselvesAndTheSizeBound) {
  struct Case {
    const char* what;
    std::vector<uint8_t> datagram;
    bool pass;
  };
  const size_t max = 8192;
  std::vector<Case> cases = {
      {"first of two", Fragment(2, 0, 2000, 0, 1000, 1000), true},
      {"last of two", Fragment(2, 1, 2000, 1000, 1000, 1000), true},
      {"number beyond count", Fragment(2, 2, 2000, 0, 1000, 1000), false},
      {"zero count", Fragment(0, 0, 2000, 0, 1000, 1000), false},
      {"total beyond the bound", Fragment(40, 0, 20000, 0, 1000, 1000), false},
      {"offset beyond total", Fragment(2, 1, 2000, 2000, 1000, 1000), false},
      {"length past total", Fragment(2, 1, 2000, 1500, 1000, 1000), false},
      {"count far above what total needs", Fragment(1000, 0, 2000, 0, 2, 2), false},
      {"zero length", Fragment(2, 0, 2000, 0, 0, 0), false},
      {"data cut short", Fragment(2, 0, 2000, 0, 1000, 999), false},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckDatagram(c.datagram, max).pass, c.pass) << c.what;
}

TEST(DatagramFilter, CountsConnectRequestsAndRefusesTruncatedCommands) {
  std::vector<uint8_t> connect = {0x8F, 0xFF, 0x12, 0x34, 0x82, 0xFF, 0x00, 0x01};
  connect.resize(4 + 48, 0);
  auto verdict = CheckDatagram(connect, 8192);
  EXPECT_TRUE(verdict.pass);
  EXPECT_EQ(verdict.connectRequests, 1);
  connect.pop_back();
  EXPECT_FALSE(CheckDatagram(connect, 8192).pass);

  std::vector<uint8_t> ping = {0x00, 0x01, 0x05, 0x00, 0x00, 0x01};  // no sent time, one ping
  EXPECT_TRUE(CheckDatagram(ping, 8192).pass);
  std::vector<uint8_t> reliable = {0x00, 0x01, 0x06, 0x00, 0x00, 0x01, 0x00, 0x03, 1, 2};
  EXPECT_FALSE(CheckDatagram(reliable, 8192).pass);  // announces 3 bytes, carries 2
  reliable.push_back(3);
  EXPECT_TRUE(CheckDatagram(reliable, 8192).pass);
}

/*
 * These tests feed hand-built ENet datagrams and fragment headers to the rooms filter code without
 * opening a socket. `CheckDatagram` judges one datagram by itself, while `FragmentTracker`
 * remembers, per peer slot and connection, which byte ranges earlier fragments claimed.
 * `StubOversizedFragments` rewrites a datagram in place before the check, and its result must
 * still pass that check. Helpers build the bytes or headers with one field wrong at a time, so a
 * failure points at one rule.
 */
#include "server/rooms/DatagramFilter.h"
#include "server/rooms/FragmentTracker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using rooms::CheckDatagram;

namespace {

void Be32(std::vector<uint8_t>& out, uint32_t v) {
  // The shift must be signed, or `shift >= 0` would hold forever. 2000 (0x7D0) comes out as 00 00
  // 07 D0.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// One datagram holding one SEND_FRAGMENT command carrying `carried` bytes.
std::vector<uint8_t> Fragment(uint32_t count, uint32_t number, uint32_t total, uint32_t offset, uint16_t length,
                              size_t carried) {
  // A two-byte header without the sent-time flag, then SEND_FRAGMENT with the acknowledge flag
  // (0x88), channel 1, sequence 1 and start sequence 1. With the fields appended below, the
  // command takes 24 bytes before its data.
  std::vector<uint8_t> d = {0x00, 0x00, 0x88, 0x01, 0x00, 0x01, 0x00, 0x01};
  d.push_back(static_cast<uint8_t>(length >> 8));
  d.push_back(static_cast<uint8_t>(length));
  Be32(d, count);
  Be32(d, number);
  Be32(d, total);
  Be32(d, offset);
  // `carried` is separate from `length` so that a case can announce more bytes than it holds, such
  // as 1000 announced and 999 present.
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
  // Each refused case breaks a different rule. "length past total" ends at 1500 + 1000 = 2500 of
  // 2000, and "count far above what total needs" is refused although 1000 pieces of 2 bytes would
  // add up to 2000.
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
  // The header is 4 bytes here because its top bit announces a sent time; an ENet connect command
  // is 48 bytes.
  connect.resize(4 + 48, 0);
  auto verdict = CheckDatagram(connect, 8192);
  EXPECT_TRUE(verdict.pass);
  EXPECT_EQ(verdict.connectRequests, 1);
  uint32_t id = 0x12345678;
  std::memcpy(connect.data() + 4 + 40, &id, 4);  // ENet's connection id, in its host order
  EXPECT_EQ(CheckDatagram(connect, 8192).connectId, id);
  std::vector<uint8_t> twice = connect;
  // Skips the first 4 bytes so that only the command is repeated, not the datagram header.
  twice.insert(twice.end(), connect.begin() + 4, connect.end());
  EXPECT_FALSE(CheckDatagram(twice, 8192).pass);  // ENet never asks twice in one datagram
  // `twice` already holds its own copy, so this leaves a single connect command one byte short.
  connect.pop_back();
  EXPECT_FALSE(CheckDatagram(connect, 8192).pass);

  std::vector<uint8_t> ping = {0x00, 0x01, 0x05, 0x00, 0x00, 0x01};  // no sent time, one ping
  EXPECT_TRUE(CheckDatagram(ping, 8192).pass);
  std::vector<uint8_t> reliable = {0x00, 0x01, 0x06, 0x00, 0x00, 0x01, 0x00, 0x03, 1, 2};
  EXPECT_FALSE(CheckDatagram(reliable, 8192).pass);  // announces 3 bytes, carries 2
  reliable.push_back(3);
  EXPECT_TRUE(CheckDatagram(reliable, 8192).pass);
}

namespace {

using rooms::FragmentHeader;
using rooms::FragmentTracker;

// Fragment `number` of a 2000-byte packet in `count` pieces starting at sequence 10.
FragmentHeader Piece(uint32_t number, uint32_t offset, uint32_t length, uint32_t count = 2, uint32_t total = 2000,
                     uint16_t start = 10) {
  FragmentHeader f;
  f.channel = 0;
  f.startSequence = start;
  f.count = count;
  f.number = number;
  f.totalLength = total;
  f.offset = offset;
  f.length = length;
  return f;
}

}  // namespace

TEST(FragmentTracker, FragmentsOfAPacketMustCoverDisjointRangesThatAddUpToItsLength) {
  struct Step {
    FragmentHeader fragment;
    bool admitted;
    // Steps belong to connection 1 unless they say otherwise; only the case about a reused slot
    // sets 2.
    uint32_t connection = 1;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  // Steps run in order against one tracker, so each verdict depends on those before it. A gap
  // shows only once the last piece arrives: 0-600 and 1400-2000 are admitted, then 600-1300 would
  // leave 100 bytes unwritten and is refused. After a refusal even a fitting range is turned down.
  const std::vector<Case> cases = {
      {"in order", {{Piece(0, 0, 1000), true}, {Piece(1, 1000, 1000), true}}},
      {"last first", {{Piece(1, 1000, 1000), true}, {Piece(0, 0, 1000), true}}},
      {"a retransmission repeats its range", {{Piece(0, 0, 1000), true}, {Piece(0, 0, 1000), true}, {Piece(1, 1000, 1000), true}}},
      {"a fragment number claiming another range", {{Piece(0, 0, 1000), true}, {Piece(0, 0, 900), false}}},
      {"both at offset 0", {{Piece(0, 0, 1000), true}, {Piece(1, 0, 1000), false}}},
      {"overlapping the middle", {{Piece(0, 0, 1200), true}, {Piece(1, 1000, 1000), false}}},
      {"a gap before the end", {{Piece(0, 0, 1000), true}, {Piece(1, 1000, 992), false}}},
      {"a gap in the middle", {{Piece(0, 0, 600, 3), true}, {Piece(2, 1400, 600, 3), true}, {Piece(1, 600, 700, 3), false}}},
      {"another total length", {{Piece(0, 0, 1000), true}, {Piece(1, 1000, 2000, 2, 3000), false}}},
      {"another fragment count", {{Piece(0, 0, 1000), true}, {Piece(1, 1000, 500, 3), false}}},
      {"a refused packet stays refused", {{Piece(0, 0, 1000), true}, {Piece(1, 0, 1000), false}, {Piece(1, 1000, 1000), false}}},
      {"a new connection in the slot starts afresh", {{Piece(0, 0, 1000), true}, {Piece(1, 0, 1000), true, 2}}},
      // ENet may have refused a fragment of it (its waiting-data bound) and take it again.
      {"a complete packet keeps its ranges", {{Piece(0, 0, 1000), true}, {Piece(1, 1000, 1000), true},
                                              {Piece(0, 0, 1000), true}, {Piece(0, 1000, 1000), false}}},
  };
  for (const Case& c : cases) {
    // A new tracker for each case, since all of them reuse slot 2 and mostly the same start
    // sequence.
    FragmentTracker tracker(4);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      EXPECT_EQ(tracker.Admit(2, s.connection, std::span(&s.fragment, 1)), s.admitted) << c.what << ", step " << i;
    }
  }
}

TEST(FragmentTracker, APeerHoldsABoundedNumberOfUnfinishedPacketsUntilENetIsPastThem) {
  FragmentTracker tracker(1);
  for (uint16_t n = 0; n < FragmentTracker::MAX_PACKETS_PER_PEER; ++n) {
    // Start sequences go up by 2 because a packet of two fragments takes two reliable sequence
    // numbers. Sending only fragment 0 keeps each packet unfinished.
    FragmentHeader f = Piece(0, 0, 1000, 2, 2000, static_cast<uint16_t>(100 + 2 * n));
    ASSERT_TRUE(tracker.Admit(0, 1, std::span(&f, 1)));
  }
  EXPECT_EQ(tracker.PacketsInReassembly(), FragmentTracker::MAX_PACKETS_PER_PEER);
  FragmentHeader more = Piece(0, 0, 1000, 2, 2000, 1000);
  EXPECT_FALSE(tracker.Admit(0, 1, std::span(&more, 1)));
  // Once ENet has dispatched those sequence numbers their records go, and there is room.
  // (the first half of them: sequence numbers 100, 102, ... below 100 + MAX_PACKETS_PER_PEER)
  auto dispatched = [](uint8_t, uint16_t sequence) { return sequence < 100 + FragmentTracker::MAX_PACKETS_PER_PEER; };
  FragmentHeader later = Piece(0, 0, 1000, 2, 2000, 1002);
  EXPECT_TRUE(tracker.Admit(0, 1, std::span(&later, 1), dispatched));
  // Record n starts at 100 + 2n, so the predicate releases those with 2n below the maximum, which
  // is half of them. The other half stays and `later` adds one.
  EXPECT_EQ(tracker.PacketsInReassembly(), FragmentTracker::MAX_PACKETS_PER_PEER / 2 + 1);
  tracker.Forget(0);
  EXPECT_EQ(tracker.PacketsInReassembly(), 0u);
}

TEST(DatagramFilter, AFragmentOfAPacketOverTheBoundBecomesAReliablePieceOfItsSequence) {
  const size_t max = 8192;
  // The first fragment of a 20,000-byte packet whose message code is 0x0C.
  std::vector<uint8_t> first = Fragment(40, 0, 20000, 0, 1000, 1000);
  // Index 26 is the first data byte, after the 2-byte header and the 24-byte fragment command.
  first[2 + 24] = 0x0C;
  // The function edits the buffer and returns the new length; without the resize the old tail
  // would remain and the comparison would fail.
  first.resize(rooms::StubOversizedFragments(first, max));
  // The stub is a SEND_RELIABLE command (0x86) that keeps channel 1 and sequence 1, with a length
  // of 2: the mark, then the original message code.
  const std::vector<uint8_t> firstPiece = {0x00, 0x00, 0x86, 0x01, 0x00, 0x01, 0x00, 0x02,
                                           rooms::OVERSIZED_MESSAGE_MARK, 0x0C};
  EXPECT_EQ(first, firstPiece);
  EXPECT_TRUE(CheckDatagram(first, max).pass);

  // A later fragment, with a reliable command behind it that moves up unchanged.
  std::vector<uint8_t> later = Fragment(40, 3, 20000, 3000, 1000, 1000);
  const std::vector<uint8_t> reliable = {0x86, 0x00, 0x00, 0x07, 0x00, 0x03, 'a', 'b', 'c'};
  later.insert(later.end(), reliable.begin(), reliable.end());
  later.resize(rooms::StubOversizedFragments(later, max));
  // Fragment 3 does not hold the start of the message, so its stub has length 0 and no mark or
  // code. It still occupies its sequence number.
  std::vector<uint8_t> laterPiece = {0x00, 0x00, 0x86, 0x01, 0x00, 0x01, 0x00, 0x00};
  laterPiece.insert(laterPiece.end(), reliable.begin(), reliable.end());
  EXPECT_EQ(later, laterPiece);
  EXPECT_TRUE(CheckDatagram(later, max).pass);

  // Fragments within the bound, or whose numbers disagree, are left for the check as they are.
  for (std::vector<uint8_t> kept : {Fragment(2, 0, 2000, 0, 1000, 1000), Fragment(40, 41, 20000, 0, 1000, 1000),
                                     Fragment(40, 0, 20000, 0, 1000, 999)}) {
    // `kept` is a copy for each pass, as the function takes a buffer it may modify. An unchanged
    // length means nothing was stubbed: the first is within 8192, the second is number 41 of 40,
    // and the third carries 999 of 1000 bytes.
    EXPECT_EQ(rooms::StubOversizedFragments(kept, max), kept.size());
  }
}

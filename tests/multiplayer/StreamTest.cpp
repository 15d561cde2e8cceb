// The wire form of a state update.

#include <gtest/gtest.h>

#include <random>

#include "platform/multiplayer/Stream.h"
#include "protocol/Limits.h"

namespace {

using protocol::Value;

TEST(Stream, ItemsRoundTripAndMalformedUpdatesAreRefused) {
  std::vector<Value> items{Value(protocol::ByteArray(14, 7)), Value(1.5f), Value(int32_t{-3}), Value(true),
                           Value(protocol::Vector4{1, 2, 3, 4}), Value("s"), Value(protocol::IntArray{5, 6}),
                           Value()};
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(mp::Stream::Encode(items, bytes));
  std::vector<Value> back;
  ASSERT_TRUE(mp::Stream::Decode(bytes, back));
  EXPECT_EQ(items, back);

  // Every truncation and one trailing byte fail.
  for (size_t n = 0; n < bytes.size(); ++n)
    EXPECT_FALSE(mp::Stream::Decode(std::span(bytes.data(), n), back)) << n;
  bytes.push_back(0);
  EXPECT_FALSE(mp::Stream::Decode(bytes, back));

  // Tables do not travel in states.
  EXPECT_FALSE(mp::Stream::Encode({Value(protocol::Table{})}, bytes));
  EXPECT_TRUE(bytes.empty());
}

// One byte array alone, what a tank streams, costs a single byte above its bytes.
TEST(Stream, ALoneByteArrayTakesOneByteMoreThanItself) {
  std::vector<uint8_t> bytes;
  for (size_t n : {size_t{0}, size_t{1}, size_t{10}, protocol::MAX_BYTE_ARRAY - 1}) {
    protocol::ByteArray lone(n, 0x5A);
    ASSERT_TRUE(mp::Stream::Encode({Value(lone)}, bytes)) << n;
    EXPECT_EQ(bytes.size(), n + 1) << n;
    std::vector<Value> back;
    ASSERT_TRUE(mp::Stream::Decode(bytes, back)) << n;
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0], Value(lone)) << n;
  }
  // The bytes are the rest of the update, so a cut or a longer one is another array; an
  // update beyond the bound is refused.
  ASSERT_TRUE(mp::Stream::Encode({Value(protocol::ByteArray{1, 2, 3})}, bytes));
  std::vector<Value> back;
  ASSERT_TRUE(mp::Stream::Decode(std::span(bytes.data(), 2), back));
  EXPECT_EQ(back, std::vector<Value>{Value(protocol::ByteArray{1})});
  std::vector<uint8_t> huge(protocol::MAX_BYTE_ARRAY + 1, 0);
  huge[0] = bytes[0];
  EXPECT_FALSE(mp::Stream::Decode(huge, back));
  // An update is at most the byte-array bound, its header byte included.
  EXPECT_FALSE(mp::Stream::Encode({Value(protocol::ByteArray(protocol::MAX_BYTE_ARRAY, 0))}, bytes));
  // Beside other items a byte array keeps its type and length.
  ASSERT_TRUE(mp::Stream::Encode({Value(protocol::ByteArray{1, 2}), Value(true)}, bytes));
  ASSERT_TRUE(mp::Stream::Decode(bytes, back));
  EXPECT_EQ(back, (std::vector<Value>{Value(protocol::ByteArray{1, 2}), Value(true)}));
}

TEST(Stream, RandomBytesNeverCrashTheDecoder) {
  std::mt19937 random(11);
  std::vector<Value> items;
  for (int i = 0; i < 2000; ++i) {
    std::vector<uint8_t> bytes(random() % 64);
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    if (!bytes.empty() && i % 2) bytes[0] = static_cast<uint8_t>(random() % 4);  // plausible counts
    mp::Stream::Decode(bytes, items);
  }
}

}  // namespace

// The wire form of a state update.

#include <gtest/gtest.h>

#include <random>

#include "platform/multiplayer/Stream.h"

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

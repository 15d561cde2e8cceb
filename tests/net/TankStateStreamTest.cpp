// The tank's 14-byte state and the smoothing of a remote copy.

#include <gtest/gtest.h>

#include "net/TankStateStream.h"

namespace {

TEST(TankStateStream, EncodesFourteenBytesLittleEndian) {
  protocol::ByteArray bytes;
  TankStateStream::Encode({12.5f, -3.25f}, 359.9f, -90.7f, -4.9f, bytes);
  EXPECT_EQ((protocol::ByteArray{0x00, 0x00, 0x48, 0x41, 0x00, 0x00, 0x50, 0xC0, 0x67, 0x01, 0xA6, 0xFF, 0xFC, 0xFF}),
            bytes);
  TankNetworkState s;
  ASSERT_TRUE(TankStateStream::Decode(bytes, s));
  EXPECT_EQ(engine::Vector2(12.5f, -3.25f), s.position);
  EXPECT_EQ(359, s.rotation);
  EXPECT_EQ(-90, s.turretTargetAngle);
  EXPECT_EQ(-4, s.currentSpeed);
}

TEST(TankStateStream, KeepsOnlyTheLow16BitsOfTruncatedValues) {
  struct Case {
    float in;
    int16_t out;
  };
  for (Case c : {Case{33000, -32536}, Case{-0.9f, 0}, Case{65536 + 7.5f, 7}, Case{-32769, 32767},
                 Case{std::nanf(""), 0}, Case{1e30f, 0}}) {
    EXPECT_EQ(c.out, TankStateStream::Truncate16(c.in)) << c.in;
  }
}

TEST(TankStateStream, ReadingRefusesAnythingButA14ByteArray) {
  TankStateStream stream;
  TankNetworkState s;
  EXPECT_FALSE(stream.Read(protocol::Value(int32_t{5}), {}, 0, 1000, 0, s));
  EXPECT_FALSE(stream.Read(protocol::Value(protocol::ByteArray(13)), {}, 0, 1000, 0, s));
  EXPECT_EQ(0, stream.lastUpdate);
}

TEST(TankStateStream, BothDirectionsStampTheStateWithHalfThePing) {
  TankStateStream owner, copy;
  const protocol::ByteArray& sent = owner.Write({1, 2}, 30, 40, 5, 10'000, 101);
  EXPECT_EQ(10'000 - 50, owner.lastUpdate);
  TankNetworkState s;
  ASSERT_TRUE(copy.Read(protocol::Value(sent), {4, 6}, 50, 20'000, 60, s));
  EXPECT_EQ(20'000 - 30, copy.lastUpdate);
  EXPECT_FLOAT_EQ(5, copy.m_Position);
  EXPECT_FLOAT_EQ(20, copy.m_Angle);
  EXPECT_EQ(40, s.turretTargetAngle);
  EXPECT_EQ(5, s.currentSpeed);
}

TEST(TankStateStream, ARemoteCopyApproachesAtAConstantSpeed) {
  TankStateStream stream;
  protocol::ByteArray bytes;
  TankStateStream::Encode({3, 0}, 0, 0, 0, bytes);
  TankNetworkState s;
  ASSERT_TRUE(stream.Read(protocol::Value(bytes), {0, 0}, 0, 0, 0, s));
  engine::Vector2 position{0, 0};
  float rotation = 0;
  for (int step = 1; step <= 5; ++step) {
    engine::Vector2 before = position;
    stream.SmoothRemote(position, rotation, 10);
    EXPECT_NEAR(0.15f, engine::Vector2::Distance(before, position), 1e-5f);
    EXPECT_NEAR(0.15f * step, position.x, 1e-4f);
  }
  for (int step = 0; step < 20; ++step) stream.SmoothRemote(position, rotation, 10);
  EXPECT_EQ(engine::Vector2(3, 0), position);  // arrives, never overshoots
}

TEST(TankStateStream, RotationMovesLinearlyNotTheShortWayRound) {
  TankStateStream stream;
  protocol::ByteArray bytes;
  TankStateStream::Encode({0, 0}, 10, 0, 0, bytes);
  TankNetworkState s;
  ASSERT_TRUE(stream.Read(protocol::Value(bytes), {0, 0}, 350, 0, 0, s));
  EXPECT_FLOAT_EQ(340, stream.m_Angle);
  engine::Vector2 position;
  float rotation = 350;
  stream.SmoothRemote(position, rotation, 10);
  EXPECT_FLOAT_EQ(350 - 17, rotation);  // backwards toward 10, 340 * 0.5 / 10 per step
  for (int i = 0; i < 30; ++i) stream.SmoothRemote(position, rotation, 10);
  EXPECT_FLOAT_EQ(10, rotation);
}

}  // namespace

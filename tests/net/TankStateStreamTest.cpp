// The tank's 14-byte state, its packed wire form and the smoothing of a remote copy.

#include <gtest/gtest.h>

#include <cmath>

#include "net/TankStateStream.h"

namespace {

// Follows a tank's state through its forms: the 14-byte record made by Encode, the 10-byte wire
// form made by Pack, and the decoded TankNetworkState. Read takes a received wire item, keeps the
// unpacked record and measures how far the remote copy is from it; SmoothRemote then covers that
// distance in equal steps, so it needs a successful Read first. Write is the owner's side, and its
// result goes straight into another stream's Read.
TEST(TankStateStream, EncodesFourteenBytesLittleEndian) {
  protocol::ByteArray bytes;
  TankStateStream::Encode({12.5f, -3.25f}, 359.9f, -90.7f, -4.9f, bytes);
  // Two 4-byte floats, then three 16-bit integers. Fractions are cut toward zero: 359.9 becomes
  // 359 (0x0167, stored 67 01) and -90.7 becomes -90 (A6 FF).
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
  // Beyond 16 bits the value wraps by 65536: 33000 - 65536 = -32536 and -32769 + 65536 = 32767.
  // NaN and 1e30 give 0; casting them directly to an integer would be undefined behaviour.
  for (Case c : {Case{33000, -32536}, Case{-0.9f, 0}, Case{65536 + 7.5f, 7}, Case{-32769, 32767},
                 Case{std::nanf(""), 0}, Case{1e30f, 0}}) {
    EXPECT_EQ(c.out, TankStateStream::Truncate16(c.in)) << c.in;
  }
}

// The wire form of a record (Pack), as a received item.
protocol::Value Wire(const protocol::ByteArray& record) {
  protocol::ByteArray wire;
  TankStateStream::Pack(record, wire);
  return protocol::Value(wire);
}

TEST(TankStateStream, ReadingRefusesAnythingButAPackedState) {
  TankStateStream stream;
  TankNetworkState s;
  protocol::ByteArray record;
  TankStateStream::Encode({1, 2}, 3, 4, 5, record);
  // Refused in turn: a value of another type, an array one byte short, and the 14-byte record that
  // was never packed.
  EXPECT_FALSE(stream.Read(protocol::Value(int32_t{5}), {}, 0, 1000, 0, s));
  EXPECT_FALSE(stream.Read(protocol::Value(protocol::ByteArray(TankStateStream::WIRE_SIZE - 1)), {}, 0, 1000, 0, s));
  EXPECT_FALSE(stream.Read(protocol::Value(record), {}, 0, 1000, 0, s));  // the record itself
  // A refused item leaves the stream's time stamp alone, although 1000 was passed in.
  EXPECT_EQ(0, stream.lastUpdate);
  EXPECT_TRUE(stream.Read(Wire(record), {}, 0, 1000, 0, s));
  // Equal byte for byte because 1 and 2 lie on the 1/256 grid and the speed 5 fits in a byte.
  EXPECT_EQ(record, stream.networkBufferBytes);
}

TEST(TankStateStream, PacksTheRecordIntoTenBytes) {
  protocol::ByteArray record, wire, back;
  TankStateStream::Encode({12.5f, -3.25f}, 359.9f, -90.7f, -4.9f, record);
  TankStateStream::Pack(record, wire);
  // x 3200 and y -832 steps of 1/256 in 20 bits each, then 359, -90, -4.
  EXPECT_EQ((protocol::ByteArray{0x80, 0x0C, 0x00, 0xCC, 0xFF, 0x67, 0x01, 0xA6, 0xFF, 0xFC}), wire);
  ASSERT_TRUE(TankStateStream::Unpack(wire, back));
  EXPECT_EQ(record, back);  // exact on the 1/256 grid, the integers as they were

  struct Case {
    const char* what;
    engine::Vector2 position;
    float speed;
    bool placed;              // a place Decode accepts after the round trip
    engine::Vector2 arrives;  // where, if so
    int16_t speedArrives;
  };
  const float nan = std::nanf(""), inf = INFINITY;
  // In steps of 1/256, 1/512 + 0.0001 is just over half a step and rounds up to one, while -1/1024
  // is a quarter step and rounds to 0. 2047.99 * 256 = 524285.44 becomes step 524285, which is
  // 2047.98828125. 2048 would need step 524288, one more than a signed 20-bit number holds.
  const Case cases[] = {
      {"rounded to the nearest step", {1.0f / 512 + 0.0001f, -1.0f / 1024}, 0, true, {1.0f / 256, 0}, 0},
      {"the edge of the range", {2047.99f, -2047.99f}, 0, true, {2047.98828125f, -2047.98828125f}, 0},
      {"just past the range", {2048, 0}, 0, false, {}, 0},
      {"far past every map", {1e30f, 1}, 0, false, {}, 0},
      {"not a number", {nan, 1}, 0, false, {}, 0},
      {"infinite", {0, -inf}, 0, false, {}, 0},
      {"a speed past a byte is clamped", {0, 0}, 300, true, {0, 0}, 127},
      {"and backwards too", {0, 0}, -300, true, {0, 0}, -128},
  };
  for (const Case& c : cases) {
    TankStateStream::Encode(c.position, 33000, -33000, c.speed, record);
    TankStateStream::Pack(record, wire);
    ASSERT_EQ(TankStateStream::WIRE_SIZE, wire.size()) << c.what;
    ASSERT_TRUE(TankStateStream::Unpack(wire, back)) << c.what;
    TankNetworkState s;
    // A position that cannot be placed still packs and unpacks at the usual size; it is Decode
    // that turns it down.
    ASSERT_EQ(c.placed, TankStateStream::Decode(back, s)) << c.what;
    if (!c.placed) continue;
    EXPECT_EQ(c.arrives, s.position) << c.what;
    EXPECT_EQ(-32536, s.rotation) << c.what;  // the low 16 bits travel as in the record
    // -33000 + 65536 = 32536.
    EXPECT_EQ(32536, s.turretTargetAngle) << c.what;
    EXPECT_EQ(c.speedArrives, s.currentSpeed) << c.what;
  }
  // Only a record packs, only a packed state unpacks.
  TankStateStream::Pack(protocol::ByteArray(13), wire);
  EXPECT_TRUE(wire.empty());
  EXPECT_FALSE(TankStateStream::Unpack(protocol::ByteArray(TankStateStream::WIRE_SIZE + 1), back));
  EXPECT_FALSE(TankStateStream::Unpack({}, back));
}

TEST(TankStateStream, BothDirectionsStampTheStateWithHalfThePing) {
  TankStateStream owner, copy;
  const protocol::ByteArray& sent = owner.Write({1, 2}, 30, 40, 5, 10'000, 101);
  // Half of 101 in whole milliseconds is 50.
  EXPECT_EQ(10'000 - 50, owner.lastUpdate);
  TankNetworkState s;
  ASSERT_TRUE(copy.Read(protocol::Value(sent), {4, 6}, 50, 20'000, 60, s));
  EXPECT_EQ(20'000 - 30, copy.lastUpdate);
  // The distance from the copy's {4, 6} to the sent {1, 2}: sides 3 and 4 give 5. The angle below
  // is 50 - 30 = 20.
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
  ASSERT_TRUE(stream.Read(Wire(bytes), {0, 0}, 0, 0, 0, s));
  engine::Vector2 position{0, 0};
  float rotation = 0;
  for (int step = 1; step <= 5; ++step) {
    engine::Vector2 before = position;
    stream.SmoothRemote(position, rotation, 10);
    // 3 * 0.5 / 10 = 0.15: the step comes from the distance measured by Read, not from what
    // remains, so it does not shrink on the way.
    EXPECT_NEAR(0.15f, engine::Vector2::Distance(before, position), 1e-5f);
    EXPECT_NEAR(0.15f * step, position.x, 1e-4f);
  }
  // Together 25 steps of 0.15 would reach 3.75, so ending exactly at 3 shows the movement stops at
  // the target.
  for (int step = 0; step < 20; ++step) stream.SmoothRemote(position, rotation, 10);
  EXPECT_EQ(engine::Vector2(3, 0), position);  // arrives, never overshoots
}

TEST(TankStateStream, RotationMovesLinearlyNotTheShortWayRound) {
  TankStateStream stream;
  protocol::ByteArray bytes;
  TankStateStream::Encode({0, 0}, 10, 0, 0, bytes);
  TankNetworkState s;
  ASSERT_TRUE(stream.Read(Wire(bytes), {0, 0}, 350, 0, 0, s));
  // The plain difference 350 - 10, not the 20 degrees across zero.
  EXPECT_FLOAT_EQ(340, stream.m_Angle);
  engine::Vector2 position;
  float rotation = 350;
  stream.SmoothRemote(position, rotation, 10);
  EXPECT_FLOAT_EQ(350 - 17, rotation);  // backwards toward 10, 340 * 0.5 / 10 per step
  for (int i = 0; i < 30; ++i) stream.SmoothRemote(position, rotation, 10);
  // 340 / 17 = 20 steps are enough; the other eleven leave the angle at its target.
  EXPECT_FLOAT_EQ(10, rotation);
}

}  // namespace

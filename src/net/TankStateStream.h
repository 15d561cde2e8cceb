#pragma once
// The tank's state stream: one 14-byte array per update, sent by the owner through the
// tank's network view, and the smoothing a remote copy applies every physics step.
//
//   offset size  encoding                 content
//   0      4     f32 little-endian        hull body position x
//   4      4     f32 little-endian        hull body position y
//   8      2     i16 little-endian        hull body rotation, degrees truncated toward zero,
//                                         low 16 bits kept (33000 arrives as -32536)
//   10     2     i16 little-endian        turretTargetAngle, the same way
//   12     2     i16 little-endian        currentSpeed (units per second), the same way
//
// On the wire the record travels packed into WIRE_SIZE bytes (every state of every tank
// goes to every other player twenty times a second, so each byte counts):
//
//   offset size  encoding                 content
//   0      5     two 20-bit signed fields  position x, then y, in 1/256 units (x in the low
//                 of one 40-bit LE number  bits); -2^19 is "no place" (not finite, or beyond
//                                          WIRE_RANGE), which Read refuses
//   5      2     i16 little-endian        rotation, as in the record
//   7      2     i16 little-endian        turretTargetAngle, as in the record
//   9      1     i8                       currentSpeed, clamped to -128..127 (no tank comes
//                                          near: top speeds are tens of units per second)
//
// A 1/256-unit step is an eighth of a pixel at the maps' 32 pixels a unit, finer than the
// whole degrees the rotation keeps; the largest map is under a hundred units across.
//
// TankController owns one TankStateStream: its stream handler calls Write on the owner and
// Read elsewhere, and its FixedUpdate calls SmoothRemote for a copy it does not own.

#include <array>
#include <cstdint>

#include "platform/engine/Math.h"
#include "protocol/Value.h"

struct TankNetworkState {
  engine::Vector2 position;
  int16_t rotation = 0;
  int16_t turretTargetAngle = 0;
  int16_t currentSpeed = 0;
};

class TankStateStream {
 public:
  static constexpr size_t SIZE = 14;
  static constexpr size_t WIRE_SIZE = 10;
  // Positions the wire form carries: |x|, |y| below this (world units).
  static constexpr float WIRE_RANGE = 2048.0f;
  // No map reaches this far from its centre (world units).
  static constexpr float MAX_COORDINATE = 100000.0f;

  // Degrees (or units per second) to the 16 bits the stream keeps: truncated toward zero,
  // then the low 16 bits. Not-a-number counts as 0.
  static int16_t Truncate16(float value);
  static void Encode(engine::Vector2 position, float rotation, float turretTargetAngle, float currentSpeed,
                     protocol::ByteArray& out);
  // False when bytes is not exactly SIZE long, or its position is not finite or is past any
  // map (MAX_COORDINATE).
  static bool Decode(const protocol::ByteArray& bytes, TankNetworkState& out);

  // The record (SIZE bytes) packed into its wire form, and back. Pack of anything but a
  // record gives an empty array; Unpack is false unless wire is WIRE_SIZE bytes long. A
  // position that is not finite or not within WIRE_RANGE unpacks as not-a-number, which
  // Decode refuses.
  static void Pack(const protocol::ByteArray& record, protocol::ByteArray& wire);
  static bool Unpack(const protocol::ByteArray& wire, protocol::ByteArray& record);

  // Sending side: fills networkBufferBytes (allocated once) and stamps lastUpdate; returns
  // the wire form to send (also allocated once).
  const protocol::ByteArray& Write(engine::Vector2 position, float rotation, float turretTargetAngle,
                                   float currentSpeed, int64_t nowMs, int64_t pingMs);
  // Receiving side: takes one received item; false (nothing changed) unless it is the wire
  // form of a record that decodes, which then replaces networkBufferBytes. Measures the gap to the local body for the smoothing.
  bool Read(const protocol::Value& item, engine::Vector2 localPosition, float localRotation, int64_t nowMs,
            int64_t pingMs, TankNetworkState& received);

  // One physics step of a remote copy: moves position and rotation toward the last received
  // pose by at most m_Position * 0.5 / rate and m_Angle * 0.5 / rate. The rotation moves
  // linearly, not by the shortest way round (350 toward 10 turns 340 degrees back).
  void SmoothRemote(engine::Vector2& position, float& rotation, int serializationRate) const;

  protocol::ByteArray networkBufferBytes = protocol::ByteArray(SIZE);
  protocol::ByteArray wireBytes = protocol::ByteArray(WIRE_SIZE);
  engine::Vector2 m_NetworkPosition;
  float m_NetworkRotation = 0;
  float m_Position = 0;
  float m_Angle = 0;
  int64_t lastUpdate = 0;
};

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

  // Sending side: fills networkBufferBytes (allocated once) and stamps lastUpdate.
  const protocol::ByteArray& Write(engine::Vector2 position, float rotation, float turretTargetAngle,
                                   float currentSpeed, int64_t nowMs, int64_t pingMs);
  // Receiving side: takes one received item; false (nothing changed) unless it is a byte
  // array that decodes. Measures the gap to the local body for the smoothing.
  bool Read(const protocol::Value& item, engine::Vector2 localPosition, float localRotation, int64_t nowMs,
            int64_t pingMs, TankNetworkState& received);

  // One physics step of a remote copy: moves position and rotation toward the last received
  // pose by at most m_Position * 0.5 / rate and m_Angle * 0.5 / rate. The rotation moves
  // linearly, not by the shortest way round (350 toward 10 turns 340 degrees back).
  void SmoothRemote(engine::Vector2& position, float& rotation, int serializationRate) const;

  protocol::ByteArray networkBufferBytes = protocol::ByteArray(SIZE);
  engine::Vector2 m_NetworkPosition;
  float m_NetworkRotation = 0;
  float m_Position = 0;
  float m_Angle = 0;
  int64_t lastUpdate = 0;
};

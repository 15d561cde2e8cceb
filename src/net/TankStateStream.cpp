#include "net/TankStateStream.h"

#include <bit>
#include <cmath>

namespace {

void PutF32(protocol::ByteArray& out, size_t at, float v) {
  uint32_t bits = std::bit_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(bits >> (8 * i));
}

void PutI16(protocol::ByteArray& out, size_t at, int16_t v) {
  auto bits = static_cast<uint16_t>(v);
  out[at] = static_cast<uint8_t>(bits);
  out[at + 1] = static_cast<uint8_t>(bits >> 8);
}

float GetF32(const protocol::ByteArray& in, size_t at) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(in[at + i]) << (8 * i);
  return std::bit_cast<float>(bits);
}

int16_t GetI16(const protocol::ByteArray& in, size_t at) {
  return static_cast<int16_t>(static_cast<uint16_t>(in[at] | (in[at + 1] << 8)));
}

float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

}  // namespace

int16_t TankStateStream::Truncate16(float value) {
  if (!std::isfinite(value)) return 0;
  // Through a 64-bit integer so huge values wrap instead of being undefined.
  double clamped = std::fmax(-9.0e18, std::fmin(9.0e18, static_cast<double>(value)));
  auto whole = static_cast<int64_t>(std::trunc(clamped));
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(whole) & 0xFFFF));
}

void TankStateStream::Encode(engine::Vector2 position, float rotation, float turretTargetAngle, float currentSpeed,
                             protocol::ByteArray& out) {
  out.resize(SIZE);
  PutF32(out, 0, position.x);
  PutF32(out, 4, position.y);
  PutI16(out, 8, Truncate16(rotation));
  PutI16(out, 10, Truncate16(turretTargetAngle));
  PutI16(out, 12, Truncate16(currentSpeed));
}

bool TankStateStream::Decode(const protocol::ByteArray& bytes, TankNetworkState& out) {
  if (bytes.size() != SIZE) return false;
  const engine::Vector2 position{GetF32(bytes, 0), GetF32(bytes, 4)};
  // A position must be a place on a map: NaN, infinity or a point far past any map would
  // poison the physics of the copy.
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || std::fabs(position.x) > MAX_COORDINATE ||
      std::fabs(position.y) > MAX_COORDINATE)
    return false;
  out.position = position;
  out.rotation = GetI16(bytes, 8);
  out.turretTargetAngle = GetI16(bytes, 10);
  out.currentSpeed = GetI16(bytes, 12);
  return true;
}

const protocol::ByteArray& TankStateStream::Write(engine::Vector2 position, float rotation, float turretTargetAngle,
                                                  float currentSpeed, int64_t nowMs, int64_t pingMs) {
  Encode(position, rotation, turretTargetAngle, currentSpeed, networkBufferBytes);
  lastUpdate = nowMs - pingMs / 2;
  return networkBufferBytes;
}

bool TankStateStream::Read(const protocol::Value& item, engine::Vector2 localPosition, float localRotation,
                           int64_t nowMs, int64_t pingMs, TankNetworkState& received) {
  const protocol::ByteArray* bytes = item.As<protocol::ByteArray>();
  if (!bytes || !Decode(*bytes, received)) return false;
  networkBufferBytes = *bytes;
  m_NetworkPosition = received.position;
  m_NetworkRotation = received.rotation;
  m_Position = engine::Vector2::Distance(localPosition, m_NetworkPosition);
  m_Angle = std::fabs(localRotation - m_NetworkRotation);
  lastUpdate = nowMs - pingMs / 2;
  return true;
}

void TankStateStream::SmoothRemote(engine::Vector2& position, float& rotation, int serializationRate) const {
  if (serializationRate <= 0) return;
  const float rate = static_cast<float>(serializationRate);
  const float maxMove = m_Position * 0.5f / rate;
  engine::Vector2 gap = m_NetworkPosition - position;
  float distance = gap.Length();
  position = distance <= maxMove || distance <= 0 ? m_NetworkPosition : position + gap * (maxMove / distance);
  rotation = MoveTowards(rotation, m_NetworkRotation, m_Angle * 0.5f / rate);
}

/*
 * Carries a tank's pose from its owner to the remote copies and smooths it there. Write encodes
 * the pose into the 14-byte record, packs that into the 10-byte wire form and returns it for
 * sending. Read goes the other way, unpacking and then decoding, and keeps the received pose
 * together with its distance from the local body. SmoothRemote uses those kept values on each
 * step, so its speed is set by the latest accepted Read.
 */
#include "net/TankStateStream.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Shifting the bits out byte by byte gives little-endian order on any host. The caller must have
// sized the array first; nothing here grows it.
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

// Position steps of the wire form: 1/256 unit in 20 signed bits, the lowest value "no place".
constexpr float WIRE_STEPS_PER_UNIT = 256.0f;
constexpr int32_t WIRE_NO_PLACE = -(1 << 19);

uint32_t PackCoordinate(float v) {
  int32_t q = WIRE_NO_PLACE;
  if (std::isfinite(v) && std::fabs(v) < TankStateStream::WIRE_RANGE) {
    q = static_cast<int32_t>(std::lround(v * WIRE_STEPS_PER_UNIT));
    // Rounding can reach the edge: 2047.999 becomes 524288, whose low 20 bits are the pattern of
    // WIRE_NO_PLACE. The clamp holds it at 524287, and the negative side at -524287, so a real
    // place is never read as none.
    q = std::clamp(q, WIRE_NO_PLACE + 1, (1 << 19) - 1);
  }
  // Masking keeps the two's complement form in 20 bits: -1.5 is -384 steps and goes out as
  // 0xFFE80.
  return static_cast<uint32_t>(q) & 0xFFFFFu;
}

// Reverses PackCoordinate: 0xFFE80 extends to -384 and gives -1.5. The marker becomes
// not-a-number, which is how a missing place gets through the record to Decode and is refused
// there.
float UnpackCoordinate(uint32_t bits) {
  // Sign-extend the 20 bits.
  const int32_t q = static_cast<int32_t>(bits << 12) >> 12;
  return q == WIRE_NO_PLACE ? std::nanf("") : static_cast<float>(q) / WIRE_STEPS_PER_UNIT;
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
  // The clamp above keeps the value inside the 64-bit range, so this cast is defined. Masking then
  // wraps: 70000 gives 4464, and -1.9 gives -1.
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
  // Written only after every check has passed, so a refused record leaves out as it was; Read
  // relies on this.
  out.position = position;
  out.rotation = GetI16(bytes, 8);
  out.turretTargetAngle = GetI16(bytes, 10);
  out.currentSpeed = GetI16(bytes, 12);
  return true;
}

void TankStateStream::Pack(const protocol::ByteArray& record, protocol::ByteArray& wire) {
  wire.clear();
  if (record.size() != SIZE) return;
  // x takes bits 0 to 19 and y bits 20 to 39, which fill the first five bytes exactly. Unpack must
  // split them the same way.
  const uint64_t place = uint64_t{PackCoordinate(GetF32(record, 0))} | uint64_t{PackCoordinate(GetF32(record, 4))} << 20;
  wire.resize(WIRE_SIZE);
  for (int i = 0; i < 5; ++i) wire[i] = static_cast<uint8_t>(place >> (8 * i));
  PutI16(wire, 5, GetI16(record, 8));
  PutI16(wire, 7, GetI16(record, 10));
  // Clamped, not cut to the low byte: a speed of 300 goes as 127, where cutting would give 44.
  wire[9] = static_cast<uint8_t>(static_cast<int8_t>(std::clamp<int>(GetI16(record, 12), -128, 127)));
}

bool TankStateStream::Unpack(const protocol::ByteArray& wire, protocol::ByteArray& record) {
  if (wire.size() != WIRE_SIZE) return false;
  uint64_t place = 0;
  for (int i = 0; i < 5; ++i) place |= uint64_t{wire[i]} << (8 * i);
  record.resize(SIZE);
  PutF32(record, 0, UnpackCoordinate(static_cast<uint32_t>(place & 0xFFFFF)));
  PutF32(record, 4, UnpackCoordinate(static_cast<uint32_t>(place >> 20)));
  PutI16(record, 8, GetI16(wire, 5));
  PutI16(record, 10, GetI16(wire, 7));
  PutI16(record, 12, static_cast<int8_t>(wire[9]));
  return true;
}

const protocol::ByteArray& TankStateStream::Write(engine::Vector2 position, float rotation, float turretTargetAngle,
                                                  float currentSpeed, int64_t nowMs, int64_t pingMs) {
  Encode(position, rotation, turretTargetAngle, currentSpeed, networkBufferBytes);
  Pack(networkBufferBytes, wireBytes);
  lastUpdate = nowMs - pingMs / 2;
  return wireBytes;
}

bool TankStateStream::Read(const protocol::Value& item, engine::Vector2 localPosition, float localRotation,
                           int64_t nowMs, int64_t pingMs, TankNetworkState& received) {
  const protocol::ByteArray* wire = item.As<protocol::ByteArray>();
  protocol::ByteArray record;
  // Unpacks into a local record, so a refused item leaves the buffer and the smoothing targets of
  // the last good one in place.
  if (!wire || !Unpack(*wire, record) || !Decode(record, received)) return false;
  networkBufferBytes = std::move(record);
  m_NetworkPosition = received.position;
  m_NetworkRotation = received.rotation;
  // The gaps are measured once per accepted item and not again while the copy moves, so the steps
  // of SmoothRemote stay even instead of shrinking on approach.
  m_Position = engine::Vector2::Distance(localPosition, m_NetworkPosition);
  m_Angle = std::fabs(localRotation - m_NetworkRotation);
  lastUpdate = nowMs - pingMs / 2;
  return true;
}

// A gap of 2 units at a rate of 20 gives steps of 2 * 0.5 / 20 = 0.05, so 20 calls cover half of
// it. The last step lands exactly on the target. Before the first Read both gaps are zero and the
// copy stays where it is.
void TankStateStream::SmoothRemote(engine::Vector2& position, float& rotation, int serializationRate) const {
  if (serializationRate <= 0) return;
  const float rate = static_cast<float>(serializationRate);
  const float maxMove = m_Position * 0.5f / rate;
  engine::Vector2 gap = m_NetworkPosition - position;
  float distance = gap.Length();
  position = distance <= maxMove || distance <= 0 ? m_NetworkPosition : position + gap * (maxMove / distance);
  rotation = MoveTowards(rotation, m_NetworkRotation, m_Angle * 0.5f / rate);
}

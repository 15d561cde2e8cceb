// Update layout: count:u8, then per item type:u8 body, with the value type codes of the
// protocol ('o' bool u8, 'b' byte u8, 'i' i32, 'l' i64, 'f' f32, 'F' f64, 'd' four f32,
// 's' / 'x' u16 length + bytes, 'n' u16 count + i32 each, '*' null), little-endian.
// An update of one byte array (what most objects stream, a tank's pose among them) is
// LONE_BYTES followed by the bytes: the update is the rest of its message, so the array
// needs neither a type nor a length.

#include "platform/multiplayer/Stream.h"

#include "protocol/ByteReader.h"
#include "protocol/ByteWriter.h"
#include "protocol/Limits.h"

namespace mp {
namespace {

constexpr size_t MAX_ITEMS = 64;
constexpr uint8_t LONE_BYTES = 0x80;  // above any count

}  // namespace

bool Stream::Encode(const std::vector<protocol::Value>& items, std::vector<uint8_t>& out) {
  using protocol::ValueType;
  out.clear();
  if (items.size() > MAX_ITEMS) return false;
  protocol::ByteWriter w(out);
  if (const protocol::ByteArray* lone = items.size() == 1 ? items[0].As<protocol::ByteArray>() : nullptr;
      lone && lone->size() < protocol::MAX_BYTE_ARRAY) {
    w.U8(LONE_BYTES);
    w.Bytes(lone->data(), lone->size());
    return true;
  }
  w.U8(static_cast<uint8_t>(items.size()));
  for (const protocol::Value& v : items) {
    w.U8(static_cast<uint8_t>(v.Type()));
    bool ok = std::visit(
        [&](const auto& x) -> bool {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, std::monostate>) {
            return true;
          } else if constexpr (std::is_same_v<T, bool>) {
            w.U8(x ? 1 : 0);
          } else if constexpr (std::is_same_v<T, uint8_t>) {
            w.U8(x);
          } else if constexpr (std::is_same_v<T, int32_t>) {
            w.I32(x);
          } else if constexpr (std::is_same_v<T, int64_t>) {
            w.I64(x);
          } else if constexpr (std::is_same_v<T, float>) {
            w.F32(x);
          } else if constexpr (std::is_same_v<T, double>) {
            w.F64(x);
          } else if constexpr (std::is_same_v<T, protocol::Vector4>) {
            w.F32(x.x), w.F32(x.y), w.F32(x.z), w.F32(x.w);
          } else if constexpr (std::is_same_v<T, std::string>) {
            if (x.size() > protocol::MAX_STRING_BYTES) return false;
            w.U16(static_cast<uint16_t>(x.size()));
            w.Chars(x);
          } else if constexpr (std::is_same_v<T, protocol::ByteArray>) {
            if (x.size() > protocol::MAX_BYTE_ARRAY) return false;
            w.U16(static_cast<uint16_t>(x.size()));
            w.Bytes(x.data(), x.size());
          } else if constexpr (std::is_same_v<T, protocol::IntArray>) {
            if (x.size() > protocol::MAX_INT_ARRAY) return false;
            w.U16(static_cast<uint16_t>(x.size()));
            for (int32_t i : x) w.I32(i);
          } else {
            return false;  // tables and arrays: not a state's business
          }
          return true;
        },
        v.Variant());
    if (!ok) {
      out.clear();
      return false;
    }
  }
  if (out.size() > protocol::MAX_BYTE_ARRAY) {
    out.clear();
    return false;
  }
  return true;
}

bool Stream::Decode(std::span<const uint8_t> bytes, std::vector<protocol::Value>& items) {
  using protocol::ValueType;
  items.clear();
  protocol::ByteReader r(bytes);
  size_t count = r.U8();
  if (r.Ok() && count == LONE_BYTES) {
    if (bytes.size() > protocol::MAX_BYTE_ARRAY) return false;
    protocol::ByteArray lone;
    r.Rest(lone);
    items.emplace_back(std::move(lone));
    return true;
  }
  if (!r.Ok() || count > MAX_ITEMS) return false;
  for (size_t i = 0; i < count && r.Ok(); ++i) {
    switch (static_cast<ValueType>(r.U8())) {
      case ValueType::Null: items.emplace_back(); break;
      case ValueType::Bool: {
        uint8_t b = r.U8();
        if (b > 1) return false;
        items.emplace_back(b == 1);
        break;
      }
      case ValueType::Byte: items.emplace_back(r.U8()); break;
      case ValueType::Int32: items.emplace_back(r.I32()); break;
      case ValueType::Int64: items.emplace_back(r.I64()); break;
      case ValueType::Float: items.emplace_back(r.F32()); break;
      case ValueType::Double: items.emplace_back(r.F64()); break;
      case ValueType::Vector4: {
        protocol::Vector4 v;
        v.x = r.F32(), v.y = r.F32(), v.z = r.F32(), v.w = r.F32();
        items.emplace_back(v);
        break;
      }
      case ValueType::String: {
        std::string s;
        r.Chars(r.U16(), s);
        items.emplace_back(std::move(s));
        break;
      }
      case ValueType::ByteArray: {
        protocol::ByteArray b;
        r.Bytes(r.U16(), b);
        items.emplace_back(std::move(b));
        break;
      }
      case ValueType::IntArray: {
        size_t n = r.U16();
        if (n > protocol::MAX_INT_ARRAY || n * 4 > r.Remaining()) return false;
        protocol::IntArray a(n);
        for (auto& x : a) x = r.I32();
        items.emplace_back(std::move(a));
        break;
      }
      default: return false;
    }
  }
  return r.Ok() && r.Remaining() == 0;
}

}  // namespace mp

// Wire layout of the room service (every integer little-endian, floats IEEE 754).
//
//   message      := code:u8 field*                  one message per ENet packet, no trailing
//                                                    bytes; at most MAX_CLIENT_MESSAGE_BYTES
//                                                    to the server, MAX_MESSAGE_BYTES to a client;
//                                                    Hello's code is the format's version
//                                                    (HELLO_CODES_RETIRED, Messages.h)
//   field types (in the order TANKS_MESSAGES lists them):
//     uint8_t    := u8
//     bool       := u8 (0 or 1, anything else is an error)
//     int32_t    := i32
//     ReturnCode := i16
//     Receivers  := u8 (0 others, 1 all, 2 master)
//     string     := length:u16 bytes[length]        (<= MAX_STRING_BYTES)
//     ByteArray  := length:u16 bytes[length]        (<= MAX_BYTE_ARRAY)
//     Vector4    := x:f32 y:f32 z:f32 w:f32         16 bytes
//     ActorField := varint                          (unsigned LEB128: 7 bits a byte, low
//                                                    first, high bit = more; shortest form,
//                                                    32 bits at most)
//     ViewIdField := varint n                       n = viewId - 1000 * (the ActorField before
//                                                    it in the message, or 0 without one);
//                                                    n > 0, so a player's own views take one
//                                                    byte up to 127 and two beyond
//     TailBytes  := bytes[rest of the message]      (<= MAX_BYTE_ARRAY; the last field only:
//                                                    ENet delivers each message whole and
//                                                    framed, so no length is written)
//     Value      := type:u8 body                    see below
//     ValueArray := count:u16 Value[count]          (<= MAX_ARRAY_ELEMENTS)
//     Table      := count:u16 (key:string Value)[count]  (<= MAX_TABLE_ENTRIES, keys unique,
//                                                    keys <= MAX_NAME_BYTES)
//     StringList := count:u16 string[count]         (<= MAX_LIST_ELEMENTS)
//     PlayerInfo := actor:i32 nickName:string properties:Table isBot:bool
//     PlayerList := count:u16 PlayerInfo[count]     (<= MAX_LIST_ELEMENTS)
//   Value bodies by type code:
//     '*' null: nothing          'o' bool: u8 0/1      'b' byte: u8
//     'i' int32: i32             'l' int64: i64        'f' float: f32     'F' double: f64
//     's' string                 'x' byte array        'n' int array: count:u16 i32[count]
//     'd' vector: x y z w, four f32 = 16 bytes (the game's custom vector type)
//     'h' table: as Table        'z' array: as ValueArray
//   Tables and arrays nest at most MAX_NESTING_DEPTH deep and a message holds at most
//   MAX_VALUES_PER_MESSAGE values, so a small message cannot expand into a large tree.

#include "protocol/MessageCodec.h"

#include <cmath>

#include "protocol/ByteReader.h"
#include "protocol/ByteWriter.h"
#include "protocol/Limits.h"

namespace protocol {
namespace {

// ---- range checks used by the message table (expressions over the field value v) ----
#define ANY true
#define POSITIVE ((v) > 0)
#define NON_NEGATIVE ((v) >= 0)
#define NAME ((v).size() <= MAX_NAME_BYTES)
#define NONEMPTY_NAME (!(v).empty() && (v).size() <= MAX_NAME_BYTES)
#define TICKET ((v).size() <= MAX_TICKET_BYTES)
#define NAMES (NamesFit(v))
#define FINITE (std::isfinite((v).x) && std::isfinite((v).y) && std::isfinite((v).z) && std::isfinite((v).w))

bool NamesFit(const StringList& names) {
  for (const std::string& n : names)
    if (n.empty() || n.size() > MAX_NAME_BYTES) return false;
  return true;
}

// ---- encoding ----

struct Encoder {
  ByteWriter w;
  bool ok = true;
  size_t values = 0;
  int64_t viewBase = 0;  // the views of the last ActorField written

  void Length(size_t n, size_t bound) {
    if (n > bound) ok = false;
    w.U16(static_cast<uint16_t>(n));
  }
};

void Put(Encoder& e, uint8_t v) { e.w.U8(v); }
void Put(Encoder& e, bool v) { e.w.U8(v ? 1 : 0); }
void Put(Encoder& e, int32_t v) { e.w.I32(v); }
void Put(Encoder& e, ReturnCode v) { e.w.I16(static_cast<int16_t>(v)); }
void Put(Encoder& e, Receivers v) {
  if (static_cast<uint8_t>(v) > static_cast<uint8_t>(Receivers::Master)) e.ok = false;
  e.w.U8(static_cast<uint8_t>(v));
}
void Put(Encoder& e, const std::string& v) {
  e.Length(v.size(), MAX_STRING_BYTES);
  e.w.Chars(v);
}
void Put(Encoder& e, const ByteArray& v) {
  e.Length(v.size(), MAX_BYTE_ARRAY);
  e.w.Bytes(v.data(), v.size());
}
void Put(Encoder& e, ActorField v) {
  if (v.value < 0) e.ok = false;
  e.w.Varint(static_cast<uint32_t>(v.value));
  e.viewBase = int64_t{v.value} * VIEWS_PER_ACTOR;
}
void Put(Encoder& e, ViewIdField v) {
  const int64_t n = int64_t{v.value} - e.viewBase;
  if (n <= 0) e.ok = false;  // not one of the actor's views: what the decoder refuses
  e.w.Varint(n > 0 ? static_cast<uint32_t>(n) : 0);
}
void Put(Encoder& e, const TailBytes& v) {
  if (v.size() > MAX_BYTE_ARRAY) e.ok = false;
  e.w.Bytes(v.data(), v.size());
}
void Put(Encoder& e, const Vector4& v) {
  e.w.F32(v.x);
  e.w.F32(v.y);
  e.w.F32(v.z);
  e.w.F32(v.w);
}
void PutValue(Encoder& e, const Value& v, size_t depth);
void PutArray(Encoder& e, const ValueArray& a, size_t depth) {
  e.Length(a.size(), MAX_ARRAY_ELEMENTS);
  for (const Value& v : a) PutValue(e, v, depth);
}
void PutTable(Encoder& e, const Table& t, size_t depth) {
  e.Length(t.Size(), MAX_TABLE_ENTRIES);
  for (const auto& [key, value] : t) {
    if (key.size() > MAX_NAME_BYTES) e.ok = false;
    Put(e, key);
    PutValue(e, value, depth);
  }
}
void Put(Encoder& e, const Value& v) { PutValue(e, v, 0); }
void Put(Encoder& e, const ValueArray& a) { PutArray(e, a, 1); }
void Put(Encoder& e, const Table& t) { PutTable(e, t, 1); }
void Put(Encoder& e, const StringList& list) {
  e.Length(list.size(), MAX_LIST_ELEMENTS);
  for (const std::string& s : list) Put(e, s);
}
void Put(Encoder& e, const PlayerInfo& p) {
  Put(e, p.actor);
  Put(e, p.nickName);
  Put(e, p.properties);
  Put(e, p.isBot);
}
void Put(Encoder& e, const PlayerList& list) {
  e.Length(list.size(), MAX_LIST_ELEMENTS);
  for (const PlayerInfo& p : list) Put(e, p);
}

void PutValue(Encoder& e, const Value& value, size_t depth) {
  if (++e.values > MAX_VALUES_PER_MESSAGE) e.ok = false;
  e.w.U8(static_cast<uint8_t>(value.Type()));
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
        } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, uint8_t> ||
                             std::is_same_v<T, int32_t> || std::is_same_v<T, std::string> ||
                             std::is_same_v<T, ByteArray> || std::is_same_v<T, Vector4>) {
          Put(e, v);
        } else if constexpr (std::is_same_v<T, int64_t>) {
          e.w.I64(v);
        } else if constexpr (std::is_same_v<T, float>) {
          e.w.F32(v);
        } else if constexpr (std::is_same_v<T, double>) {
          e.w.F64(v);
        } else if constexpr (std::is_same_v<T, IntArray>) {
          e.Length(v.size(), MAX_INT_ARRAY);
          for (int32_t i : v) e.w.I32(i);
        } else if constexpr (std::is_same_v<T, Table>) {
          if (depth + 1 > MAX_NESTING_DEPTH) e.ok = false;
          PutTable(e, v, depth + 1);
        } else if constexpr (std::is_same_v<T, ValueArray>) {
          if (depth + 1 > MAX_NESTING_DEPTH) e.ok = false;
          PutArray(e, v, depth + 1);
        }
      },
      value.Variant());
}

#define ENCODE_BEGIN(code, Name, dir) \
  void PutBody(Encoder& e, const Name& m) { (void)m; (void)e;
#define ENCODE_FIELD(Type, name, check) \
  {                                     \
    const auto& v = m.name;             \
    if (!(check)) e.ok = false;         \
    Put(e, v);                          \
  }
#define ENCODE_END(Name) }
TANKS_MESSAGES(ENCODE_BEGIN, ENCODE_FIELD, ENCODE_END)

// ---- decoding ----

struct Decoder {
  ByteReader& r;
  size_t values = 0;
  int64_t viewBase = 0;  // the views of the last ActorField read

  // A count or length, failed when above bound.
  size_t Length(size_t bound) {
    uint16_t n = r.U16();
    if (n > bound) r.Fail(DecodeError::TooLong);
    return r.Ok() ? n : 0;
  }
};

void Get(Decoder& d, uint8_t& v) { v = d.r.U8(); }
void Get(Decoder& d, bool& v) {
  uint8_t b = d.r.U8();
  if (b > 1) d.r.Fail(DecodeError::BadBool);
  v = b == 1;
}
void Get(Decoder& d, int32_t& v) { v = d.r.I32(); }
void Get(Decoder& d, ReturnCode& v) { v = static_cast<ReturnCode>(d.r.I16()); }
void Get(Decoder& d, Receivers& v) {
  uint8_t b = d.r.U8();
  if (b > static_cast<uint8_t>(Receivers::Master)) d.r.Fail(DecodeError::OutOfRange);
  v = static_cast<Receivers>(b);
}
void GetString(Decoder& d, std::string& v, size_t bound) {
  size_t n = d.Length(bound);
  d.r.Chars(n, v);
}
void Get(Decoder& d, std::string& v) { GetString(d, v, MAX_STRING_BYTES); }
void Get(Decoder& d, ByteArray& v) {
  size_t n = d.Length(MAX_BYTE_ARRAY);
  d.r.Bytes(n, v);
}
void Get(Decoder& d, ActorField& v) {
  const uint32_t actor = d.r.Varint();
  if (actor > INT32_MAX) d.r.Fail(DecodeError::OutOfRange);
  v.value = d.r.Ok() ? static_cast<int32_t>(actor) : 0;
  d.viewBase = int64_t{v.value} * VIEWS_PER_ACTOR;
}
void Get(Decoder& d, ViewIdField& v) {
  const int64_t viewId = d.viewBase + d.r.Varint();
  if (d.r.Ok() && (viewId <= d.viewBase || viewId > INT32_MAX)) d.r.Fail(DecodeError::OutOfRange);
  v.value = d.r.Ok() ? static_cast<int32_t>(viewId) : 0;
}
void Get(Decoder& d, TailBytes& v) {
  if (d.r.Remaining() > MAX_BYTE_ARRAY) d.r.Fail(DecodeError::TooLong);
  d.r.Rest(v);
}
void Get(Decoder& d, Vector4& v) {
  v.x = d.r.F32();
  v.y = d.r.F32();
  v.z = d.r.F32();
  v.w = d.r.F32();
}
void GetValue(Decoder& d, Value& out, size_t depth);
void GetArray(Decoder& d, ValueArray& out, size_t depth) {
  size_t n = d.Length(MAX_ARRAY_ELEMENTS);
  // Every value takes at least one byte, so a count beyond the bytes left is truncated;
  // checking first keeps a lying count from reserving memory.
  if (n > d.r.Remaining()) d.r.Fail(DecodeError::Truncated);
  if (!d.r.Ok()) return;
  out.resize(n);
  for (size_t i = 0; i < n && d.r.Ok(); ++i) GetValue(d, out[i], depth);
}
void GetTable(Decoder& d, Table& out, size_t depth) {
  size_t n = d.Length(MAX_TABLE_ENTRIES);
  for (size_t i = 0; i < n && d.r.Ok(); ++i) {
    std::string key;
    GetString(d, key, MAX_NAME_BYTES);
    Value value;
    GetValue(d, value, depth);
    if (!d.r.Ok()) return;
    if (out.Contains(key)) {
      d.r.Fail(DecodeError::DuplicateKey);
      return;
    }
    out.Set(std::move(key), std::move(value));
  }
}
void Get(Decoder& d, Value& v) { GetValue(d, v, 0); }
void Get(Decoder& d, ValueArray& a) { GetArray(d, a, 1); }
void Get(Decoder& d, Table& t) { GetTable(d, t, 1); }
void Get(Decoder& d, StringList& list) {
  size_t n = d.Length(MAX_LIST_ELEMENTS);
  for (size_t i = 0; i < n && d.r.Ok(); ++i) Get(d, list.emplace_back());
}
void Get(Decoder& d, PlayerInfo& p) {
  Get(d, p.actor);
  GetString(d, p.nickName, MAX_NAME_BYTES);
  Get(d, p.properties);
  Get(d, p.isBot);
  if (d.r.Ok() && p.actor <= 0) d.r.Fail(DecodeError::OutOfRange);
}
void Get(Decoder& d, PlayerList& list) {
  size_t n = d.Length(MAX_LIST_ELEMENTS);
  for (size_t i = 0; i < n && d.r.Ok(); ++i) Get(d, list.emplace_back());
}

void GetValue(Decoder& d, Value& out, size_t depth) {
  if (++d.values > MAX_VALUES_PER_MESSAGE) d.r.Fail(DecodeError::TooManyValues);
  auto type = static_cast<ValueType>(d.r.U8());
  if (!d.r.Ok()) return;
  switch (type) {
    case ValueType::Null: out = Value(); break;
    case ValueType::Bool: { bool b = false; Get(d, b); out = Value(b); break; }
    case ValueType::Byte: out = Value(d.r.U8()); break;
    case ValueType::Int32: out = Value(d.r.I32()); break;
    case ValueType::Int64: out = Value(d.r.I64()); break;
    case ValueType::Float: out = Value(d.r.F32()); break;
    case ValueType::Double: out = Value(d.r.F64()); break;
    case ValueType::String: { std::string s; Get(d, s); out = Value(std::move(s)); break; }
    case ValueType::ByteArray: { ByteArray b; Get(d, b); out = Value(std::move(b)); break; }
    case ValueType::IntArray: {
      size_t n = d.Length(MAX_INT_ARRAY);
      if (n * 4 > d.r.Remaining()) d.r.Fail(DecodeError::Truncated);
      IntArray a;
      if (d.r.Ok()) a.reserve(n);
      for (size_t i = 0; i < n && d.r.Ok(); ++i) a.push_back(d.r.I32());
      out = Value(std::move(a));
      break;
    }
    case ValueType::Vector4: { Vector4 v; Get(d, v); out = Value(v); break; }
    case ValueType::Table: {
      if (depth + 1 > MAX_NESTING_DEPTH) { d.r.Fail(DecodeError::TooDeep); return; }
      Table t;
      GetTable(d, t, depth + 1);
      out = Value(std::move(t));
      break;
    }
    case ValueType::Array: {
      if (depth + 1 > MAX_NESTING_DEPTH) { d.r.Fail(DecodeError::TooDeep); return; }
      ValueArray a;
      GetArray(d, a, depth + 1);
      out = Value(std::move(a));
      break;
    }
    default: d.r.Fail(DecodeError::BadValueType); break;
  }
}

#define DECODE_BEGIN(code, Name, dir) \
  void GetBody(Decoder& d, Name& m) { (void)m; (void)d;
#define DECODE_FIELD(Type, name, check)                                \
  {                                                                    \
    auto& v = m.name;                                                  \
    Get(d, v);                                                         \
    if (d.r.Ok() && !(check)) d.r.Fail(DecodeError::OutOfRange);       \
  }
#define DECODE_END(Name) }
TANKS_MESSAGES(DECODE_BEGIN, DECODE_FIELD, DECODE_END)

#define IGNORE_FIELD(...)
#define IGNORE_END(...)

}  // namespace

bool Encode(const Message& message, std::vector<uint8_t>& out) {
  out.clear();
  if (std::holds_alternative<std::monostate>(message)) return false;
  Encoder e{ByteWriter(out)};
  std::visit(
      [&](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (!std::is_same_v<T, std::monostate>) {
          e.w.U8(static_cast<uint8_t>(T::CODE));
          PutBody(e, m);
        }
      },
      message);
  if (!e.ok || out.size() > MaxEncodedBytes(static_cast<MessageCode>(out[0]))) {
    out.clear();
    return false;
  }
  return true;
}

size_t MaxEncodedBytes(MessageCode code) {
  return DirectionOf(code) == Direction::ToServer ? MAX_CLIENT_MESSAGE_BYTES : MAX_MESSAGE_BYTES;
}

Footprint FootprintOf(const Table& table) {
  std::vector<uint8_t> bytes;
  Encoder e{ByteWriter(bytes)};
  PutTable(e, table, 1);
  return {bytes.size(), e.values};
}

Footprint FootprintOf(const StringList& names) {
  std::vector<uint8_t> bytes;
  Encoder e{ByteWriter(bytes)};
  Put(e, names);
  return {bytes.size(), 0};
}

std::vector<uint8_t> Encode(const Message& message) {
  std::vector<uint8_t> out;
  Encode(message, out);
  return out;
}

DecodeResult Decode(std::span<const uint8_t> bytes) {
  DecodeResult result;
  if (bytes.empty()) {
    result.error = DecodeError::Empty;
    return result;
  }
  if (bytes.size() > MAX_MESSAGE_BYTES) {
    result.error = DecodeError::TooLarge;
    return result;
  }
  if (IsKnownCode(bytes[0]) && bytes.size() > MaxEncodedBytes(static_cast<MessageCode>(bytes[0]))) {
    result.error = DecodeError::TooLarge;
    return result;
  }
  ByteReader r(bytes);
  Decoder d{r};
  uint8_t code = r.U8();
  switch (code) {
#define DECODE_CASE(c, Name, dir) \
  case c: {                       \
    Name m;                       \
    GetBody(d, m);                \
    result.message = std::move(m); \
    break;                        \
  }
    TANKS_MESSAGES(DECODE_CASE, IGNORE_FIELD, IGNORE_END)
#undef DECODE_CASE
    default:
      r.Fail(DecodeError::UnknownCode);
      break;
  }
  if (r.Ok() && r.Remaining() != 0) r.Fail(DecodeError::TrailingBytes);
  if (!r.Ok()) {
    result.message = std::monostate{};
    result.error = r.Error();
  }
  return result;
}

bool IsKnownCode(uint8_t code) {
  switch (code) {
#define KNOWN_CASE(c, Name, dir) case c:
    TANKS_MESSAGES(KNOWN_CASE, IGNORE_FIELD, IGNORE_END)
#undef KNOWN_CASE
    return true;
    default:
      return false;
  }
}

const char* MessageName(MessageCode code) {
  switch (code) {
#define NAME_CASE(c, Name, dir) \
  case MessageCode::Name:       \
    return #Name;
    TANKS_MESSAGES(NAME_CASE, IGNORE_FIELD, IGNORE_END)
#undef NAME_CASE
  }
  return "unknown";
}

Direction DirectionOf(MessageCode code) {
  switch (code) {
#define DIRECTION_CASE(c, Name, dir) \
  case MessageCode::Name:            \
    return Direction::dir;
    TANKS_MESSAGES(DIRECTION_CASE, IGNORE_FIELD, IGNORE_END)
#undef DIRECTION_CASE
  }
  return Direction::ToClient;
}

uint8_t CodeOf(const Message& message) {
  return std::visit(
      [](const auto& m) -> uint8_t {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          return 0;
        else
          return static_cast<uint8_t>(T::CODE);
      },
      message);
}

}  // namespace protocol

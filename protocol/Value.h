#pragma once
// Typed values carried by room properties, player properties, event payloads and call
// arguments. The set of types is closed: it is exactly what the wire format can carry.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace protocol {

// The game's four-float vector, wire type code 'd': x, y, z, w as little-endian IEEE singles.
struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
  friend bool operator==(const Vector4&, const Vector4&) = default;
};

using ByteArray = std::vector<uint8_t>;
using IntArray = std::vector<int32_t>;

class Value;
using ValueArray = std::vector<Value>;

// A string-keyed table that keeps insertion order (tables are small: a handful of
// properties), so encoding is deterministic and a decoded table re-encodes byte for byte.
class Table {
 public:
  using Entry = std::pair<std::string, Value>;

  Table() = default;
  Table(std::initializer_list<Entry> entries);

  // The value stored under key, or nullptr.
  const Value* Find(std::string_view key) const;
  Value* Find(std::string_view key);
  bool Contains(std::string_view key) const { return Find(key) != nullptr; }
  // Inserts or replaces.
  void Set(std::string key, Value value);
  bool Erase(std::string_view key);
  // Applies a change set: a null value removes the key, any other value is set.
  void Merge(const Table& changes);

  // Defined after Value, which must be complete first.
  size_t Size() const;
  bool Empty() const;
  const std::vector<Entry>& Entries() const { return entries; }
  std::vector<Entry>::const_iterator begin() const;
  std::vector<Entry>::const_iterator end() const;

  friend bool operator==(const Table& a, const Table& b);

 private:
  std::vector<Entry> entries;
};

// Order of the alternatives is the order of ValueType below.
using ValueVariant = std::variant<std::monostate, bool, uint8_t, int32_t, int64_t, float, double,
                                  std::string, ByteArray, IntArray, Vector4, Table, ValueArray>;

// Wire type codes of the values (one byte ahead of each value).
enum class ValueType : uint8_t {
  Null = '*',
  Bool = 'o',
  Byte = 'b',
  Int32 = 'i',
  Int64 = 'l',
  Float = 'f',
  Double = 'F',
  String = 's',
  ByteArray = 'x',
  IntArray = 'n',
  Vector4 = 'd',
  Table = 'h',
  Array = 'z',
};

class Value {
 public:
  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool v) : data(v) {}
  Value(uint8_t v) : data(v) {}
  Value(int32_t v) : data(v) {}
  Value(int64_t v) : data(v) {}
  Value(float v) : data(v) {}
  Value(double v) : data(v) {}
  Value(std::string v) : data(std::move(v)) {}
  Value(const char* v) : data(std::string(v)) {}
  Value(ByteArray v) : data(std::move(v)) {}
  Value(IntArray v) : data(std::move(v)) {}
  Value(Vector4 v) : data(v) {}
  Value(Table v) : data(std::move(v)) {}
  Value(ValueArray v) : data(std::move(v)) {}

  ValueType Type() const;
  bool IsNull() const { return std::holds_alternative<std::monostate>(data); }

  template <class T>
  bool Is() const {
    return std::holds_alternative<T>(data);
  }
  // Pointer to the held value when it has type T, else nullptr.
  template <class T>
  const T* As() const {
    return std::get_if<T>(&data);
  }
  template <class T>
  T* As() {
    return std::get_if<T>(&data);
  }

  const ValueVariant& Variant() const { return data; }

  // Floats compare by value (so NaN != NaN, as in the language); everything else exactly.
  friend bool operator==(const Value& a, const Value& b) { return a.data == b.data; }

 private:
  ValueVariant data;
};

inline size_t Table::Size() const { return entries.size(); }
inline bool Table::Empty() const { return entries.empty(); }
inline std::vector<Table::Entry>::const_iterator Table::begin() const { return entries.begin(); }
inline std::vector<Table::Entry>::const_iterator Table::end() const { return entries.end(); }

const char* ValueTypeName(ValueType type);

}  // namespace protocol

/*
 * Keeps string-keyed property tables and maps a held value to its wire type. A table is a flat
 * list searched from the front. Entries are added through Set alone, so a key occurs at most once,
 * and a replaced key keeps its place in the order.
 */
#include "protocol/Value.h"

namespace protocol {

Table::Table(std::initializer_list<Entry> init) {
  for (const Entry& e : init) Set(e.first, e.second);
}

const Value* Table::Find(std::string_view key) const {
  for (const Entry& e : entries)
    if (e.first == key) return &e.second;
  return nullptr;
}

Value* Table::Find(std::string_view key) {
  for (Entry& e : entries)
    if (e.first == key) return &e.second;
  return nullptr;
}

void Table::Set(std::string key, Value value) {
  if (Value* existing = Find(key)) {
    *existing = std::move(value);
    return;
  }
  entries.emplace_back(std::move(key), std::move(value));
}

bool Table::Erase(std::string_view key) {
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->first == key) {
      entries.erase(it);
      return true;
    }
  }
  return false;
}

// {a:1, b:2} merged with {b:null, c:3} gives {a:1, c:3}. A nested table is replaced as a whole,
// not merged into the old one.
void Table::Merge(const Table& changes) {
  for (const Entry& e : changes.entries) {
    if (e.second.IsNull())
      Erase(e.first);
    else
      Set(e.first, e.second);
  }
}

// Tables are equal when they hold the same keys with equal values, whatever the order.
bool operator==(const Table& a, const Table& b) {
  // Keys are unique, so with equal sizes it is enough to look up the keys of one side.
  if (a.entries.size() != b.entries.size()) return false;
  for (const Table::Entry& e : a.entries) {
    const Value* other = b.Find(e.first);
    if (!other || !(*other == e.second)) return false;
  }
  return true;
}

ValueType Value::Type() const {
  // Indexed by position in ValueVariant: index 3 is int32_t and gives Int32. The assert below
  // checks only the count, so two swapped entries would still compile and report wrong types.
  static constexpr ValueType TYPES[] = {
      ValueType::Null,   ValueType::Bool,      ValueType::Byte,     ValueType::Int32, ValueType::Int64,
      ValueType::Float,  ValueType::Double,    ValueType::String,   ValueType::ByteArray,
      ValueType::IntArray, ValueType::Vector4, ValueType::Table,    ValueType::Array};
  static_assert(std::size(TYPES) == std::variant_size_v<ValueVariant>);
  return TYPES[data.index()];
}

const char* ValueTypeName(ValueType type) {
  switch (type) {
    case ValueType::Null: return "null";
    case ValueType::Bool: return "bool";
    case ValueType::Byte: return "byte";
    case ValueType::Int32: return "int32";
    case ValueType::Int64: return "int64";
    case ValueType::Float: return "float";
    case ValueType::Double: return "double";
    case ValueType::String: return "string";
    case ValueType::ByteArray: return "byte array";
    case ValueType::IntArray: return "int array";
    case ValueType::Vector4: return "vector4";
    case ValueType::Table: return "table";
    case ValueType::Array: return "array";
  }
  return "unknown";
}

}  // namespace protocol

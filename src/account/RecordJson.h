#pragma once
// Reading and writing the stored records (UserFB, ConfigFB and their parts). Reading is
// lenient the way the stored forms require: a missing member, or one of the wrong type, keeps
// the record's default; members the record does not know are ignored. Writing uses ordered
// JSON so members come out in the record's own order.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace record_json {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Parses text into a JSON value; nothing for malformed text.
inline std::optional<Json> Parse(std::string_view text) {
    Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

inline const Json* Member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// An integer member; a whole float (5.0) counts, values beyond int are clamped.
inline bool AsInt(const Json& value, int& out) {
    int64_t wide = 0;
    if (value.is_number_integer()) {
        wide = value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)
                   ? INT64_MAX
                   : value.get<int64_t>();
    } else if (value.is_number_float()) {
        // Tested as a double: converting one past the range of int64 (1e300) is undefined.
        const double d = value.get<double>();
        if (!std::isfinite(d) || std::trunc(d) != d) return false;
        if (d >= 0x1p63) wide = INT64_MAX;
        else if (d < -0x1p63) wide = INT64_MIN;
        else wide = static_cast<int64_t>(d);
    } else {
        return false;
    }
    if (wide > std::numeric_limits<int>::max()) wide = std::numeric_limits<int>::max();
    if (wide < std::numeric_limits<int>::min()) wide = std::numeric_limits<int>::min();
    out = static_cast<int>(wide);
    return true;
}

inline void Read(const Json& object, const char* key, int& out) {
    if (const Json* v = Member(object, key)) AsInt(*v, out);
}

// Stays none when the member is missing or not a whole number in range.
inline void Read(const Json& object, const char* key, std::optional<int>& out) {
    int value = 0;
    if (const Json* v = Member(object, key); v && AsInt(*v, value)) out = value;
}

// A number past the range of float (1e300) keeps the default: as float it would be infinite,
// which every later product carries and which writes out as null.
inline void Read(const Json& object, const char* key, float& out) {
    if (const Json* v = Member(object, key); v && v->is_number()) {
        const double d = v->get<double>();
        if (std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max()) out = static_cast<float>(d);
    }
}

inline void Read(const Json& object, const char* key, bool& out) {
    if (const Json* v = Member(object, key); v && v->is_boolean()) out = v->get<bool>();
}

inline void Read(const Json& object, const char* key, std::string& out) {
    if (const Json* v = Member(object, key); v && v->is_string()) out = v->get<std::string>();
}

// A list of strings; a list holding anything else is taken without those elements.
inline bool AsStrings(const Json& value, std::vector<std::string>& out) {
    if (!value.is_array()) return false;
    out.clear();
    for (const Json& e : value)
        if (e.is_string()) out.push_back(e.get<std::string>());
    return true;
}

inline bool AsInts(const Json& value, std::vector<int>& out) {
    if (!value.is_array()) return false;
    out.clear();
    int n = 0;
    for (const Json& e : value)
        if (AsInt(e, n)) out.push_back(n);
    return true;
}

inline void Read(const Json& object, const char* key, std::vector<std::string>& out) {
    if (const Json* v = Member(object, key)) AsStrings(*v, out);
}

// An optional list ("none" by default): present only when the member is a list.
inline void Read(const Json& object, const char* key, std::optional<std::vector<std::string>>& out) {
    std::vector<std::string> list;
    if (const Json* v = Member(object, key); v && AsStrings(*v, list)) out = std::move(list);
}

inline void Read(const Json& object, const char* key, std::optional<std::vector<int>>& out) {
    std::vector<int> list;
    if (const Json* v = Member(object, key); v && AsInts(*v, list)) out = std::move(list);
}

}  // namespace record_json

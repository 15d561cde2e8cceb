/*
 * Checks the keys, passwords and JSON that clients send, and shapes the records that are stored or
 * shown. A body goes through ParseObject or ParseValue, which test its depth before parsing; the
 * record checks then compare members with tables of expected types and return an empty string on
 * success or the first reason found. MergeClientWrite, AddGroup and RemoveGroup work on JSON
 * already parsed and run none of those checks themselves, so the order of calls is up to the
 * caller. Member order matters throughout, because records are ordered JSON. No state is kept
 * between calls.
 */
#include "server/accounts/RecordRules.h"

#include <algorithm>
#include <climits>
#include <ctime>
#include <initializer_list>

namespace accounts::rules {
namespace {

constexpr const char* BANNED_GROUP = "banned";

// Decodes one UTF-8 sequence starting at s[i]; returns its length, 0 when malformed
// (overlong forms, surrogates and values past U+10FFFF count as malformed).
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t* out) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  std::size_t len = 0;
  char32_t cp = 0;
  if (c < 0x80) {
    *out = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    len = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is malformed; without this test the loop below would
  // read past the view.
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as
    // 0x20AC, the euro sign.
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Indexed by length: the smallest value that needs that many bytes. C0 AF decodes to 0x2F with
  // length 2, which is below 0x80, so a slash in an overlong spelling is refused.
  static constexpr char32_t MIN_FOR_LEN[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < MIN_FOR_LEN[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  *out = cp;
  return len;
}

// Unsigned values are tested first because is_number_integer is true for them too:
// 18446744073709551615 read as int64_t would become -1 and pass. Floating-point numbers fail even
// when whole, such as 1.0.
bool IsInt32(const Json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX);
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    return n >= INT_MIN && n <= INT_MAX;
  }
  return false;
}

// An empty array passes, here and in IsIntArray, since no element breaks the rule.
bool IsStringArray(const Json& v) {
  return v.is_array() && std::all_of(v.begin(), v.end(), [](const Json& e) { return e.is_string(); });
}

bool IsIntArray(const Json& v) {
  return v.is_array() && std::all_of(v.begin(), v.end(), IsInt32);
}

enum class Kind { Int, Number, Bool, String, StringArray, IntArray, Object };

bool HasKind(const Json& v, Kind kind) {
  switch (kind) {
    case Kind::Int: return IsInt32(v);
    case Kind::Number: return v.is_number();
    case Kind::Bool: return v.is_boolean();
    case Kind::String: return v.is_string();
    case Kind::StringArray: return IsStringArray(v);
    case Kind::IntArray: return IsIntArray(v);
    case Kind::Object: return v.is_object();
  }
  return false;
}

// One row of a type table; a null in a member that is not nullable is reported as a wrong type.
struct MemberRule {
  const char* name;
  Kind kind;
  bool nullable;  // members whose default is "none" may be stored as null
};

// Checks the members of `record` named in `rules`; `where` prefixes the reason.
std::string CheckMembers(const Json& record, std::initializer_list<MemberRule> rules,
                         const std::string& where) {
  if (!record.is_object()) return where + " must be an object";
  for (const MemberRule& rule : rules) {
    const auto it = record.find(rule.name);
    // An absent member passes, so a partial record is accepted; only what is present must have its
    // type.
    if (it == record.end()) continue;
    if (rule.nullable && it->is_null()) continue;
    if (!HasKind(*it, rule.kind)) return "wrong type of " + where + "." + rule.name;
  }
  return {};
}

std::string CheckArrayOf(const Json& record, const char* member, const std::string& where,
                         std::initializer_list<MemberRule> rules) {
  const auto it = record.find(member);
  if (it == record.end()) return {};
  if (!it->is_array()) return "wrong type of " + where + "." + member;
  // An entry that is not an object is refused by CheckMembers. The reason carries the path but no
  // index, as in "wrong type of config.price.gold_donate[].gold".
  for (const Json& entry : *it) {
    std::string error = CheckMembers(entry, rules, where + "." + member + "[]");
    if (!error.empty()) return error;
  }
  return {};
}

// Sets "groups", keeping the client's position for it, or, when the client sent none, putting
// it where UserFB has it: before "security", "version" and "lastConnection".
void SetGroups(Json& record, Json groups) {
  // Assigning to a key that exists leaves its place in an ordered object unchanged.
  if (record.contains("groups")) {
    record["groups"] = std::move(groups);
    return;
  }
  Json rebuilt = Json::object();
  bool placed = false;
  // A new key in an ordered object goes to the end, so placing one in the middle takes a rebuild:
  // name, tanks, version becomes name, tanks, groups, version. The flag `placed` makes the first
  // of the three keys decide the position.
  for (auto& [key, value] : record.items()) {
    if (!placed && (key == "security" || key == "version" || key == "lastConnection")) {
      rebuilt["groups"] = groups;
      placed = true;
    }
    rebuilt[key] = std::move(value);
  }
  if (!placed) rebuilt["groups"] = std::move(groups);
  record = std::move(rebuilt);
}

}  // namespace

// Walks the key by code point, so maxChars limits characters and not bytes: 20 characters may take
// up to 80 bytes. The walk stops at the first malformed sequence, forbidden character or character
// over the limit.
bool IsValidKey(std::string_view key, std::size_t maxChars) {
  if (key.empty()) return false;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < key.size();) {
    char32_t cp = 0;
    const std::size_t len = DecodeUtf8(key, i, &cp);
    if (len == 0) return false;
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
    switch (cp) {
      case '/': case '.': case '#': case '$': case '[': case ']': return false;
      default: break;
    }
    i += len;
    if (++chars > maxChars) return false;
  }
  return true;
}

namespace {
// Besides ordinary white space this covers characters that show no width, such as U+200B and
// U+FEFF.
bool IsSpacing(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || c == 0x180E ||
         (c >= 0x2000 && c <= 0x200D) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x2060 || c == 0x3000 || c == 0xFEFF;
}
}  // namespace

// The validity check has to come first: it guarantees at least one character and a nonzero length
// from each decode, without which the loop would not advance.
bool IsValidNewUserName(std::string_view name) {
  if (!IsValidUserName(name)) return false;
  bool spaceFirst = false, spaceLast = false;
  for (std::size_t i = 0; i < name.size();) {
    char32_t cp = 0;
    const std::size_t len = DecodeUtf8(name, i, &cp);
    if (i == 0) spaceFirst = IsSpacing(cp);
    // Overwritten on each pass, so after the loop it describes the last character; spacing inside
    // the name is allowed.
    spaceLast = IsSpacing(cp);
    i += len;
  }
  return !spaceFirst && !spaceLast;
}

// Counts characters without checking that the text is valid UTF-8. Six Cyrillic letters and two
// digits take 14 bytes but count as 8, just enough.
bool IsLongEnoughPassword(std::string_view password) {
  std::size_t chars = 0;
  // Every byte that does not continue a UTF-8 sequence starts a character.
  for (const char c : password) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
  }
  return chars >= MIN_PASSWORD_CHARS;
}

// Counts brackets open outside strings: a bare number has depth 0 and [[1]] has depth 2, so a
// maxDepth of 1 refuses it. Whether brackets match is left to the parser.
bool JsonDepthWithin(std::string_view body, int maxDepth) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : body) {
    if (inString) {
      // The character after a backslash is passed over, so an escaped quote does not end the
      // string and brackets following it are still not counted.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

std::optional<Json> ParseValue(std::string_view body, int maxDepth, std::string* error) {
  if (!JsonDepthWithin(body, maxDepth)) {
    *error = "JSON nested too deeply";
    return std::nullopt;
  }
  // With exceptions off, a syntax error yields a discarded value, which is tested next. A body of
  // just null is a valid value and is returned as such.
  Json parsed = Json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) {
    *error = "malformed JSON";
    return std::nullopt;
  }
  return parsed;
}

std::optional<Json> ParseObject(std::string_view body, int maxDepth, std::string* error) {
  // On failure ParseValue has already set `error`, so its reason is passed on unchanged.
  auto parsed = ParseValue(body, maxDepth, error);
  if (!parsed) return std::nullopt;
  if (!parsed->is_object()) {
    *error = "a JSON object was expected";
    return std::nullopt;
  }
  return parsed;
}

std::string CheckUserRecord(const Json& record) {
  std::string error = CheckMembers(record,
                                   {{"_gold", Kind::Int, false},
                                    {"_silver", Kind::Int, false},
                                    {"_cups", Kind::Int, false},
                                    {"_maxCupsCount", Kind::Int, false},
                                    {"_selectedTank", Kind::String, false},
                                    {"chatOn", Kind::Bool, false},
                                    {"isSecondControl", Kind::Bool, false},
                                    {"name", Kind::String, false},
                                    {"password", Kind::String, false},
                                    {"tanks", Kind::StringArray, false},
                                    {"groups", Kind::StringArray, true},
                                    {"security", Kind::Object, true},
                                    {"version", Kind::Int, false},
                                    {"lastConnection", Kind::String, false}},
                                   "user");
  if (!error.empty()) return error;
  const auto security = record.find("security");
  // A null security passes the table above, so the nested check runs only when there is an object
  // to look into.
  if (security != record.end() && security->is_object()) {
    return CheckMembers(*security, {{"hardware", Kind::String, false}, {"hash", Kind::String, true}},
                        "user.security");
  }
  return {};
}

std::string CheckConfigRecord(const Json& record) {
  std::string error = CheckMembers(record,
                                   {{"version", Kind::Int, false},
                                    {"playersInRoom", Kind::Int, false},
                                    {"battleDuration", Kind::Int, false},
                                    {"maps", Kind::StringArray, false},
                                    {"rounds", Kind::Int, false},
                                    {"price", Kind::Object, false},
                                    {"services", Kind::Object, false},
                                    {"reward_rate", Kind::Number, false},
                                    {"region", Kind::String, false},
                                    {"tank_balancing", Kind::StringArray, true},
                                    {"ranks", Kind::IntArray, true},
                                    {"winCupsCount", Kind::Int, false},
                                    {"loseCupsCount", Kind::Int, false},
                                    {"max_ping", Kind::Int, false},
                                    {"botsAfterSeconds", Kind::Int, true},
                                    {"groupPageUrl", Kind::String, true}},
                                   "config");
  if (!error.empty()) return error;
  // The table above has already refused a price that is not an object, null included, so the
  // lookups inside it work on an object.
  if (const auto price = record.find("price"); price != record.end()) {
    error = CheckMembers(*price,
                         {{"gold_registration", Kind::Int, false}, {"gold_ads", Kind::Int, false}},
                         "config.price");
    // Each further check runs only while `error` is empty, so the first reason is not overwritten
    // by a later one.
    if (error.empty()) {
      error = CheckArrayOf(*price, "silver_exchange", "config.price",
                           {{"silver", Kind::Int, false}, {"gold", Kind::Int, false}});
    }
    if (error.empty()) {
      error = CheckArrayOf(*price, "gold_donate", "config.price",
                           {{"gold", Kind::Int, false}, {"URL", Kind::String, false}});
    }
    if (!error.empty()) return error;
  }
  if (const auto services = record.find("services"); services != record.end()) {
    return CheckMembers(*services,
                        {{"adsId", Kind::String, false}, {"bannerId", Kind::String, false}},
                        "config.services");
  }
  return {};
}

// The order of these assignments becomes the member order of the record, so moving a line changes
// what is written.
Json NewUserRecord(const std::string& name, int version, const std::string& date) {
  Json record = Json::object();
  record["_gold"] = 0;
  record["_silver"] = 0;
  record["_cups"] = 0;
  record["_maxCupsCount"] = 0;
  record["_selectedTank"] = "";
  record["chatOn"] = false;
  record["isSecondControl"] = false;
  record["name"] = name;
  record["password"] = "";
  record["tanks"] = Json::array();
  // A new record has no groups and no security member.
  record["version"] = version;
  record["lastConnection"] = date;
  return record;
}

// Both arguments must be objects. With stored groups ["vip"] and sent groups ["admin", "banned"]
// the result is ["vip", "banned"]: the list is built from the stored one, and the sent one is only
// searched for the ban.
Json MergeClientWrite(const Json& stored, Json incoming) {
  incoming["name"] = stored.value("name", std::string());
  // A password member is blanked where the client sent one, but not added where it did not.
  if (incoming.contains("password")) incoming["password"] = "";

  const auto storedGroups = stored.find("groups");
  const bool hadGroups = storedGroups != stored.end() && storedGroups->is_array();
  const auto sent = incoming.find("groups");
  const bool asksBan = sent != incoming.end() && sent->is_array() &&
                       std::find(sent->begin(), sent->end(), Json(BANNED_GROUP)) != sent->end();

  Json groups = hadGroups ? *storedGroups : Json::array();
  // The second test prevents a duplicate when the stored list already holds the ban.
  if (asksBan && std::find(groups.begin(), groups.end(), Json(BANNED_GROUP)) == groups.end()) {
    groups.push_back(BANNED_GROUP);
  }
  // This also runs when the client left groups out, so omitting the member cannot drop the stored
  // ones.
  if (hadGroups || asksBan) {
    SetGroups(incoming, std::move(groups));
  } else if (sent != incoming.end()) {
    incoming.erase("groups");  // a client may not invent groups
  }
  return incoming;
}

// A missing member or one that is not an array, such as null, is replaced by a list holding just
// this group. A group already present is not added twice.
bool AddGroup(Json& record, const std::string& group) {
  auto it = record.find("groups");
  if (it == record.end() || !it->is_array()) {
    record["groups"] = Json::array({group});
    return true;
  }
  if (std::find(it->begin(), it->end(), Json(group)) != it->end()) return false;
  it->push_back(group);
  return true;
}

// Drops every copy of the group and keeps the order of the others. When the last one goes, an
// empty array stays in the record.
bool RemoveGroup(Json& record, const std::string& group) {
  auto it = record.find("groups");
  if (it == record.end() || !it->is_array()) return false;
  const auto before = it->size();
  Json kept = Json::array();
  for (const Json& g : *it) {
    if (g != Json(group)) kept.push_back(g);
  }
  *it = std::move(kept);
  // The iterator still refers to the member, which now holds the filtered list, so the sizes
  // differ exactly when something was removed.
  return it->size() != before;
}

// Works on its own copy of the record, so a caller that passes an lvalue keeps the original
// password member.
Json ClientView(Json record) {
  if (record.is_object() && record.contains("password")) record["password"] = "";
  return record;
}

// localtime_r fills a struct owned by this call, so concurrent calls do not overwrite each other's
// result.
std::string LocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[16];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &local);
  return buffer;
}

}  // namespace accounts::rules

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Validation and shaping of what clients send and receive. Records are kept as ordered JSON
// so that members stay in the order the client wrote them (the stored forms of UserFB and
// ConfigFB have a fixed member order).
namespace accounts::rules {

using Json = nlohmann::ordered_json;

constexpr std::size_t MAX_NAME_CHARS = 20;
constexpr std::size_t MAX_DEVICE_ID_CHARS = 128;
constexpr std::size_t MAX_GROUP_CHARS = 32;
constexpr std::size_t MAX_PASSWORD_BYTES = 256;
// The shortest password a new account may take, in characters (code points, not bytes).
constexpr std::size_t MIN_PASSWORD_CHARS = 8;

// A key that may stand as one segment of a record path: valid UTF-8, 1..maxChars characters,
// none of "/", ".", "#", "$", "[", "]" and no control characters.
bool IsValidKey(std::string_view key, std::size_t maxChars);
inline bool IsValidUserName(std::string_view name) { return IsValidKey(name, MAX_NAME_CHARS); }
// A name a new account may take: a valid user name that neither starts nor ends with white
// space (or invisible spacing), so that "   " or " Борис" cannot pass for a name or for
// another player's. Existing names are not checked again.
bool IsValidNewUserName(std::string_view name);
// Whether a new account's password holds at least MIN_PASSWORD_CHARS characters. Existing
// accounts keep the passwords they have.
bool IsLongEnoughPassword(std::string_view password);

// True when no array or object in `body` is nested deeper than maxDepth (the scan skips
// strings), checked before parsing so deep input never reaches the parser.
bool JsonDepthWithin(std::string_view body, int maxDepth);

// Parses a request body holding any one JSON value, bounded in depth.
std::optional<Json> ParseValue(std::string_view body, int maxDepth, std::string* error);

// Parses a request body that must be one JSON object. On failure returns nothing and sets
// `error` to a short reason fit for the client.
std::optional<Json> ParseObject(std::string_view body, int maxDepth, std::string* error);

// Empty when every known member of a user record has its type; else the reason. Unknown
// members are the client's business and pass.
std::string CheckUserRecord(const Json& record);
// The same for the configuration record and its nested price and services records.
std::string CheckConfigRecord(const Json& record);

// The record of a new account: every member of UserFB in order, at its default.
Json NewUserRecord(const std::string& name, int version, const std::string& date);

// What is stored when a client writes its own record: the client's members and order, but the
// stored name, an empty password (the hash lives elsewhere) and the stored groups; the only
// group a client may add is "banned", and it may remove none.
Json MergeClientWrite(const Json& stored, Json incoming);

// Applies an operator's group change; returns false when nothing changed.
bool AddGroup(Json& record, const std::string& group);
bool RemoveGroup(Json& record, const std::string& group);

// A record as a client sees it: the password member, where present, is empty.
Json ClientView(Json record);

// Today's local date as "yyyy-MM-dd".
std::string LocalDate();

}  // namespace accounts::rules

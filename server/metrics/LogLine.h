#pragma once
// One event a log line, as key=value pairs (the logfmt convention), for the operators' tools:
//
//   event=login_refused peer=203.0.113.7 user=anna reason=wrong_password
//   event=room_created room="duel 2" peer=198.51.100.4:50211 actor=12
//
// The first pair is always the event's name. A value with a space, a quote, an equals sign,
// a backslash or a control character is quoted, with \" \\ \n \t and \xNN inside, so that a
// name a client chose can never start a line of its own or pass for another pair. Passwords,
// session tokens, tickets and keys never go into a line.

#include <cstdint>
#include <string>
#include <string_view>

namespace metrics {

class LogLine {
 public:
  explicit LogLine(std::string_view event);
  LogLine& Add(std::string_view key, std::string_view value);
  LogLine& Add(std::string_view key, const char* value) { return Add(key, std::string_view(value)); }
  LogLine& Add(std::string_view key, const std::string& value) { return Add(key, std::string_view(value)); }
  LogLine& Add(std::string_view key, int64_t value);
  LogLine& Add(std::string_view key, int value) { return Add(key, static_cast<int64_t>(value)); }
  LogLine& Add(std::string_view key, uint64_t value);
  LogLine& Add(std::string_view key, bool value) { return Add(key, value ? "true" : "false"); }
  const std::string& Text() const { return text_; }
  operator const std::string&() const { return text_; }

  // A value as it appears in a line (quoted and escaped when it must be).
  static std::string Value(std::string_view value);

 private:
  std::string text_;
};

}  // namespace metrics

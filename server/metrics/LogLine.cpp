/*
 * Builds a log line by appending key=value pairs to one string. Numbers are turned into text first
 * and then take the same path as strings, through Value, which quotes and escapes only where
 * needed.
 */
#include "server/metrics/LogLine.h"

namespace metrics {

LogLine::LogLine(std::string_view event) { Add("event", event); }

LogLine& LogLine::Add(std::string_view key, std::string_view value) {
  if (!text_.empty()) text_ += ' ';
  text_ += key;
  text_ += '=';
  text_ += Value(value);
  return *this;
}

LogLine& LogLine::Add(std::string_view key, int64_t value) { return Add(key, std::to_string(value)); }
LogLine& LogLine::Add(std::string_view key, uint64_t value) { return Add(key, std::to_string(value)); }

std::string LogLine::Value(std::string_view value) {
  bool quote = value.empty();
  // Read as unsigned char, so that UTF-8 bytes from 0x80 up do not compare as negative and count
  // as control characters: a name in Cyrillic stays unquoted.
  for (unsigned char c : value)
    if (c <= ' ' || c == '"' || c == '=' || c == '\\' || c == 0x7f) quote = true;
  if (!quote) return std::string(value);
  static const char* HEX = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : value) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < ' ' || c == 0x7f) {
          out += "\\x";
          out += HEX[c >> 4];
          out += HEX[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace metrics

#include "server/accounts/PostgresOptions.h"

namespace accounts {

std::string WithConnectionDefaults(const std::string& location, std::initializer_list<const char*> extra) {
  std::string out = location;
  char separator = out.find('?') == std::string::npos ? '?' : '&';
  const auto add = [&](const std::string& option) {
    const std::string name = option.substr(0, option.find('=') + 1);
    if (out.find(name) != std::string::npos) return;
    out += separator;
    out += option;
    separator = '&';
  };
  for (const char* option : {"connect_timeout=5", "client_encoding=UTF8", "application_name=tanks-accounts"}) add(option);
  for (const char* option : extra) add(option);
  return out;
}

}  // namespace accounts

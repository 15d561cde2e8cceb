#pragma once

#include <initializer_list>
#include <string>

namespace accounts {

// A postgresql:// address with the connection options the accounts rely on added where the
// operator did not give them: a bounded connect time, UTF-8 text and the program's name,
// then `extra` ("name=value" each).
std::string WithConnectionDefaults(const std::string& location, std::initializer_list<const char*> extra = {});

}  // namespace accounts

#pragma once

#include <cstddef>
#include <string>

namespace accounts {

// Reads the operators' token from a file. The file must be a regular file that neither the
// group nor others may read or write (chmod 600); otherwise, or when the token is shorter than
// MIN_ADMIN_TOKEN_CHARS, it is refused with a reason in `error`. Surrounding white space
// (a trailing newline) is dropped.
bool ReadAdminTokenFile(const std::string& path, std::string* token, std::string* error);

constexpr std::size_t MIN_ADMIN_TOKEN_CHARS = 16;

}  // namespace accounts

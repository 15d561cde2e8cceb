#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

// Header-only so that tanksctl, which links no service code, reads the token the same way.
namespace accounts {

constexpr std::size_t MIN_ADMIN_TOKEN_CHARS = 16;
constexpr std::size_t MAX_ADMIN_TOKEN_CHARS = 1024;

// Reads the operators' token from a file. The file must be a regular file that neither the
// group nor others may read or write (chmod 600); otherwise, or when the token is not 16 to
// 1024 characters without white space, it is refused with a reason in `error`. Surrounding
// white space (a trailing newline) is dropped.
inline bool ReadAdminTokenFile(const std::string& path, std::string* token, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    *error = "cannot open admin token file " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    *error = "admin token file " + path + " is not a regular file";
    return false;
  }
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    ::close(fd);
    *error = "admin token file " + path +
             " is accessible by group or others; restrict it with chmod 600";
    return false;
  }
  std::string text;
  char buffer[512];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > 2 * MAX_ADMIN_TOKEN_CHARS) break;
  }
  ::close(fd);
  const auto first = text.find_first_not_of(" \t\r\n");
  const auto last = text.find_last_not_of(" \t\r\n");
  text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  if (text.size() < MIN_ADMIN_TOKEN_CHARS || text.size() > MAX_ADMIN_TOKEN_CHARS) {
    *error = "admin token in " + path + " must be 16 to 1024 characters";
    return false;
  }
  if (text.find_first_of(" \t\r\n") != std::string::npos) {
    *error = "admin token in " + path + " must not contain white space";
    return false;
  }
  *token = std::move(text);
  return true;
}

}  // namespace accounts

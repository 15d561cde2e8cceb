/*
 * Loads a token in one pass: open the file, check its type and mode, read a bounded amount, trim
 * it, then check length and inner white space. `token` is assigned after the last check; a refusal
 * fills `error` and leaves `token` as it was.
 */
#include "server/accounts/AdminTokenFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace accounts {

bool ReadAdminTokenFile(const std::string& path, std::string* token, std::string* error) {
  // O_NOFOLLOW makes the open fail when the last path component is a symbolic link. The checks
  // below use this descriptor, so the file checked is the file read.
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
    // Bounds memory: the text ends at 4096 + 512 bytes at most.
    if (text.size() > 4096) break;
  }
  ::close(fd);
  const auto first = text.find_first_not_of(" \t\r\n");
  const auto last = text.find_last_not_of(" \t\r\n");
  text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  if (text.size() < MIN_ADMIN_TOKEN_CHARS || text.size() > 1024) {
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

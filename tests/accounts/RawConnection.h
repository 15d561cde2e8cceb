#pragma once
// Raw client sockets on loopback for the tests of the accounts service's front: they do
// exactly what slow, idle and greedy clients do.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace accounts::testing {

// A TCP connection to the service from a chosen loopback address. Every read gives up after
// five seconds, so a test that goes wrong fails instead of hanging.
class RawConnection {
 public:
  RawConnection(int port, const std::string& from) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    timeval limit{5, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
  }
  ~RawConnection() { ::close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool Connected() const { return connected_; }
  int Fd() const { return fd_; }
  bool Send(const std::string& text) {
    return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  // Everything until the service closes the connection (or five quiet seconds pass, which
  // leaves `closed` false).
  std::string ReadToEnd(bool* closed = nullptr) {
    std::string all;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n > 0) {
        all.append(buffer, static_cast<size_t>(n));
        continue;
      }
      if (closed) *closed = n == 0 || errno == ECONNRESET;
      return all;
    }
  }
  // One response: its head and a Content-Length body.
  std::string ReadResponse() {
    std::string all;
    char c = 0;
    while (all.find("\r\n\r\n") == std::string::npos && ::recv(fd_, &c, 1, 0) == 1) all += c;
    const auto at = all.find("Content-Length: ");
    size_t length = at == std::string::npos ? 0 : std::stoul(all.substr(at + 16));
    while (length > 0 && ::recv(fd_, &c, 1, 0) == 1) {
      all += c;
      --length;
    }
    return all;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

inline const std::string HEALTH = "GET /v1/health HTTP/1.1\r\nHost: accounts\r\n\r\n";

inline int StatusOf(const std::string& response) {
  return response.size() > 12 && response.compare(0, 9, "HTTP/1.1 ") == 0 ? std::stoi(response.substr(9, 3)) : 0;
}

}  // namespace accounts::testing

#include "server/accounts/HttpFront.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace accounts {
namespace {

using Clock = std::chrono::steady_clock;

// One complete request for the routes, and what they wrote back.
class BufferStream : public httplib::Stream {
 public:
  BufferStream(const std::string& request, std::string& response, const std::string& ip, int port)
      : request_(request), response_(response), ip_(ip), port_(port) {}

  bool is_readable() const override { return offset_ < request_.size(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    const size_t n = std::min(size, request_.size() - offset_);
    std::memcpy(ptr, request_.data() + offset_, n);
    offset_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    response_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = ip_;
    port = port_;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip.clear();
    port = 0;
  }
  // No socket: everything goes through the buffers.
  socket_t socket() const override { return INVALID_SOCKET; }

 private:
  const std::string& request_;
  std::string& response_;
  const std::string& ip_;
  int port_;
  size_t offset_ = 0;
};

// Gives the front access to the request processing of cpp-httplib's server.
class Routes : public httplib::Server {
 public:
  static bool Run(httplib::Server& server, httplib::Stream& stream, bool closeConnection,
                  bool& connectionClosed) {
    return (server.*(&Routes::process_request))(stream, closeConnection, connectionClosed,
                                                 [](httplib::Request&) {});
  }
};

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Case-insensitive search for a header's value in a raw header block; false when absent.
// Sets `count` to how many times it appears and `at` (when given) to where the last one's
// name starts.
bool FindHeader(std::string_view head, std::string_view name, std::string_view* value, int* count,
                size_t* at = nullptr) {
  *count = 0;
  size_t line = head.find("\r\n");  // skip the request line
  while (line != std::string_view::npos && line + 2 < head.size()) {
    const size_t start = line + 2;
    const size_t end = head.find("\r\n", start);
    if (end == std::string_view::npos || end == start) break;
    const std::string_view text = head.substr(start, end - start);
    const size_t colon = text.find(':');
    if (colon == name.size() && SameLetters(text.substr(0, colon), name)) {
      if (at) *at = start;
      std::string_view v = text.substr(colon + 1);
      while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
      while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
      *value = v;
      ++*count;
    }
    line = end;
  }
  return *count > 0;
}

// OpenSSL writes to its socket with write(), which raises SIGPIPE on a connection the peer
// has closed; the front's threads hold the signal back and see EPIPE instead, whatever the
// process does with the signal.
void HoldBackBrokenPipes() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

}  // namespace

class HttpFront::Impl {
 public:
  Impl(httplib::Server& routes, HttpFrontLimits limits, std::function<std::string(int)> reason)
      : routes_(routes), limits_(limits), reason_(std::move(reason)) {}
  ~Impl() { Stop(); }
  std::function<void(int)> refused_;  // told of every refusal made here (metrics); set before Start
  SSL_CTX* tls_ = nullptr;            // HTTPS when set; before Start

  bool Start(const std::string& host, int port, std::string* error);
  void Stop();
  int Port() const { return port_; }

 private:
  enum class State { Handshaking, Reading, Working, Writing };
  // Owned by the event thread, except while Working: then the worker running its request
  // owns it, until it hands it back through finished_.
  struct Connection {
    int fd = -1;
    SSL* tls = nullptr;      // HTTPS: the connection's TLS session over fd
    bool tlsFailed = false;  // a fatal TLS or socket error: no closing alert may follow
    std::string ip;
    int port = 0;
    std::atomic<State> state{State::Reading};
    std::string in;          // bytes read and not yet handed on
    size_t requestBytes = 0; // length of the complete request at the front of `in`, once known
    std::string request;     // the request a worker runs
    std::string out;         // the answer being written
    size_t written = 0;
    bool closeAfterWrite = false;
    size_t served = 0;
    bool started = false;    // a byte of the next request has arrived
    uint32_t readWants = EPOLLIN;  // what TLS waits for to read on (a key update may write)
    Clock::time_point deadline;
  };

  void Loop();
  void WorkerLoop();
  void Accept();
  void OnHandshake(Connection& c);
  void OnReadable(Connection& c);
  void OnWritable(Connection& c);
  // Waits for more of a request: reads at once what TLS holds decrypted already (the socket
  // gives no event for it), else arms the event reading waits for.
  void AwaitInput(Connection& c);
  // One read or write on the connection, through TLS when it has it: the bytes moved, 0 when
  // the connection is over (closed or failed), -1 when it must wait for `*wants`.
  ssize_t ReadSome(Connection& c, char* buffer, size_t size, uint32_t* wants);
  ssize_t WriteSome(Connection& c, const char* data, size_t size, uint32_t* wants);
  // What a TLS call's `result` (not a success) means for ReadSome and WriteSome.
  ssize_t TlsOutcome(Connection& c, int result, uint32_t* wants);
  // Looks at `in`: starts a complete request, refuses a bad or oversized one, or waits.
  void Advance(Connection& c);
  void Refuse(Connection& c, int status, const char* extraHeaders = "");
  void StartWriting(Connection& c);
  void Close(Connection& c);
  // Arms the one event wanted next (descriptors are one-shot, so a connection being worked
  // on gets no events).
  void Watch(Connection& c, uint32_t events);
  // The worker's side: writes what the socket takes of the answer at once, sparing the event
  // thread that work; the event thread writes the rest, if any.
  void WriteInWorker(Connection& c);
  void Sweep(Clock::time_point now);
  void CollectFinished();
  std::string ErrorResponse(int status, const char* extraHeaders) const;

  httplib::Server& routes_;
  HttpFrontLimits limits_;
  std::function<std::string(int)> reason_;
  int listenFd_ = -1;
  int epollFd_ = -1;
  int wakeFd_ = -1;
  int port_ = 0;
  bool running_ = false;
  std::thread loop_;
  std::vector<std::thread> workers_;
  std::unordered_map<int, std::unique_ptr<Connection>> connections_;  // by fd, event thread only
  std::unordered_map<std::string, size_t> perAddress_;                // event thread only
  bool acceptPaused_ = false;  // out of descriptors: the listening socket waits for a close

  std::mutex mutex_;
  std::condition_variable jobsChanged_;
  std::deque<Connection*> jobs_;      // complete requests waiting for a worker
  std::vector<Connection*> finished_;  // answered, waiting for the event thread
  bool stopping_ = false;
};

bool HttpFront::Impl::Start(const std::string& host, int port, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
    *error = "cannot resolve " + host;
    return false;
  }
  for (addrinfo* a = found; a && listenFd_ < 0; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    // SO_REUSEADDR only: SO_REUSEPORT would let a second process take a share of the port.
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, limits_.listenBacklog) == 0) {
      listenFd_ = fd;
    } else {
      ::close(fd);
    }
  }
  ::freeaddrinfo(found);
  if (listenFd_ < 0) {
    *error = "cannot listen on " + host + ":" + std::to_string(port);
    return false;
  }
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &length);
  port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                            : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);

  epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  epoll_event e{};
  e.events = EPOLLIN;
  e.data.fd = listenFd_;
  ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &e);
  e.data.fd = wakeFd_;
  ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &e);

  stopping_ = false;
  running_ = true;
  // Never promise more connections than the process may open descriptors.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    const size_t room = files.rlim_cur > 128 ? files.rlim_cur - 128 : 16;
    limits_.maxConnections = std::min(limits_.maxConnections, room);
  }
  for (int i = 0; i < std::max(1, limits_.workers); ++i) workers_.emplace_back([this] { WorkerLoop(); });
  loop_ = std::thread([this] { Loop(); });
  return true;
}

void HttpFront::Impl::Stop() {
  if (!running_) return;
  running_ = false;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  jobsChanged_.notify_all();
  const uint64_t one = 1;
  [[maybe_unused]] auto ignored = ::write(wakeFd_, &one, sizeof one);
  if (loop_.joinable()) loop_.join();
  for (auto& w : workers_) w.join();
  workers_.clear();
  for (auto& [fd, c] : connections_) {
    if (c->tls) SSL_free(c->tls);
    ::close(fd);
  }
  connections_.clear();
  perAddress_.clear();
  jobs_.clear();
  finished_.clear();
  ::close(listenFd_);
  ::close(epollFd_);
  ::close(wakeFd_);
  listenFd_ = epollFd_ = wakeFd_ = -1;
  port_ = 0;
}

void HttpFront::Impl::WorkerLoop() {
  HoldBackBrokenPipes();
  for (;;) {
    Connection* c = nullptr;
    {
      std::unique_lock lock(mutex_);
      jobsChanged_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      c = jobs_.front();
      jobs_.pop_front();
    }
    const bool lastAllowed = c->served + 1 >= limits_.keepAliveMaxRequests;
    bool closed = false;
    BufferStream stream(c->request, c->out, c->ip, c->port);
    const bool ok = Routes::Run(routes_, stream, lastAllowed, closed);
    c->closeAfterWrite = closed || lastAllowed || !ok;
    WriteInWorker(*c);
    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      wake = finished_.empty();  // else the event thread has been woken for the batch already
      finished_.push_back(c);
    }
    if (wake) {
      const uint64_t one = 1;
      [[maybe_unused]] auto ignored = ::write(wakeFd_, &one, sizeof one);
    }
  }
}

void HttpFront::Impl::WriteInWorker(Connection& c) {
  while (c.written < c.out.size()) {
    uint32_t wants = 0;
    const ssize_t n = WriteSome(c, c.out.data() + c.written, c.out.size() - c.written, &wants);
    if (n <= 0) return;  // the socket's buffer is full (or it failed): the event thread goes on
    c.written += static_cast<size_t>(n);
  }
}

ssize_t HttpFront::Impl::TlsOutcome(Connection& c, int result, uint32_t* wants) {
  switch (SSL_get_error(c.tls, result)) {
    case SSL_ERROR_WANT_READ: *wants = EPOLLIN; return -1;
    case SSL_ERROR_WANT_WRITE: *wants = EPOLLOUT; return -1;
    case SSL_ERROR_ZERO_RETURN: return 0;  // the client's closing alert
    default: c.tlsFailed = true; return 0;
  }
}

ssize_t HttpFront::Impl::ReadSome(Connection& c, char* buffer, size_t size, uint32_t* wants) {
  if (!c.tls) {
    for (;;) {
      const ssize_t n = ::recv(c.fd, buffer, size, 0);
      if (n >= 0) return n;
      if (errno == EINTR) continue;
      *wants = EPOLLIN;
      return errno == EAGAIN || errno == EWOULDBLOCK ? -1 : 0;
    }
  }
  ERR_clear_error();
  const int n = SSL_read(c.tls, buffer, static_cast<int>(std::min<size_t>(size, INT32_MAX)));
  if (n > 0) return n;
  return TlsOutcome(c, n, wants);
}

ssize_t HttpFront::Impl::WriteSome(Connection& c, const char* data, size_t size, uint32_t* wants) {
  if (!c.tls) {
    for (;;) {
      const ssize_t n = ::send(c.fd, data, size, MSG_NOSIGNAL);
      if (n > 0) return n;
      if (n < 0 && errno == EINTR) continue;
      *wants = EPOLLOUT;
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? -1 : 0;
    }
  }
  // Partial writes are on: a write that waited is retried with the same rest of the answer.
  ERR_clear_error();
  const int n = SSL_write(c.tls, data, static_cast<int>(std::min<size_t>(size, INT32_MAX)));
  if (n > 0) return n;
  return TlsOutcome(c, n, wants);
}

void HttpFront::Impl::Loop() {
  HoldBackBrokenPipes();
  std::vector<epoll_event> events(256);
  Clock::time_point lastSweep = Clock::now();
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    const int n = ::epoll_wait(epollFd_, events.data(), static_cast<int>(events.size()), 50);
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      if (fd == listenFd_) {
        Accept();
      } else if (fd == wakeFd_) {
        uint64_t count = 0;
        [[maybe_unused]] auto ignored = ::read(wakeFd_, &count, sizeof count);
        CollectFinished();
      } else {
        const auto it = connections_.find(fd);
        if (it == connections_.end()) continue;
        Connection& c = *it->second;
        const State state = c.state.load(std::memory_order_acquire);
        if (state == State::Handshaking) {
          OnHandshake(c);
        } else if (state == State::Reading) {
          OnReadable(c);
        } else if (state == State::Writing) {
          OnWritable(c);
        }
      }
    }
    const auto now = Clock::now();
    if (now - lastSweep >= std::chrono::milliseconds(20)) {
      lastSweep = now;
      Sweep(now);
    }
  }
}

// Every refusal of the front is built here, so this is where it is counted.
std::string HttpFront::Impl::ErrorResponse(int status, const char* extraHeaders) const {
  if (refused_) refused_(status);
  const std::string body = "{\"error\":\"" + reason_(status) + "\"}";
  return "HTTP/1.1 " + std::to_string(status) + " " + reason_(status) +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

void HttpFront::Impl::Accept() {
  for (;;) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &length,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      // Out of descriptors: stop listening for connections until one closes, rather than be
      // woken for the same waiting connection over and over.
      if (errno == EMFILE || errno == ENFILE) {
        ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, listenFd_, nullptr);
        acceptPaused_ = true;
      }
      return;
    }
    char ip[INET6_ADDRSTRLEN] = "";
    int port = 0;
    if (peer.ss_family == AF_INET6) {
      const auto* a = reinterpret_cast<const sockaddr_in6*>(&peer);
      ::inet_ntop(AF_INET6, &a->sin6_addr, ip, sizeof ip);
      port = ntohs(a->sin6_port);
    } else {
      const auto* a = reinterpret_cast<const sockaddr_in*>(&peer);
      ::inet_ntop(AF_INET, &a->sin_addr, ip, sizeof ip);
      port = ntohs(a->sin_port);
    }
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    size_t& fromAddress = perAddress_[ip];
    if (connections_.size() >= limits_.maxConnections || fromAddress >= limits_.maxConnectionsPerAddress) {
      // Best effort: one short answer the kernel's buffer takes at once, then the door. Over
      // HTTPS nothing can be said before a handshake, which is what the caps spare.
      const bool perAddress = fromAddress >= limits_.maxConnectionsPerAddress;
      if (fromAddress == 0) perAddress_.erase(ip);
      const std::string answer = ErrorResponse(perAddress ? 429 : 503, "Retry-After: 1\r\n");
      if (!tls_) {
        [[maybe_unused]] auto ignored = ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
      }
      ::close(fd);
      continue;
    }
    SSL* session = nullptr;
    if (tls_) {
      session = SSL_new(tls_);
      if (!session || SSL_set_fd(session, fd) != 1) {
        if (session) SSL_free(session);
        if (fromAddress == 0) perAddress_.erase(ip);
        ::close(fd);
        continue;
      }
      SSL_set_accept_state(session);
      SSL_set_mode(session, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    }
    ++fromAddress;
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    c->tls = session;
    // The handshake must end within the time the request's headers would have.
    if (session) c->state = State::Handshaking;
    c->ip = ip;
    c->port = port;
    c->deadline = Clock::now() + std::chrono::milliseconds(limits_.headerTimeoutMs);
    Connection& ref = *c;
    connections_.emplace(fd, std::move(c));
    Watch(ref, EPOLLIN);
  }
}

void HttpFront::Impl::Watch(Connection& c, uint32_t events) {
  epoll_event e{};
  e.events = events | EPOLLONESHOT;
  e.data.fd = c.fd;
  if (::epoll_ctl(epollFd_, EPOLL_CTL_MOD, e.data.fd, &e) != 0 && errno == ENOENT) {
    ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, e.data.fd, &e);
  }
}

void HttpFront::Impl::OnHandshake(Connection& c) {
  ERR_clear_error();
  const int done = SSL_do_handshake(c.tls);
  if (done == 1) {
    // Now like a fresh HTTP connection: its first request's headers have their own time.
    c.state = State::Reading;
    c.deadline = Clock::now() + std::chrono::milliseconds(limits_.headerTimeoutMs);
    return OnReadable(c);  // the request may have come with the handshake's last flight
  }
  uint32_t wants = 0;
  if (TlsOutcome(c, done, &wants) < 0) return Watch(c, wants);
  Close(c);  // not TLS, or no common ground: nothing to answer
}

void HttpFront::Impl::OnReadable(Connection& c) {
  char buffer[16 * 1024];
  c.readWants = EPOLLIN;
  for (;;) {
    const ssize_t n = ReadSome(c, buffer, sizeof buffer, &c.readWants);
    if (n > 0) {
      if (!c.started) {
        c.started = true;
        c.deadline = Clock::now() + std::chrono::milliseconds(limits_.headerTimeoutMs);
      }
      c.in.append(buffer, static_cast<size_t>(n));
      // Never buffer more than one largest request ahead.
      if (c.in.size() > limits_.maxHeaderBytes + limits_.maxBodyBytes) break;
      continue;
    }
    if (n == 0) return Close(c);
    break;
  }
  Advance(c);
}

void HttpFront::Impl::AwaitInput(Connection& c) {
  // Bytes SSL_pending counts are decrypted already, so reading them makes progress.
  if (c.tls && SSL_pending(c.tls) > 0) return OnReadable(c);
  Watch(c, c.readWants);
}

void HttpFront::Impl::Advance(Connection& c) {
  if (c.state != State::Reading) return;
  if (c.requestBytes == 0) {
    const size_t end = c.in.find("\r\n\r\n");
    if (end == std::string::npos) {
      if (c.in.size() > limits_.maxHeaderBytes) return Refuse(c, 431);
      return AwaitInput(c);
    }
    const size_t headBytes = end + 4;
    if (headBytes > limits_.maxHeaderBytes) return Refuse(c, 431);
    const std::string_view head(c.in.data(), headBytes);
    std::string_view value;
    int count = 0;
    if (FindHeader(head, "Transfer-Encoding", &value, &count)) return Refuse(c, 411);
    size_t bodyBytes = 0;
    if (FindHeader(head, "Content-Length", &value, &count)) {
      if (count > 1 || value.empty() || value.size() > 12 ||
          !std::all_of(value.begin(), value.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
        return Refuse(c, 400);
      }
      bodyBytes = std::stoull(std::string(value));
      if (bodyBytes > limits_.maxBodyBytes) return Refuse(c, 413);
    }
    c.requestBytes = headBytes + bodyBytes;
    c.deadline = Clock::now() + std::chrono::milliseconds(limits_.bodyTimeoutMs);
    size_t expectAt = 0;
    if (FindHeader(head, "Expect", &value, &count, &expectAt) && SameLetters(value, "100-continue")) {
      // The client waits for a go-ahead before its body: give it here, where the body is
      // read, and hide the header from the routes so that they do not give it again.
      if (c.in.size() < c.requestBytes) {
        static constexpr std::string_view GO_ON = "HTTP/1.1 100 Continue\r\n\r\n";
        if (!c.tls) {
          [[maybe_unused]] auto ignored = ::send(c.fd, GO_ON.data(), GO_ON.size(), MSG_NOSIGNAL);
        } else {
          // A TLS write that waited must be finished before any other: the go-ahead goes out
          // whole at once (a fresh connection's buffer takes it), or the connection ends.
          uint32_t wants = 0;
          if (WriteSome(c, GO_ON.data(), GO_ON.size(), &wants) != static_cast<ssize_t>(GO_ON.size())) return Close(c);
        }
      }
      c.in.replace(expectAt, 6, "X-Seen");
    }
  }
  if (c.in.size() < c.requestBytes) return AwaitInput(c);

  // Complete: hand it to a worker; the connection reads nothing more until it is answered.
  c.request.assign(c.in, 0, c.requestBytes);
  c.in.erase(0, c.requestBytes);
  c.requestBytes = 0;
  c.out.clear();
  c.written = 0;
  bool queued = false;
  {
    std::lock_guard lock(mutex_);
    if (jobs_.size() < limits_.maxQueuedRequests) {
      c.state.store(State::Working, std::memory_order_release);
      jobs_.push_back(&c);
      queued = true;
    }
  }
  // Once queued, the connection is the worker's: not to be touched here.
  if (queued) return jobsChanged_.notify_one();
  c.request.clear();
  c.in.clear();
  c.closeAfterWrite = true;
  c.out = ErrorResponse(503, "Retry-After: 1\r\n");
  StartWriting(c);
}

void HttpFront::Impl::Refuse(Connection& c, int status, const char* extraHeaders) {
  c.in.clear();
  c.requestBytes = 0;
  c.out = ErrorResponse(status, extraHeaders);
  c.written = 0;
  c.closeAfterWrite = true;
  StartWriting(c);
}

void HttpFront::Impl::StartWriting(Connection& c) {
  c.state = State::Writing;
  c.deadline = Clock::now() + std::chrono::milliseconds(limits_.writeTimeoutMs);
  OnWritable(c);
}

void HttpFront::Impl::OnWritable(Connection& c) {
  while (c.written < c.out.size()) {
    uint32_t wants = EPOLLOUT;
    const ssize_t n = WriteSome(c, c.out.data() + c.written, c.out.size() - c.written, &wants);
    if (n > 0) {
      c.written += static_cast<size_t>(n);
      continue;
    }
    if (n < 0) return Watch(c, wants);
    return Close(c);
  }
  if (c.closeAfterWrite) return Close(c);
  ++c.served;
  c.out.clear();
  c.out.shrink_to_fit();
  c.request.clear();
  c.written = 0;
  c.state = State::Reading;
  c.readWants = EPOLLIN;
  c.started = !c.in.empty();
  c.deadline = Clock::now() + std::chrono::milliseconds(c.started ? limits_.headerTimeoutMs
                                                                  : limits_.keepAliveTimeoutMs);
  // A pipelined request may already be waiting in the buffer; else this waits for one.
  Advance(c);
}

void HttpFront::Impl::CollectFinished() {
  std::vector<Connection*> done;
  {
    std::lock_guard lock(mutex_);
    done.swap(finished_);
  }
  for (Connection* c : done) {
    c->request.clear();
    StartWriting(*c);
  }
}

void HttpFront::Impl::Sweep(Clock::time_point now) {
  std::vector<Connection*> expired;
  for (auto& [fd, c] : connections_) {
    if (c->state.load(std::memory_order_acquire) != State::Working && c->deadline <= now) {
      expired.push_back(c.get());
    }
  }
  for (Connection* c : expired) {
    // A request begun and not finished in time hears why; an idle connection just closes.
    if (c->state == State::Reading && c->started) {
      Refuse(*c, 408);
    } else {
      Close(*c);
    }
  }
}

void HttpFront::Impl::Close(Connection& c) {
  const int fd = c.fd;
  ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
  const auto count = perAddress_.find(c.ip);
  if (count != perAddress_.end() && --count->second == 0) perAddress_.erase(count);
  if (c.tls) {
    // Tell a client the answer is complete (one try, never waited for).
    if (SSL_is_init_finished(c.tls) && !c.tlsFailed) {
      ERR_clear_error();
      SSL_shutdown(c.tls);
    }
    SSL_free(c.tls);
    c.tls = nullptr;
  }
  ::close(fd);
  connections_.erase(fd);
  if (acceptPaused_) {
    acceptPaused_ = false;
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = listenFd_;
    ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &e);
  }
}

HttpFront::HttpFront(httplib::Server& routes, HttpFrontLimits limits,
                     std::function<std::string(int status)> reason)
    : impl_(std::make_unique<Impl>(routes, limits, std::move(reason))) {}
HttpFront::~HttpFront() = default;
bool HttpFront::Start(const std::string& host, int port, std::string* error) {
  return impl_->Start(host, port, error);
}
int HttpFront::Port() const { return impl_->Port(); }
void HttpFront::SetRefusalObserver(std::function<void(int status)> observer) { impl_->refused_ = std::move(observer); }
void HttpFront::UseTls(ssl_ctx_st* context) { impl_->tls_ = context; }
void HttpFront::Stop() { impl_->Stop(); }

}  // namespace accounts

#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace httplib {
class Server;
}
struct ssl_ctx_st;  // OpenSSL's SSL_CTX

namespace accounts {

// Limits of the HTTP front (see AccountServerOptions for what each protects).
struct HttpFrontLimits {
  int workers = 32;
  std::size_t maxQueuedRequests = 512;
  std::size_t maxConnections = 4096;
  std::size_t maxConnectionsPerAddress = 32;
  std::size_t maxHeaderBytes = 16 * 1024;
  std::size_t maxBodyBytes = 256 * 1024;
  int headerTimeoutMs = 5000;
  int bodyTimeoutMs = 10000;
  int keepAliveTimeoutMs = 5000;
  int writeTimeoutMs = 5000;
  std::size_t keepAliveMaxRequests = 100;
  int listenBacklog = 512;
};

// Accepts HTTP connections on one thread with epoll and reads each request there, without
// blocking, until it is complete (request line, headers and the whole Content-Length body);
// only then does a worker thread run it through the cpp-httplib server's routes and write
// what the socket takes of the answer; the event thread writes any rest and reads the next
// request. A client waiting for "100 Continue" gets it from the front. A slow or idle client
// thus holds a socket and a buffer but never a worker: a request must arrive within the header and body timeouts, an
// idle keep-alive connection is closed after its timeout and after its request allowance, and
// connections are capped per client address and overall. Refusals made here (408, 411, 413,
// 429, 431, 503) carry the same short JSON error body as the service's own.
//
// With a TLS context the front speaks only HTTPS on the same loop: each connection's
// handshake and its reads and writes are non-blocking and resumed whenever the socket is
// ready for what TLS wants next, so a client that never sends its hello holds a socket but no
// thread. A handshake must end within the header timeout; the caps apply as for HTTP (a
// connection past them is closed before its handshake, so it hears no status).
class HttpFront {
 public:
  // `routes` answers complete requests; it must outlive the front. `reason` names a status
  // for the refusals made here.
  HttpFront(httplib::Server& routes, HttpFrontLimits limits,
            std::function<std::string(int status)> reason);
  ~HttpFront();
  HttpFront(const HttpFront&) = delete;
  HttpFront& operator=(const HttpFront&) = delete;

  // Binds (port 0 = ephemeral) and starts the event and worker threads. False with a reason
  // when binding fails.
  bool Start(const std::string& host, int port, std::string* error);
  int Port() const;
  // Called (from the event thread) with the status of every refusal made here, before Start.
  void SetRefusalObserver(std::function<void(int status)> observer);
  // Speak HTTPS with this context (certificate and key loaded), before Start; it must outlive
  // the front.
  void UseTls(ssl_ctx_st* context);
  // Stops accepting, lets running requests finish, closes every connection; safe twice.
  void Stop();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace accounts

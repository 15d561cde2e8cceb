#include "server/accounts/AccountServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "server/accounts/AccountService.h"
#include "server/accounts/HttpFront.h"

namespace accounts {
namespace {

const char* ReasonOf(int status) {
  switch (status) {
    case 400: return "bad request";
    case 401: return "not signed in";
    case 403: return "forbidden";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 408: return "request timeout";
    case 411: return "length required";
    case 413: return "request too large";
    case 414: return "URI too long";
    case 415: return "unsupported media type";
    case 429: return "too many requests";
    case 431: return "request headers too large";
    case 503: return "busy, try again";
    default: return status >= 500 ? "internal error" : "request refused";
  }
}

// The database is away (a PostgreSQL server restarting): nothing was stored, try again soon.
Reply Unavailable() {
  Reply reply;
  reply.status = 503;
  reply.body = rules::Json{{"error", "database unavailable, try again"}};
  reply.retryAfterSeconds = 1;
  return reply;
}

Reply InternalError() {
  Reply reply;
  reply.status = 500;
  reply.body = rules::Json{{"error", "internal error"}};
  return reply;
}

void Send(httplib::Response& res, const Reply& reply) {
  res.status = reply.status;
  if (reply.retryAfterSeconds > 0) {
    res.set_header("Retry-After", std::to_string(reply.retryAfterSeconds));
  }
  if (!reply.raw.empty()) {
    res.set_content(reply.raw, "application/json");
  } else {
    res.set_content(reply.body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                    "application/json");
  }
}

}  // namespace

class AccountServer::Impl {
 public:
  explicit Impl(AccountServerOptions options)
      : options_(std::move(options)), service_(options_), server_(MakeServer(options_)), http_(*server_) {}

  bool Start(std::string* error);
  bool StartTls(std::string* error);
  void Stop();
  int Port() const { return port_; }
  int PayBattle(const std::string& name, std::int64_t silver, bool won) {
    try {
      return service_.PayBattle(name, silver, won).status;
    } catch (const DatabaseUnavailable& e) {
      Log(std::string("battle pay of ") + name + " failed: " + e.what());
      return 503;
    } catch (const std::exception& e) {
      Log(std::string("battle pay of ") + name + " failed: " + e.what());
      return 500;
    }
  }

 private:
  void Routes();
  // Runs a handler, turning any escaped exception into a 500 so the service keeps serving.
  template <class F>
  httplib::Server::Handler Wrap(F f);
  void Log(const std::string& line) const {
    if (options_.log) options_.log(line);
  }

  // An HTTPS server when the options name a certificate and a key.
  static std::unique_ptr<httplib::Server> MakeServer(const AccountServerOptions& options) {
    if (options.tlsCertFile.empty() && options.tlsKeyFile.empty()) return std::make_unique<httplib::Server>();
    return std::make_unique<httplib::SSLServer>(options.tlsCertFile.c_str(), options.tlsKeyFile.c_str());
  }

  AccountServerOptions options_;
  AccountService service_;
  std::unique_ptr<httplib::Server> server_;  // the routes (an SSLServer for HTTPS)
  httplib::Server& http_;
  // Plain HTTP: connections are the event-driven front's, which holds no worker for a slow
  // or idle client. HTTPS: the library's own accept loop on thread_, with its read timeouts.
  std::unique_ptr<HttpFront> front_;
  std::thread thread_;
  std::atomic<int> listenSocket_{-1};
  int port_ = 0;
  bool started_ = false;
  bool used_ = false;
};

template <class F>
httplib::Server::Handler AccountServer::Impl::Wrap(F f) {
  return [this, f](const httplib::Request& req, httplib::Response& res) {
    try {
      Send(res, f(req));
    } catch (const DatabaseUnavailable& e) {
      Log(std::string("request refused, database unavailable: ") + e.what());
      Send(res, Unavailable());
    } catch (const std::exception& e) {
      Log(std::string("request failed: ") + e.what());
      Send(res, InternalError());
    }
  };
}

void AccountServer::Impl::Routes() {
  auto auth = [](const httplib::Request& req) { return req.get_header_value("Authorization"); };
  AccountService& s = service_;

  http_.Get("/v1/health", Wrap([&s](const httplib::Request&) { return s.Health(); }));
  http_.Get("/v1/config", Wrap([&s](const httplib::Request&) { return s.GetConfig(); }));
  http_.Post("/v1/signup", Wrap([&s](const httplib::Request& req) { 
    return s.Signup(req.body, req.remote_addr);
  }));
  http_.Post("/v1/login", Wrap([&s](const httplib::Request& req) {
    return s.Login(req.body, req.remote_addr);
  }));
  http_.Post("/v1/logout",
             Wrap([&s, auth](const httplib::Request& req) { return s.Logout(auth(req)); }));
  http_.Get(R"(/v1/users/([^/]+))", Wrap([&s, auth](const httplib::Request& req) {
    return s.GetUser(req.matches[1], auth(req));
  }));
  http_.Put(R"(/v1/users/([^/]+))", Wrap([&s, auth](const httplib::Request& req) {
    return s.PutUser(req.matches[1], auth(req), req.body);
  }));
  http_.Post(R"(/v1/users/([^/]+)/purchase)", Wrap([&s, auth](const httplib::Request& req) {
    return s.Purchase(req.matches[1], auth(req), req.body);
  }));
  http_.Post(R"(/v1/users/([^/]+)/sale)", Wrap([&s, auth](const httplib::Request& req) {
    return s.Sale(req.matches[1], auth(req), req.body);
  }));
  http_.Post(R"(/v1/users/([^/]+)/exchange)", Wrap([&s, auth](const httplib::Request& req) {
    return s.Exchange(req.matches[1], auth(req), req.body);
  }));
  http_.Post(R"(/v1/users/([^/]+)/hero-steps)", Wrap([&s, auth](const httplib::Request& req) {
    return s.ClaimHeroSteps(req.matches[1], auth(req));
  }));
  http_.Post(R"(/v1/users/([^/]+)/ad-reward)", Wrap([&s, auth](const httplib::Request& req) {
    return s.AdReward(req.matches[1], auth(req));
  }));
  http_.Post(R"(/v1/users/([^/]+)/battle-result)", Wrap([&s, auth](const httplib::Request& req) {
    return s.ReportBattle(req.matches[1], auth(req), req.body);
  }));
  http_.Post("/v1/tickets",
             Wrap([&s, auth](const httplib::Request& req) { return s.IssueTicket(auth(req)); }));
  http_.Get(R"(/v1/blocked/([^/]+))",
            Wrap([&s](const httplib::Request& req) { return s.IsBlocked(req.matches[1]); }));

  http_.Get("/v1/admin/config", Wrap([&s, auth](const httplib::Request& req) {
    return s.AdminGetConfig(auth(req));
  }));
  http_.Get("/v1/admin/rooms", Wrap([&s, auth](const httplib::Request& req) {
    return s.AdminRooms(auth(req));
  }));
  http_.Put("/v1/admin/config", Wrap([&s, auth](const httplib::Request& req) {
    return s.AdminPutConfig(auth(req), req.body);
  }));
  http_.Get(R"(/v1/admin/users/([^/]+))", Wrap([&s, auth](const httplib::Request& req) {
    return s.AdminGetUser(auth(req), req.matches[1]);
  }));
  http_.Post(R"(/v1/admin/users/([^/]+)/ban)", Wrap([&s, auth](const httplib::Request& req) {
    return s.AdminSetGroup(auth(req), req.matches[1], "banned", true);
  }));
  http_.Post(R"(/v1/admin/users/([^/]+)/unban)", Wrap([&s, auth](const httplib::Request& req) {
    return s.AdminSetGroup(auth(req), req.matches[1], "banned", false);
  }));
  http_.Post(R"(/v1/admin/users/([^/]+)/revoke)", Wrap([&s, auth](const httplib::Request& req) {
    return s.AdminRevoke(auth(req), req.matches[1]);
  }));
  http_.Post(R"(/v1/admin/users/([^/]+)/grant)", Wrap([&s, auth](const httplib::Request& req) {
    return s.AdminGrant(auth(req), req.matches[1], req.body);
  }));
  http_.Get(R"(/v1/admin/users/([^/]+)/operations)", Wrap([&s, auth](const httplib::Request& req) {
    return s.AdminOperations(auth(req), req.matches[1]);
  }));
  http_.Post("/v1/admin/bot-credentials", Wrap([&s, auth](const httplib::Request& req) {
    return s.AdminBotCredential(auth(req), req.body);
  }));
  http_.Put(R"(/v1/admin/users/([^/]+)/groups/([^/]+))",
            Wrap([&s, auth](const httplib::Request& req) {
              return s.AdminSetGroup(auth(req), req.matches[1], req.matches[2], true);
            }));
  http_.Delete(R"(/v1/admin/users/([^/]+)/groups/([^/]+))",
               Wrap([&s, auth](const httplib::Request& req) {
                 return s.AdminSetGroup(auth(req), req.matches[1], req.matches[2], false);
               }));
  http_.Put(R"(/v1/admin/blocked/([^/]+))", Wrap([&s, auth](const httplib::Request& req) {
    return s.AdminSetBlocked(auth(req), req.matches[1], true, req.body);
  }));
  http_.Delete(R"(/v1/admin/blocked/([^/]+))", Wrap([&s, auth](const httplib::Request& req) {
    return s.AdminSetBlocked(auth(req), req.matches[1], false);
  }));

  // Refusals made by cpp-httplib itself (unknown path, oversized body, bad request line)
  // get the same short JSON error as ours.
  http_.set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    res.set_content(rules::Json{{"error", ReasonOf(res.status)}}.dump(), "application/json");
    return httplib::Server::HandlerResponse::Handled;
  }));
  http_.set_exception_handler([this](const httplib::Request&, httplib::Response& res,
                                     std::exception_ptr) {
    Log("request failed with an exception");
    Send(res, InternalError());
  });
}

bool AccountServer::Impl::Start(std::string* error) {
  // The database and the routes are set up once, so a service runs once.
  if (used_) {
    *error = "an accounts service starts only once";
    return false;
  }
  used_ = true;
  if (options_.tlsCertFile.empty() != options_.tlsKeyFile.empty()) {
    *error = "HTTPS needs both a certificate and a key";
    return false;
  }
  if (!http_.is_valid()) {
    *error = "cannot load the TLS certificate " + options_.tlsCertFile + " and key " + options_.tlsKeyFile;
    return false;
  }
  if (!service_.Open(error)) return false;
  Routes();

  http_.set_payload_max_length(options_.maxBodyBytes);
  // Only the Keep-Alive header the routes write uses these; the front enforces them.
  http_.set_keep_alive_max_count(options_.keepAliveMaxRequests);
  http_.set_keep_alive_timeout(std::max(1, options_.keepAliveTimeoutMs / 1000));

  if (!options_.tlsCertFile.empty()) {
    if (!StartTls(error)) {
      service_.Close();
      return false;
    }
    started_ = true;
    Log("accounts service on https://" + options_.bind + ":" + std::to_string(port_));
    return true;
  }
  HttpFrontLimits limits;
  limits.workers = std::max(2, options_.threads);
  limits.maxQueuedRequests = options_.maxQueuedRequests;
  limits.maxConnections = options_.maxConnections;
  limits.maxConnectionsPerAddress = options_.maxConnectionsPerAddress;
  limits.maxBodyBytes = options_.maxBodyBytes;
  limits.headerTimeoutMs = options_.headerTimeoutMs;
  limits.bodyTimeoutMs = options_.bodyTimeoutMs;
  limits.keepAliveTimeoutMs = options_.keepAliveTimeoutMs;
  limits.writeTimeoutMs = options_.writeTimeoutMs;
  limits.keepAliveMaxRequests = std::max<std::size_t>(1, options_.keepAliveMaxRequests);
  limits.listenBacklog = options_.listenBacklog;
  front_ = std::make_unique<HttpFront>(http_, limits, [](int status) { return std::string(ReasonOf(status)); });
  if (!front_->Start(options_.bind, options_.port, error)) {
    front_.reset();
    service_.Close();
    return false;
  }
  port_ = front_->Port();
  started_ = true;
  Log("accounts service on http://" + options_.bind + ":" + std::to_string(port_));
  return true;
}

bool AccountServer::Impl::StartTls(std::string* error) {
  const int threads = std::max(2, options_.threads);
  http_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  http_.set_read_timeout(std::max(1, options_.headerTimeoutMs / 1000));
  http_.set_write_timeout(std::max(1, options_.writeTimeoutMs / 1000));
  http_.set_tcp_nodelay(true);
  // SO_REUSEADDR only: the library's default SO_REUSEPORT would let a second process bind the
  // same port and take a share of the connections.
  http_.set_socket_options([this](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listenSocket_ = sock;
  });
  bool bound = false;
  if (options_.port == 0) {
    port_ = http_.bind_to_any_port(options_.bind);
    bound = port_ > 0;
  } else {
    bound = http_.bind_to_port(options_.bind, options_.port);
    port_ = options_.port;
  }
  if (!bound) {
    port_ = 0;
    *error = "cannot listen on " + options_.bind + ":" + std::to_string(options_.port);
    return false;
  }
  // The library listens with a backlog of 5; listening again on the bound socket raises it.
  if (listenSocket_ >= 0) ::listen(listenSocket_, options_.listenBacklog);
  thread_ = std::thread([this] { http_.listen_after_bind(); });
  // Stop() only works once the accept loop runs.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!http_.is_running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void AccountServer::Impl::Stop() {
  if (!started_) return;
  started_ = false;
  if (front_) {
    front_->Stop();
    front_.reset();
  } else {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (thread_.joinable() && !http_.is_running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    http_.stop();
    if (thread_.joinable()) thread_.join();
  }
  service_.Close();
  port_ = 0;
}

AccountServer::AccountServer(AccountServerOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}
AccountServer::~AccountServer() { Stop(); }
bool AccountServer::Start(std::string* error) { return impl_->Start(error); }
int AccountServer::Port() const { return impl_->Port(); }
void AccountServer::Stop() { impl_->Stop(); }
int AccountServer::PayBattle(const std::string& name, std::int64_t silver, bool won) {
  return impl_->PayBattle(name, silver, won);
}

}  // namespace accounts

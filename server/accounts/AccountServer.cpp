#include "server/accounts/AccountServer.h"

#include <httplib.h>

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
  explicit Impl(AccountServerOptions options) : options_(std::move(options)), service_(options_) {}

  bool Start(std::string* error);
  void Stop();
  int Port() const { return port_; }

 private:
  void Routes();
  // Runs a handler, turning any escaped exception into a 500 so the service keeps serving.
  template <class F>
  httplib::Server::Handler Wrap(F f);
  void Log(const std::string& line) const {
    if (options_.log) options_.log(line);
  }

  AccountServerOptions options_;
  AccountService service_;
  httplib::Server http_;  // the routes; connections are the front's
  std::unique_ptr<HttpFront> front_;
  int port_ = 0;
  bool started_ = false;
  bool used_ = false;
};

template <class F>
httplib::Server::Handler AccountServer::Impl::Wrap(F f) {
  return [this, f](const httplib::Request& req, httplib::Response& res) {
    try {
      Send(res, f(req));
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
  http_.Get(R"(/v1/blocked/([^/]+))",
            Wrap([&s](const httplib::Request& req) { return s.IsBlocked(req.matches[1]); }));

  http_.Get("/v1/admin/config", Wrap([&s, auth](const httplib::Request& req) {
    return s.AdminGetConfig(auth(req));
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
  if (!service_.Open(error)) return false;
  Routes();

  http_.set_payload_max_length(options_.maxBodyBytes);
  // Only the Keep-Alive header the routes write uses these; the front enforces them.
  http_.set_keep_alive_max_count(options_.keepAliveMaxRequests);
  http_.set_keep_alive_timeout(std::max(1, options_.keepAliveTimeoutMs / 1000));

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
  Log("accounts service on " + options_.bind + ":" + std::to_string(port_));
  return true;
}

void AccountServer::Impl::Stop() {
  if (!started_) return;
  started_ = false;
  front_->Stop();
  front_.reset();
  service_.Close();
  port_ = 0;
}

AccountServer::AccountServer(AccountServerOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}
AccountServer::~AccountServer() { Stop(); }
bool AccountServer::Start(std::string* error) { return impl_->Start(error); }
int AccountServer::Port() const { return impl_->Port(); }
void AccountServer::Stop() { impl_->Stop(); }

}  // namespace accounts

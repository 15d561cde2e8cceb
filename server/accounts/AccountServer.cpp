/*
 * Puts the accounts service on the network: each URL pattern is bound to one call on the service
 * object, and the returned Reply becomes an HTTP response. Start opens the database, registers the
 * routes and then lets the connection front accept clients; Stop goes the other way, front first.
 * A request passes from the front to the library's router and into a wrapper that times the call,
 * maps exceptions to 503 or 500 and counts the answer. Battle pay takes a direct call instead of a
 * route but gets the same timing, error mapping and outcome counting. All the figures live in one
 * registry, which the metrics route renders as text.
 */
#include "server/accounts/AccountServer.h"

#include <httplib.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "server/accounts/AccountService.h"
#include "server/accounts/ForwardedFor.h"
#include "server/accounts/HttpFront.h"
#include "server/metrics/LogLine.h"
#include "server/metrics/Metrics.h"

namespace accounts {
namespace {

// Gives the short error text for answers that have no body of their own, used by the error handler
// in Routes and by the connection front. Unlisted codes fall into two groups: 502 gives "internal
// error", 418 gives "request refused".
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
  // A value above zero makes Send add the header, here "Retry-After: 1".
  reply.retryAfterSeconds = 1;
  return reply;
}

// The text is fixed on purpose: what the exception said goes to the log in Wrap, and the client
// learns nothing of it.
Reply InternalError() {
  Reply reply;
  reply.status = 500;
  reply.body = rules::Json{{"error", "internal error"}};
  return reply;
}

// Turns a Reply into the library's response. Wrap uses it for normal answers and for both kinds of
// failure, so they all leave in the same JSON form.
void Send(httplib::Response& res, const Reply& reply) {
  res.status = reply.status;
  if (reply.retryAfterSeconds > 0) {
    res.set_header("Retry-After", std::to_string(reply.retryAfterSeconds));
  }
  // Raw holds JSON that is already text and goes out as it stands; when it is set, body is
  // ignored.
  if (!reply.raw.empty()) {
    res.set_content(reply.raw, "application/json");
  } else {
    // The arguments mean compact output with non-ASCII characters left unescaped. The replace
    // handler swaps invalid UTF-8 for U+FFFD; the default one would throw, and a single bad byte
    // in a record would cost the whole answer.
    res.set_content(reply.body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                    "application/json");
  }
}

// The method as a label: one of the few the routes know, else "other" (a client picks it).
const char* MethodLabel(const std::string& method) {
  // The comparison is exact, so "get" becomes "other", as does the empty method passed for
  // refusals by the front. This keeps the number of metric series bounded whatever clients send.
  for (const char* known : {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH"})
    if (method == known) return known;
  return "other";
}

// Unkeyed BLAKE2b hash of the text, with a fixed output size for any input length, the empty one
// included. MayScrapeMetrics relies on that fixed size to compare tokens of different lengths.
std::array<unsigned char, crypto_generichash_BYTES> Digest(std::string_view text) {
  std::array<unsigned char, crypto_generichash_BYTES> out{};
  crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                     nullptr, 0);
  return out;
}

constexpr const char* HTTP_REQUESTS = "tanks_accounts_http_requests_total";
constexpr const char* HTTP_REQUESTS_HELP =
    "HTTP requests answered, by method, route pattern (\"unmatched\": no route, or refused before routing) and status.";

// This name and the one for saves are used both when the series are made in RegisterMetrics and
// when CountOutcome adds to them. Sharing the constants keeps the two places on the same metric.
constexpr const char* THROTTLED = "tanks_accounts_throttled_total";
constexpr const char* THROTTLED_HELP = "Logins and sign-ups refused by a rate limit of the service (429), by operation.";
constexpr const char* SAVES = "tanks_accounts_saves_total";
constexpr const char* SAVES_HELP = "Records stored, by kind (a client's save, an economy operation, a battle's pay).";

}  // namespace

// Holds everything behind AccountServer. Member order matters, since members are built top down
// and destroyed bottom up: options_ comes first because the others are built from it, metrics_
// precedes the service that receives pointers into it, and front_ comes last so that it goes
// before the server it refers to.
class AccountServer::Impl {
 public:
  // The initializers read options_, the member, because the parameter has already been moved from
  // by then.
  explicit Impl(AccountServerOptions options)
      : options_(std::move(options)), service_(options_), server_(MakeServer(options_)), http_(*server_) {
    // Must run before any request or PayBattle call, as CountOutcome uses the counter pointers
    // without a null check.
    RegisterMetrics();
  }

  bool Start(std::string* error);
  void Stop();
  int Port() const { return port_; }
  // Pays a player by direct call and returns an HTTP-style status: the service's own, 503 when the
  // database is away, 500 for other standard exceptions. It adds to the save count through
  // CountOutcome but not to the request count, since no HTTP request took place.
  int PayBattle(const std::string& name, std::int64_t silver, protocol::BattleOutcome outcome) {
    int status = 0;
    {
      // The inner block ends the timer before the outcome is counted, so the time covers the
      // service call and its error logging.
      metrics::Timer timer(battlePayTime_);
      try {
        status = service_.PayBattle(name, silver, outcome).status;
      } catch (const DatabaseUnavailable& e) {
        Log(metrics::LogLine("battle_pay_failed").Add("user", name).Add("error", e.what()));
        status = 503;
      } catch (const std::exception& e) {
        Log(metrics::LogLine("battle_pay_failed").Add("user", name).Add("error", e.what()));
        status = 500;
      }
    }
    CountOutcome("battle_pay", status);
    return status;
  }

 private:
  void Routes();
  // Runs a handler, turning any escaped exception into a 500 so the service keeps serving;
  // times it as `operation` and counts its answer under the route pattern `route`.
  template <class F>
  httplib::Server::Handler Wrap(const char* operation, const char* route, F f);
  void RegisterMetrics();
  // Takes the route pattern, not the requested path, so that names in URLs don't each create a
  // series. A GET of /v1/users/bob answered with 200 counts under GET, /v1/users/{name}, 200. The
  // counter is looked up on each call because the status is known only then.
  void CountRequest(const std::string& method, const char* route, int status) {
    metrics_.GetCounter(HTTP_REQUESTS, HTTP_REQUESTS_HELP,
                        {{"method", MethodLabel(method)}, {"route", route}, {"code", std::to_string(status)}})
        .Add();
  }
  // The figures an operation's answer moves besides the request counts.
  void CountOutcome(std::string_view operation, int status);
  // GET /metrics: loopback clients, or any with the scrapers' token.
  void ServeMetrics(const httplib::Request& req, httplib::Response& res);
  // Logging is optional: with no log function set, the line is dropped.
  void Log(const std::string& line) const {
    if (options_.log) options_.log(line);
  }

  // An HTTPS server when the options name a certificate and a key.
  static std::unique_ptr<httplib::Server> MakeServer(const AccountServerOptions& options) {
    // Plain HTTP is chosen only when both names are empty. With just one given, an SSLServer is
    // built here, and Start then refuses the pair before opening anything.
    if (options.tlsCertFile.empty() && options.tlsKeyFile.empty()) return std::make_unique<httplib::Server>();
    return std::make_unique<httplib::SSLServer>(options.tlsCertFile.c_str(), options.tlsKeyFile.c_str());
  }

  AccountServerOptions options_;
  metrics::Registry metrics_;
  // This pointer and the counters below point into metrics_, which owns the objects. They are null
  // only until the constructor's call to RegisterMetrics.
  metrics::Histogram* battlePayTime_ = nullptr;
  metrics::Counter* loginsRefusedWrong_ = nullptr;
  metrics::Counter* loginsRefusedBanned_ = nullptr;
  metrics::Counter* logins_ = nullptr;
  metrics::Counter* signups_ = nullptr;
  AccountService service_;
  std::unique_ptr<httplib::Server> server_;  // the routes (an SSLServer for HTTPS)
  // Refers to the object server_ owns, so server_ must be declared before it and never be
  // replaced.
  httplib::Server& http_;
  // Connections are the event-driven front's, which holds no worker for a slow or idle
  // client, over HTTP and HTTPS alike (the SSLServer then only holds the TLS context).
  std::unique_ptr<HttpFront> front_;
  // Zero except while running; read back from the front after it has started listening.
  int port_ = 0;
  // True from a successful Start until Stop. It makes a second Stop, such as the destructor's, do
  // nothing.
  bool started_ = false;
  // Set by the first Start, even one that fails, and never cleared.
  bool used_ = false;
};

// Called once per route while the routes are registered. The returned handler keeps the bare
// operation and route pointers, so both must outlive the server; string literals do.
template <class F>
httplib::Server::Handler AccountServer::Impl::Wrap(const char* operation, const char* route, F f) {
  // Looked up once here, so a request uses the stored pointer and needs no search by label.
  metrics::Histogram* time = &metrics_.GetHistogram(
      "tanks_accounts_operation_duration_seconds", "Time the service takes to answer, by operation.",
      metrics::RequestBounds(), {{"operation", operation}});
  return [this, f, time, operation, route](const httplib::Request& req, httplib::Response& res) {
    // Starts as a failure: the general catch below sets no status itself, so a handler that throws
    // before replying is counted as 500.
    int status = 500;
    {
      metrics::Timer timer(time);
      try {
        Reply reply = f(req);
        status = reply.status;
        Send(res, reply);
      } catch (const DatabaseUnavailable& e) {
        // The peer logged is the address the connection came from, not the forwarded client
        // address that sign-up and login use for their limits.
        Log(metrics::LogLine("request_refused").Add("operation", operation).Add("peer", req.remote_addr)
                .Add("reason", "database_unavailable").Add("error", e.what()));
        status = 503;
        Send(res, Unavailable());
      } catch (const std::exception& e) {
        Log(metrics::LogLine("request_failed").Add("operation", operation).Add("peer", req.remote_addr)
                .Add("error", e.what()));
        Send(res, InternalError());
      }
    }
    // Counts with the pattern given at registration. The error handler in Routes skips requests
    // that matched a route, so an answer from here isn't counted twice.
    CountRequest(req.method, route, status);
    CountOutcome(operation, status);
  };
}

// Creates the fixed series up front and hands the service its own to fill. Series whose labels
// depend on a request, such as the status code, are made when first counted.
void AccountServer::Impl::RegisterMetrics() {
  metrics::Registry& r = metrics_;
  const char* refused = "tanks_accounts_logins_refused_total";
  const char* refusedHelp = "Logins refused, by reason (wrong name or password, banned).";
  loginsRefusedWrong_ = &r.GetCounter(refused, refusedHelp, {{"reason", "wrong_credentials"}});
  loginsRefusedBanned_ = &r.GetCounter(refused, refusedHelp, {{"reason", "banned"}});
  logins_ = &r.GetCounter("tanks_accounts_logins_total", "Logins accepted.");
  signups_ = &r.GetCounter("tanks_accounts_signups_total", "Accounts created.");
  // Made now so that a scrape shows them at zero before the first one.
  for (const char* operation : {"login", "signup"}) r.GetCounter(THROTTLED, THROTTLED_HELP, {{"operation", operation}});
  r.GetCounter(SAVES, SAVES_HELP, {{"kind", "save_user"}});
  // The same metric that Wrap fills for the routes, with its own operation label. It is made here
  // because PayBattle doesn't go through Wrap.
  battlePayTime_ = &r.GetHistogram("tanks_accounts_operation_duration_seconds",
                                   "Time the service takes to answer, by operation.", metrics::RequestBounds(),
                                   {{"operation", "battle_pay"}});
  const char* database = "tanks_accounts_database_duration_seconds";
  const char* databaseHelp =
      "Time in the database: a read on a reader connection (cache misses), a write from queueing to its commit.";
  // The service gets plain pointers; they stay valid because metrics_ is declared before service_
  // and so is destroyed after it.
  service_.MeasureDatabase(&r.GetHistogram(database, databaseHelp, metrics::FastBounds(), {{"kind", "read"}}),
                           &r.GetHistogram(database, databaseHelp, metrics::FastBounds(), {{"kind", "write"}}));
  const char* memory = "tanks_accounts_memory_reads_total";
  const char* memoryHelp = "Reads of records and sessions, served from the service's memory (hit) or the database (miss).";
  service_.MeasureMemory(&r.GetCounter(memory, memoryHelp, {{"result", "hit"}}),
                         &r.GetCounter(memory, memoryHelp, {{"result", "miss"}}));
}

// Translates an operation name and status into the business counters. A login answered with 401
// adds one to the wrong-credentials refusals, 403 to the banned ones, 429 to the throttled ones
// and 200 to the accepted ones. Other combinations move nothing here.
void AccountServer::Impl::CountOutcome(std::string_view operation, int status) {
  const bool login = operation == "login", signup = operation == "signup";
  if ((login || signup) && status == 429)
    metrics_.GetCounter(THROTTLED, THROTTLED_HELP, {{"operation", std::string(operation)}}).Add();
  if (login && status == 401) loginsRefusedWrong_->Add();
  if (login && status == 403) loginsRefusedBanned_->Add();
  if (login && status == 200) logins_->Add();
  // Sign-up reports success as 201, not 200 as login does.
  if (signup && status == 201) signups_->Add();
  // These must match the operation names given to Wrap, plus "battle_pay" from PayBattle. A new
  // storing operation is missing from the save count until it is added here; admin changes are not
  // in the list.
  static constexpr std::string_view STORING[] = {"save_user", "purchase",   "sale",        "exchange",
                                                 "hero_steps", "ad_reward", "battle_result", "battle_pay"};
  if (status == 200 && std::find(std::begin(STORING), std::end(STORING), operation) != std::end(STORING))
    metrics_.GetCounter(SAVES, SAVES_HELP, {{"kind", std::string(operation)}}).Add();
}

// Decides who may read the metrics. A loopback address passes whatever token is set; any other
// client must send the configured token as a bearer credential.
bool MayScrapeMetrics(const std::string& remoteAddress, const std::string& authorization, const std::string& token) {
  if (IsLoopbackAddress(remoteAddress)) return true;
  constexpr std::string_view BEARER = "Bearer ";
  // An empty configured token turns remote access off; without this test, "Bearer " with nothing
  // after it would match it. The rfind from position 0 is a case-sensitive prefix check, so
  // "bearer abc" is refused, while "Bearer abc" leaves "abc" to compare.
  if (token.empty() || authorization.rfind(BEARER, 0) != 0) return false;
  // Digests of equal length: the comparison's time says nothing about the token.
  const auto given = Digest(std::string_view(authorization).substr(BEARER.size()));
  const auto wanted = Digest(token);
  return sodium_memcmp(given.data(), wanted.data(), given.size()) == 0;
}

// Registered without Wrap, so it has no duration series and does its own request counting.
void AccountServer::Impl::ServeMetrics(const httplib::Request& req, httplib::Response& res) {
  const bool allowed = MayScrapeMetrics(req.remote_addr, req.get_header_value("Authorization"), options_.metricsToken);
  if (!allowed) {
    // With no token configured no credential could help, hence 403; otherwise 401 tells the
    // scraper to send one.
    res.status = options_.metricsToken.empty() ? 403 : 401;
    res.set_content(rules::Json{{"error", options_.metricsToken.empty() ? "metrics are served to this machine only"
                                                                       : "metrics token required"}}
                        .dump(),
                    "application/json");
  } else {
    std::string text = metrics_.Render();
    // Appended as is to the registry's output, so the callback must return text in the same
    // metrics format.
    if (options_.extraMetrics) text += options_.extraMetrics();
    res.status = 200;
    res.set_content(text, metrics::CONTENT_TYPE);
  }
  // Counted after the text was rendered, so a scrape shows up only in the next one.
  CountRequest(req.method, "/metrics", res.status);
}

// Binds methods and path patterns to service calls. Handlers capture the service by reference,
// which holds because the server and the service belong to the same Impl. Start calls this once,
// after the database has opened.
void AccountServer::Impl::Routes() {
  // Yields the raw header, or an empty string when it is absent. No route judges it here; it is
  // passed on to the service call.
  auto auth = [](const httplib::Request& req) { return req.get_header_value("Authorization"); };
  AccountService& s = service_;

  http_.Get("/metrics", [this](const httplib::Request& req, httplib::Response& res) { ServeMetrics(req, res); });
  http_.Get("/v1/health", Wrap("health", "/v1/health", [&s](const httplib::Request&) { return s.Health(); }));
  http_.Get("/v1/config", Wrap("get_config", "/v1/config", [&s](const httplib::Request&) { return s.GetConfig(); }));
  // The client's address, counted by the per-address limits: behind the trusted proxy, the
  // one it names.
  auto client = [proxy = options_.trustedProxy](const httplib::Request& req) {
    // The header may occur several times, so every occurrence is collected in order before
    // ClientAddress picks the address.
    std::vector<std::string> forwarded;
    const std::size_t count = req.get_header_value_count("X-Forwarded-For");
    for (std::size_t i = 0; i < count; ++i) forwarded.push_back(req.get_header_value("X-Forwarded-For", i));
    return ClientAddress(req.remote_addr, forwarded, proxy);
  };
  http_.Post("/v1/signup", Wrap("signup", "/v1/signup", [&s, client](const httplib::Request& req) {
    return s.Signup(req.body, client(req));
  }));
  http_.Post("/v1/login", Wrap("login", "/v1/login", [&s, client](const httplib::Request& req) {
    return s.Login(req.body, client(req));
  }));
  http_.Post("/v1/logout",
             Wrap("logout", "/v1/logout", [&s, auth](const httplib::Request& req) { return s.Logout(auth(req)); }));
  // The group matches exactly one path segment, so /v1/users/bob/sale doesn't land here. GET and
  // PUT share this pattern and its route label; the method and operation labels keep their figures
  // apart.
  http_.Get(R"(/v1/users/([^/]+))", Wrap("get_user", "/v1/users/{name}", [&s, auth](const httplib::Request& req) {
    return s.GetUser(req.matches[1], auth(req));
  }));
  http_.Put(R"(/v1/users/([^/]+))", Wrap("save_user", "/v1/users/{name}", [&s, auth](const httplib::Request& req) {
    return s.PutUser(req.matches[1], auth(req), req.body);
  }));
  http_.Post(R"(/v1/users/([^/]+)/purchase)", Wrap("purchase", "/v1/users/{name}/purchase", [&s, auth](const httplib::Request& req) {
    return s.Purchase(req.matches[1], auth(req), req.body);
  }));
  http_.Post(R"(/v1/users/([^/]+)/sale)", Wrap("sale", "/v1/users/{name}/sale", [&s, auth](const httplib::Request& req) {
    return s.Sale(req.matches[1], auth(req), req.body);
  }));
  http_.Post(R"(/v1/users/([^/]+)/exchange)", Wrap("exchange", "/v1/users/{name}/exchange", [&s, auth](const httplib::Request& req) {
    return s.Exchange(req.matches[1], auth(req), req.body);
  }));
  // No body is passed on, here or for the ad reward: the service sees just the name and the
  // authorization, so nothing the client writes in the body can affect the result.
  http_.Post(R"(/v1/users/([^/]+)/hero-steps)", Wrap("hero_steps", "/v1/users/{name}/hero-steps", [&s, auth](const httplib::Request& req) {
    return s.ClaimHeroSteps(req.matches[1], auth(req));
  }));
  http_.Post(R"(/v1/users/([^/]+)/ad-reward)", Wrap("ad_reward", "/v1/users/{name}/ad-reward", [&s, auth](const httplib::Request& req) {
    return s.AdReward(req.matches[1], auth(req));
  }));
  http_.Post(R"(/v1/users/([^/]+)/battle-result)", Wrap("battle_result", "/v1/users/{name}/battle-result", [&s, auth](const httplib::Request& req) {
    return s.ReportBattle(req.matches[1], auth(req), req.body);
  }));
  http_.Post("/v1/tickets",
             Wrap("ticket", "/v1/tickets", [&s, auth](const httplib::Request& req) { return s.IssueTicket(auth(req)); }));
  http_.Get(R"(/v1/blocked/([^/]+))",
            Wrap("is_blocked", "/v1/blocked/{device}", [&s](const httplib::Request& req) { return s.IsBlocked(req.matches[1]); }));

  http_.Get("/v1/admin/config", Wrap("admin_get_config", "/v1/admin/config", [&s, auth](const httplib::Request& req) {
    return s.AdminGetConfig(auth(req));
  }));
  http_.Get("/v1/admin/rooms", Wrap("admin_rooms", "/v1/admin/rooms", [&s, auth](const httplib::Request& req) {
    return s.AdminRooms(auth(req));
  }));
  http_.Put("/v1/admin/config", Wrap("admin_put_config", "/v1/admin/config", [&s, auth](const httplib::Request& req) {
    return s.AdminPutConfig(auth(req), req.body);
  }));
  http_.Get(R"(/v1/admin/users/([^/]+))", Wrap("admin_get_user", "/v1/admin/users/{name}", [&s, auth](const httplib::Request& req) {
    return s.AdminGetUser(auth(req), req.matches[1]);
  }));
  // Shorthand for membership of the "banned" group: this makes the same service call as a PUT on
  // /v1/admin/users/{name}/groups/banned, and unban the same call as the DELETE.
  http_.Post(R"(/v1/admin/users/([^/]+)/ban)", Wrap("admin_ban", "/v1/admin/users/{name}/ban", [&s, auth](const httplib::Request& req) {
    return s.AdminSetGroup(auth(req), req.matches[1], "banned", true);
  }));
  http_.Post(R"(/v1/admin/users/([^/]+)/unban)", Wrap("admin_unban", "/v1/admin/users/{name}/unban", [&s, auth](const httplib::Request& req) {
    return s.AdminSetGroup(auth(req), req.matches[1], "banned", false);
  }));
  http_.Post(R"(/v1/admin/users/([^/]+)/revoke)", Wrap("admin_revoke", "/v1/admin/users/{name}/revoke", [&s, auth](const httplib::Request& req) {
    return s.AdminRevoke(auth(req), req.matches[1]);
  }));
  http_.Post(R"(/v1/admin/users/([^/]+)/grant)", Wrap("admin_grant", "/v1/admin/users/{name}/grant", [&s, auth](const httplib::Request& req) {
    return s.AdminGrant(auth(req), req.matches[1], req.body);
  }));
  http_.Get(R"(/v1/admin/users/([^/]+)/operations)", Wrap("admin_operations", "/v1/admin/users/{name}/operations", [&s, auth](const httplib::Request& req) {
    return s.AdminOperations(auth(req), req.matches[1]);
  }));
  http_.Post("/v1/admin/bot-credentials", Wrap("admin_bot_credential", "/v1/admin/bot-credentials", [&s, auth](const httplib::Request& req) {
    return s.AdminBotCredential(auth(req), req.body);
  }));
  // Two captures: for /v1/admin/users/bob/groups/testers, matches[1] is "bob" and matches[2] is
  // "testers".
  http_.Put(R"(/v1/admin/users/([^/]+)/groups/([^/]+))",
            Wrap("admin_add_group", "/v1/admin/users/{name}/groups/{group}", [&s, auth](const httplib::Request& req) {
              return s.AdminSetGroup(auth(req), req.matches[1], req.matches[2], true);
            }));
  http_.Delete(R"(/v1/admin/users/([^/]+)/groups/([^/]+))",
               Wrap("admin_remove_group", "/v1/admin/users/{name}/groups/{group}", [&s, auth](const httplib::Request& req) {
                 return s.AdminSetGroup(auth(req), req.matches[1], req.matches[2], false);
               }));
  http_.Put(R"(/v1/admin/blocked/([^/]+))", Wrap("admin_block", "/v1/admin/blocked/{device}", [&s, auth](const httplib::Request& req) {
    return s.AdminSetBlocked(auth(req), req.matches[1], true, req.body);
  }));
  http_.Delete(R"(/v1/admin/blocked/([^/]+))", Wrap("admin_unblock", "/v1/admin/blocked/{device}", [&s, auth](const httplib::Request& req) {
    return s.AdminSetBlocked(auth(req), req.matches[1], false);
  }));

  // Refusals made by cpp-httplib itself (unknown path, oversized body, bad request line)
  // get the same short JSON error as ours.
  http_.set_error_handler(httplib::Server::HandlerWithResponse(
      [this](const httplib::Request& req, httplib::Response& res) {
    // What no route answered (an unknown path, a request the library refused) is counted
    // here, before the answer is written; a route's own answers are counted by Wrap.
    if (req.matches.empty()) CountRequest(req.method, "unmatched", res.status);
    // A body is already there when a route gave its own error, for example a Reply with 401; it
    // must not be overwritten by the generic text.
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    res.set_content(rules::Json{{"error", ReasonOf(res.status)}}.dump(), "application/json");
    return httplib::Server::HandlerResponse::Handled;
  }));
  // Reached by what Wrap doesn't catch, such as an exception not derived from std::exception or
  // one thrown while serving the metrics.
  http_.set_exception_handler([this](const httplib::Request&, httplib::Response& res,
                                     std::exception_ptr) {
    Log(metrics::LogLine("request_failed").Add("error", "exception"));
    Send(res, InternalError());
  });
}

// Brings the service up in an order that leaves little to undo: option checks first, then the
// database, the routes and finally the listening front. On failure it returns false with the
// reason in error, which must not be null.
bool AccountServer::Impl::Start(std::string* error) {
  // The database and the routes are set up once, so a service runs once.
  if (used_) {
    *error = "an accounts service starts only once";
    return false;
  }
  // Set before the checks, so a failed Start also uses up the object and a retry needs a new one.
  used_ = true;
  // True when exactly one of the two names is empty.
  if (options_.tlsCertFile.empty() != options_.tlsKeyFile.empty()) {
    *error = "HTTPS needs both a certificate and a key";
    return false;
  }
  // The SSLServer constructor can't report a certificate or key it failed to load; this is where
  // that shows, before the database is touched.
  if (!http_.is_valid()) {
    *error = "cannot load the TLS certificate " + options_.tlsCertFile + " and key " + options_.tlsKeyFile;
    return false;
  }
  if (!service_.Open(error)) return false;
  Routes();

  http_.set_payload_max_length(options_.maxBodyBytes);
  // Only the Keep-Alive header the routes write uses these; the front enforces them.
  http_.set_keep_alive_max_count(options_.keepAliveMaxRequests);
  // The library counts in whole seconds: 5000 ms gives 5, 2999 gives 2, and 500 would give 0 and
  // is raised to 1. The front gets the exact milliseconds below.
  http_.set_keep_alive_timeout(std::max(1, options_.keepAliveTimeoutMs / 1000));

  HttpFrontLimits limits;
  // At least two workers, so a setting of 0 or 1 still lets one request proceed while another is
  // waiting on the database.
  limits.workers = std::max(2, options_.threads);
  limits.maxQueuedRequests = options_.maxQueuedRequests;
  limits.maxConnections = options_.maxConnections;
  limits.maxConnectionsPerAddress = options_.maxConnectionsPerAddress;
  limits.maxBodyBytes = options_.maxBodyBytes;
  limits.headerTimeoutMs = options_.headerTimeoutMs;
  limits.bodyTimeoutMs = options_.bodyTimeoutMs;
  limits.keepAliveTimeoutMs = options_.keepAliveTimeoutMs;
  limits.writeTimeoutMs = options_.writeTimeoutMs;
  // Zero is raised to 1, so a connection can carry at least one request.
  limits.keepAliveMaxRequests = std::max<std::size_t>(1, options_.keepAliveMaxRequests);
  limits.listenBacklog = options_.listenBacklog;
  front_ = std::make_unique<HttpFront>(http_, limits, [](int status) { return std::string(ReasonOf(status)); });
  // The observer receives only a status, so the method is passed empty and counted as "other".
  front_->SetRefusalObserver([this](int status) { CountRequest("", "unmatched", status); });
  const bool https = !options_.tlsCertFile.empty();
  // The cast holds because MakeServer builds an SSLServer whenever a certificate is named.
  if (https) front_->UseTls(static_cast<httplib::SSLServer&>(http_).ssl_context());
  // Cleans up here because started_ is still false and Stop would return at once, leaving the
  // database open.
  if (!front_->Start(options_.bind, options_.port, error)) {
    front_.reset();
    service_.Close();
    return false;
  }
  port_ = front_->Port();
  started_ = true;
  Log(metrics::LogLine("listening").Add("url", (https ? "https://" : "http://") + options_.bind + ":" + std::to_string(port_)));
  return true;
}

void AccountServer::Impl::Stop() {
  if (!started_) return;
  started_ = false;
  if (front_) {
    // The front stops before the database closes, so that requests are no longer being taken when
    // the service goes away.
    front_->Stop();
    front_.reset();
  }
  service_.Close();
  port_ = 0;
}

AccountServer::AccountServer(AccountServerOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}
// Defined here, where Impl is a complete type, as the owning pointer needs to delete it. Stop does
// nothing if the server never started or has already stopped.
AccountServer::~AccountServer() { Stop(); }
bool AccountServer::Start(std::string* error) { return impl_->Start(error); }
int AccountServer::Port() const { return impl_->Port(); }
void AccountServer::Stop() { impl_->Stop(); }
int AccountServer::PayBattle(const std::string& name, std::int64_t silver, protocol::BattleOutcome outcome) {
  return impl_->PayBattle(name, silver, outcome);
}

}  // namespace accounts

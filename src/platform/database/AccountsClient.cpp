/*
 * Sends requests to the accounts service from one worker thread and hands the answers back as
 * streams. Each operation builds a method, path, JSON body and token and passes them to Send,
 * which wraps them with Query; a subscription then puts a job in the Worker's queue, where Run
 * takes jobs in order and lends them its HttpConnection. The mutex guards the queue and the
 * stopping and running flags, and jobs run outside it. Once stopping is set, a job not yet started
 * gets a null connection instead. A process-wide default client is kept behind a mutex of its own.
 */
#include "platform/database/AccountsClient.h"

#include <chrono>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace database {

namespace {

// One request at a time over cpp-httplib; the client object lives on the worker thread.
class HttpConnection : public AccountsClient::Connection {
public:
    explicit HttpConnection(const AccountsEndpoint& endpoint)
        : http_(std::string(endpoint.https ? "https://" : "http://") +
                (endpoint.host.find(':') != std::string::npos ? "[" + endpoint.host + "]" : endpoint.host) + ":" +
                std::to_string(endpoint.port)),
          refusePlain_(!endpoint.https && !endpoint.insecure && !AccountsClient::IsLoopbackHost(endpoint.host)),
          host_(endpoint.host) {
        if (endpoint.https && !endpoint.caFile.empty()) http_.set_ca_cert_path(endpoint.caFile.c_str());
        // Splits a time into whole seconds and microseconds: 2.5 becomes 2 and 500000, and a
        // negative value counts as 0.
        const auto split = [](double seconds, time_t& whole, time_t& micros) {
            if (seconds < 0) seconds = 0;
            whole = static_cast<time_t>(seconds);
            micros = static_cast<time_t>((seconds - static_cast<double>(whole)) * 1e6);
        };
        time_t s = 0, us = 0;
        split(endpoint.connectTimeoutSeconds, s, us);
        http_.set_connection_timeout(s, us);
        split(endpoint.readTimeoutSeconds, s, us);
        http_.set_read_timeout(s, us);
        http_.set_write_timeout(s, us);
    }

    HttpResponse Send(const HttpRequest& request) override {
        if (refusePlain_) {
            // A session token or a password must not cross a network in the clear.
            HttpResponse refused;
            refused.error = "plain HTTP to " + host_ + " refused: use an https:// address (or --insecure)";
            return refused;
        }
        httplib::Headers headers;
        if (!request.bearerToken.empty()) headers.emplace("Authorization", "Bearer " + request.bearerToken);
        const char* type = "application/json";
        httplib::Result result = [&] {
            if (request.method == "POST") return http_.Post(request.path.c_str(), headers, request.body, type);
            if (request.method == "PUT") return http_.Put(request.path.c_str(), headers, request.body, type);
            if (request.method == "DELETE") return http_.Delete(request.path.c_str(), headers, request.body, type);
            // A method other than the three above goes out as GET, and its body is not sent.
            return http_.Get(request.path.c_str(), headers);
        }();
        HttpResponse response;
        // No result means that no HTTP answer came back at all. A reply such as 404 is a result
        // and travels on as status and body, with error left alone.
        if (!result) {
            response.error = "accounts service unreachable: " + httplib::to_string(result.error());
            return response;
        }
        response.status = result->status;
        response.body = result->body;
        return response;
    }

private:
    httplib::Client http_;
    bool refusePlain_;
    std::string host_;
};

std::string UserOperationPath(const std::string& name, const char* operation) {
    return "/v1/users/" + AccountsClient::EscapeSegment(name) + "/" + operation;
}

}  // namespace

struct AccountsClient::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void(Connection*)>> jobs;
    bool stopping = false;
    bool running = false;  // a job is being sent
    std::condition_variable idle;
    std::thread thread;

    void Run(AccountsEndpoint endpoint) {
        HttpConnection connection(endpoint);
        for (;;) {
            std::function<void(Connection*)> job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !jobs.empty(); });
                if (stopping) break;
                job = std::move(jobs.front());
                jobs.pop_front();
                // Set under the same lock that pops the job, so WaitIdle cannot find an empty
                // queue and nothing running while a request is about to be sent.
                running = true;
            }
            job(&connection);
            {
                std::lock_guard lock(mutex);
                running = false;
            }
            idle.notify_all();
        }
        // Whatever was not sent gets its error, so no subscriber waits forever.
        std::deque<std::function<void(Connection*)>> left;
        {
            std::lock_guard lock(mutex);
            left.swap(jobs);
        }
        // Called without the lock, because a subscriber may react to the error by queueing again,
        // which takes the mutex.
        for (auto& job : left) job(nullptr);
    }
};

AccountsClient::AccountsClient(AccountsEndpoint endpoint)
    : endpoint_(std::move(endpoint)), worker_(std::make_shared<Worker>()) {
    worker_->thread = std::thread([worker = worker_.get(), e = endpoint_] { worker->Run(e); });
}

// Joining waits for a request already being sent, so this can block until that call returns. It
// must not run on the worker thread, which cannot join itself.
AccountsClient::~AccountsClient() {
    {
        std::lock_guard lock(worker_->mutex);
        worker_->stopping = true;
    }
    worker_->wake.notify_all();
    if (worker_->thread.joinable()) worker_->thread.join();
}

// Returns true at once when nothing is queued or running. Jobs queued during the wait are waited
// for too, and a call from inside a job can only time out.
bool AccountsClient::WaitIdle(double timeoutSeconds) const {
    std::unique_lock lock(worker_->mutex);
    return worker_->idle.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                                  [w = worker_.get()] { return w->jobs.empty() && !w->running; });
}

void AccountsClient::Enqueue(const std::shared_ptr<Worker>& worker, std::function<void(Connection*)> job) {
    {
        std::lock_guard lock(worker->mutex);
        // The flag is set under this mutex, so a job is either queued before the worker's last
        // swap or refused here; none is left behind.
        if (!worker->stopping) {
            worker->jobs.push_back(std::move(job));
            // A moved-from std::function is in an unspecified state, so it is emptied explicitly
            // for the test below.
            job = nullptr;
        }
    }
    if (job) {
        job(nullptr);
        return;
    }
    worker->wake.notify_one();
}

rx::Observable<HttpResponse> AccountsClient::Send(HttpRequest request) const {
    return Query<HttpResponse>([request = std::move(request)](Connection& c) { return c.Send(request); });
}

rx::Observable<HttpResponse> AccountsClient::Purchase(const std::string& name, const std::string& token,
                                                      const std::string& tank) const {
    // The body is built at the call, not at subscription, so dump() throwing on a tank that is not
    // valid UTF-8 reaches the caller directly.
    return Send({"POST", UserOperationPath(name, "purchase"), nlohmann::json{{"tank", tank}}.dump(), token});
}

rx::Observable<HttpResponse> AccountsClient::Sale(const std::string& name, const std::string& token,
                                                  const std::string& tank) const {
    return Send({"POST", UserOperationPath(name, "sale"), nlohmann::json{{"tank", tank}}.dump(), token});
}

rx::Observable<HttpResponse> AccountsClient::Exchange(const std::string& name, const std::string& token,
                                                      int offer) const {
    return Send({"POST", UserOperationPath(name, "exchange"), nlohmann::json{{"offer", offer}}.dump(), token});
}

rx::Observable<HttpResponse> AccountsClient::ClaimHeroSteps(const std::string& name, const std::string& token) const {
    return Send({"POST", UserOperationPath(name, "hero-steps"), "{}", token});
}

rx::Observable<HttpResponse> AccountsClient::ClaimAdReward(const std::string& name, const std::string& token) const {
    return Send({"POST", UserOperationPath(name, "ad-reward"), "{}", token});
}

rx::Observable<HttpResponse> AccountsClient::ReportBattle(const std::string& name, const std::string& token,
                                                        int silver, protocol::BattleOutcome outcome) const {
    const bool won = outcome == protocol::BattleOutcome::Won, draw = outcome == protocol::BattleOutcome::Draw;
    // Only a number and booleans go in, so nothing needs escaping. 120 silver and a draw give
    // {"silver":120,"won":false,"draw":true}; an outcome that is neither sends false for both.
    const std::string body = std::string("{\"silver\":") + std::to_string(silver) + ",\"won\":" + (won ? "true" : "false") +
                             ",\"draw\":" + (draw ? "true" : "false") + "}";
    return Send({"POST", UserOperationPath(name, "battle-result"), body, token});
}

rx::Observable<HttpResponse> AccountsClient::RequestTicket(const std::string& token) const {
    return Send({"POST", "/v1/tickets", "{}", token});
}

bool AccountsClient::IsLoopbackHost(const std::string& host) {
    return host.rfind("127.", 0) == 0 || host == "localhost" || host == "::1" || host == "[::1]";
}

// Works byte by byte, so "é" in UTF-8 (C3 A9) becomes "%C3%A9".
std::string AccountsClient::EscapeSegment(std::string_view segment) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(segment.size() * 3);
    for (const char ch : segment) {
        // Where char is signed, a byte above 127 would otherwise give a negative index into HEX.
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

namespace {
std::mutex defaultMutex;
// Returns a reference to the shared slot, so callers hold defaultMutex while they use it.
std::shared_ptr<AccountsClient>& DefaultSlot() {
    static std::shared_ptr<AccountsClient> slot;
    return slot;
}
}  // namespace

std::shared_ptr<AccountsClient> AccountsClient::DefaultInstance() {
    std::lock_guard lock(defaultMutex);
    auto& slot = DefaultSlot();
    if (!slot) slot = std::make_shared<AccountsClient>(AccountsEndpoint{});
    return slot;
}

void AccountsClient::SetDefaultInstance(std::shared_ptr<AccountsClient> client) {
    // Declared outside the locked block so that it outlives the guard. Dropping the last reference
    // joins the worker, and a subscriber there that calls DefaultInstance would otherwise wait for
    // defaultMutex forever.
    std::shared_ptr<AccountsClient> previous;
    {
        std::lock_guard lock(defaultMutex);
        previous = std::exchange(DefaultSlot(), std::move(client));
    }
    // `previous` stops its worker here, outside the lock.
}

}  // namespace database

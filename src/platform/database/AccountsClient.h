#pragma once
// The client of the accounts service (HTTP with JSON bodies). Requests run one after another
// on a worker thread of the client, so the frame loop never waits on the network. Every
// answer is one value on a cold stream: each subscription sends its own request, and the value
// arrives on the worker thread; consumers re-deliver it on the main thread
// (ObserveOnMainThread) before they touch game state.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "protocol/BattleOutcome.h"
#include "platform/database/HttpExchange.h"
#include "platform/rx/Observable.h"

namespace database {

struct AccountsEndpoint {
    std::string host = "127.0.0.1";
    int port = 8080;
    // HTTPS, verifying the service's certificate (against caFile when set, else the system's
    // authorities). Plain HTTP goes to loopback only, unless `insecure` allows it anywhere.
    bool https = false;
    std::string caFile;
    bool insecure = false;
    double connectTimeoutSeconds = 3;
    double readTimeoutSeconds = 10;
};

class AccountsClient {
public:
    // A blocking channel to the service, lent to work that runs on the worker thread.
    class Connection {
    public:
        virtual ~Connection() = default;
        virtual HttpResponse Send(const HttpRequest& request) = 0;
    };

    explicit AccountsClient(AccountsEndpoint endpoint);
    // Stops the worker; requests not sent yet end their streams with an error.
    ~AccountsClient();
    AccountsClient(const AccountsClient&) = delete;
    AccountsClient& operator=(const AccountsClient&) = delete;

    const AccountsEndpoint& endpoint() const { return endpoint_; }

    // A cold single-value stream: each subscription queues `work` on the worker thread, which
    // emits its result and completes; an exception thrown by `work` becomes the stream's
    // error. Disposing the subscription before the work ran drops the work.
    template <class T>
    rx::Observable<T> Query(std::function<T(Connection&)> work) const;

    // Waits until every request queued so far has been sent and answered (a last save before
    // the game quits). False when `timeoutSeconds` passed first.
    bool WaitIdle(double timeoutSeconds) const;

    // One request; the answer (also a refusal or an unreachable service) is the value.
    rx::Observable<HttpResponse> Send(HttpRequest request) const;

    // The operations of the service that change balances and ownership, and the room ticket.
    // Each answers with the service's reply: 200 with the whole new user record, or a refusal
    // ({"error"}) that changed nothing. `token` is the session token of `name`.
    rx::Observable<HttpResponse> Purchase(const std::string& name, const std::string& token,
                                          const std::string& tank) const;
    rx::Observable<HttpResponse> Sale(const std::string& name, const std::string& token,
                                      const std::string& tank) const;
    rx::Observable<HttpResponse> Exchange(const std::string& name, const std::string& token, int offer) const;
    rx::Observable<HttpResponse> ClaimHeroSteps(const std::string& name, const std::string& token) const;
    rx::Observable<HttpResponse> ClaimAdReward(const std::string& name, const std::string& token) const;
    // The player's own report of a battle's pay (paid only by a service that takes them).
    rx::Observable<HttpResponse> ReportBattle(const std::string& name, const std::string& token, int silver,
                                              protocol::BattleOutcome outcome) const;
    // {"ticket", "name", "expiresAt"}: a room ticket for the session's player.
    rx::Observable<HttpResponse> RequestTicket(const std::string& token) const;

    // Whether plain HTTP may go to this host: loopback only ("127.x.x.x", "localhost", "::1").
    static bool IsLoopbackHost(const std::string& host);

    // Percent-escapes one path segment (user names are UTF-8 and may hold anything).
    static std::string EscapeSegment(std::string_view segment);

    // The process-wide client the game talks through. The application points it at the
    // embedded or remote service at start; until then it is a client of 127.0.0.1:8080.
    static std::shared_ptr<AccountsClient> DefaultInstance();
    static void SetDefaultInstance(std::shared_ptr<AccountsClient> client);

private:
    struct Worker;
    // Queues a job; the job gets null when the client stops before running it.
    static void Enqueue(const std::shared_ptr<Worker>& worker, std::function<void(Connection*)> job);
    static std::shared_ptr<Worker> Lock(const std::weak_ptr<Worker>& worker) { return worker.lock(); }

    AccountsEndpoint endpoint_;
    std::shared_ptr<Worker> worker_;
};

template <class T>
rx::Observable<T> AccountsClient::Query(std::function<T(Connection&)> work) const {
    std::weak_ptr<Worker> weak = worker_;
    return rx::Observable<T>::Create([weak, work](rx::Observer<T> o) -> rx::Subscription {
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        std::shared_ptr<Worker> worker = Lock(weak);
        if (!worker) {
            o.OnError(rx::MakeError("accounts client stopped"));
            return {};
        }
        Enqueue(worker, [o, work, cancelled](Connection* connection) {
            if (cancelled->load(std::memory_order_acquire)) return;
            if (!connection) {
                o.OnError(rx::MakeError("accounts client stopped"));
                return;
            }
            try {
                T value = work(*connection);
                o.OnNext(value);
                o.OnCompleted();
            } catch (...) {
                o.OnError(std::current_exception());
            }
        });
        return rx::Subscription([cancelled] { cancelled->store(true, std::memory_order_release); });
    });
}

}  // namespace database

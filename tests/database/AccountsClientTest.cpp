// The accounts client against the real service on loopback.
#include <fstream>
#include <atomic>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "platform/database/AccountsClient.h"
#include "platform/database/DeviceId.h"
#include "tests/accounts/AccountTestServer.h"

namespace {

using database::AccountsClient;
using database::HttpRequest;
using database::HttpResponse;

// Waits for the one value of a stream (it arrives on the client's worker thread).
template <class T>
T Await(const rx::Observable<T>& stream) {
    // Shared with both callbacks, so the promise lives as long as the stream may still call them,
    // even after this function has returned.
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    // An error is stored as an exception, which get() rethrows on the test's thread; that is what
    // lets tests put EXPECT_THROW around Await. A stream must deliver one value or one error,
    // since setting a promise twice throws.
    stream.Subscribe([promise](const T& v) { promise->set_value(v); },
                     [promise](rx::Error e) { promise->set_exception(e); });
    EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    return future.get();
}

class AccountsClientTest : public accounts::testing::AccountServiceTest {
protected:
    void SetUp() override {
        AccountServiceTest::SetUp();
        database::AccountsEndpoint endpoint;
        // Read after the base class's SetUp, because the port comes from the running server.
        endpoint.port = server_->Port();
        accountsClient_ = std::make_unique<AccountsClient>(endpoint);
    }
    std::unique_ptr<AccountsClient> accountsClient_;
};

// Send only describes the request; subscribing sends it. The first one takes the name, so the
// second meets a conflict (409). A stream that replayed its first answer would show 201 twice.
TEST_F(AccountsClientTest, EverySubscriptionSendsItsOwnRequest) {
    const auto signup = accountsClient_->Send(
        HttpRequest{"POST", "/v1/signup", R"({"name":"Борис","password":"secret-pw"})", ""});
    EXPECT_EQ(Await(signup).status, 201);
    EXPECT_EQ(Await(signup).status, 409);  // the same stream again: a second request
}

TEST_F(AccountsClientTest, EscapedUtf8NamesReachTheirRecord) {
    const std::string token = NewAccount("Борис Годунов");
    // The space and the Cyrillic letters cannot stand raw in a URL path, so the segment is escaped
    // before it is joined to it.
    const HttpResponse r = Await(accountsClient_->Send(
        HttpRequest{"GET", "/v1/users/" + AccountsClient::EscapeSegment("Борис Годунов"), "", token}));
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_NE(r.body.find("Борис Годунов"), std::string::npos);
}

// A failed connection arrives as an ordinary value and not as a stream error, so Await returns
// here. Callers have to look at reached() before they trust the status.
TEST_F(AccountsClientTest, UnreachableServiceIsAnAnswerWithoutStatus) {
    server_->Stop();
    const HttpResponse r = Await(accountsClient_->Send(HttpRequest{"GET", "/v1/health", "", ""}));
    EXPECT_FALSE(r.reached());
    EXPECT_FALSE(r.error.empty());
}

// Unlike a failed connection, an exception thrown by the work itself travels through the stream's
// error callback with its type kept.
TEST_F(AccountsClientTest, ThrowingWorkBecomesTheStreamError) {
    const auto failing = accountsClient_->Query<int>([](AccountsClient::Connection&) -> int {
        throw std::runtime_error("bad answer");
    });
    EXPECT_THROW(Await(failing), std::runtime_error);
}

TEST_F(AccountsClientTest, StoppedClientFailsInsteadOfHanging) {
    auto stream = accountsClient_->Send(HttpRequest{"GET", "/v1/health", "", ""});
    // The stream outlives its client and is subscribed to only afterwards, inside Await. It must
    // report an error then, as no worker is left to answer.
    accountsClient_.reset();
    EXPECT_THROW(Await(stream), std::runtime_error);
}

TEST_F(AccountsClientTest, WaitIdleReturnsOnceQueuedRequestsAreAnswered) {
    // A save fired and forgotten just before quitting must still reach the service.
    std::atomic<int> answered{0};
    // The pause keeps the work unfinished when WaitIdle is called, so a WaitIdle that returned
    // early would find fewer than 2 answers. The lambda refers to a local of this test, which is
    // one more reason to wait before leaving.
    auto slow = accountsClient_->Query<int>([&](AccountsClient::Connection& c) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        c.Send(HttpRequest{"GET", "/v1/health", "", ""});
        return ++answered;
    });
    // Two subscriptions to one stream queue the work twice, hence the 2 expected below.
    slow.Subscribe([](int) {});
    slow.Subscribe([](int) {});
    EXPECT_TRUE(accountsClient_->WaitIdle(10));
    EXPECT_EQ(answered.load(), 2);
    // 0.01 s is far shorter than one of the jobs above, so true means the queue was already empty.
    EXPECT_TRUE(accountsClient_->WaitIdle(0.01)) << "nothing left: at once";
}

TEST(DeviceId, KeyedHashOfTheMachineIdNotTheIdItself) {
    const std::string a = database::DeviceId::FromMachineId("0123456789abcdef0123456789abcdef");
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a, database::DeviceId::FromMachineId("0123456789abcdef0123456789abcdef"));
    EXPECT_NE(a, database::DeviceId::FromMachineId("0123456789abcdef0123456789abcdee"));
    // The result is as long as the id that went in, 32 characters, so its size alone would not
    // show that the id was changed.
    EXPECT_NE(a, "0123456789abcdef0123456789abcdef");
    const std::string derived = database::DeviceId::Derive();
    EXPECT_EQ(derived.size(), 32u);
    std::ifstream in("/etc/machine-id");
    std::string machineId;
    // Without a readable, non-empty machine id only the length of the derived value is checked;
    // its stability is not promised there.
    if (in && std::getline(in, machineId) && !machineId.empty()) {
        EXPECT_EQ(derived, database::DeviceId::Derive());  // stable on a machine with an id
        EXPECT_EQ(derived.find(machineId), std::string::npos);
    }
}

}  // namespace

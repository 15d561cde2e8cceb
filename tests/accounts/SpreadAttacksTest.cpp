// Attacks spread over many addresses or threads: guesses at one account from sixty
// addresses, sign-ups racing for the last places, and addresses forged in a proxy's header.
#include <atomic>
#include <thread>
#include <vector>

#include "server/accounts/ForwardedFor.h"
#include "server/accounts/LoginBackoff.h"
#include "server/accounts/LoginThrottle.h"
#include "tests/accounts/AccountTestServer.h"

namespace accounts::testing {
namespace {

using std::chrono::seconds;

TEST_P(AccountServiceTest, GuessesSpreadOverManyAddressesAreSlowedWhileTheOwnerKeepsItsSession) {
  AccountServerOptions options = Options();
  options.loginFailuresPerAccount = 10;
  options.loginFailuresPerAddress = 0;   // each address guesses little: only the account counts
  options.loginFailuresPerName = 20;
  options.loginBackoffBaseSeconds = 600;  // no wait ends during the test
  options.loginNameBackoffMaxSeconds = 600;
  options.loginFailureWindowSeconds = 3600;
  StartWith(options);
  const std::string session = NewAccount("target", "right-pw-1");
  NewAccount("bystander", "right-pw-2");

  int answered = 0, throttled = 0;
  for (int address = 0; address < 60; ++address) {
    Client attacker(server_->Port(), "127.0.1." + std::to_string(address + 1));
    for (int guess = 0; guess < 10; ++guess) {
      const Answer a = attacker.Login("target", "guess-" + std::to_string(address * 10 + guess));
      ASSERT_TRUE(a.status == 401 || a.status == 429) << a.status;
      answered += a.status == 401;
      throttled += a.status == 429;
    }
  }
  // 20 guesses get a password check, then the account waits: one guess at most per wait.
  EXPECT_EQ(answered, 20);
  EXPECT_EQ(throttled, 580);
  // The owner's remembered session is not a password attempt: it goes on working.
  EXPECT_EQ(client_->Get("/v1/users/target", session).status, 200);
  // The wait is the account's, not every account's.
  Client elsewhere(server_->Port(), "127.0.2.1");
  EXPECT_EQ(elsewhere.Login("bystander", "right-pw-2").status, 200);
  const Answer waiting = elsewhere.Login("target", "right-pw-1");
  EXPECT_EQ(waiting.status, 429);
}

// Past the wait the right password logs in and starts the count afresh (on the limit's own
// clock: the service uses the same class).
TEST(LoginBackoff, AnAccountsWaitEndsAndTheRightPasswordClearsIt) {
  LoginBackoff perName(20, seconds(2), seconds(120), seconds(3600));
  const auto t0 = LoginBackoff::Clock::time_point() + seconds(1000);
  for (int i = 0; i < 20; ++i) perName.RecordFailure("target", t0);
  EXPECT_EQ(perName.RetryAfter("target", t0), 2);
  EXPECT_EQ(perName.RetryAfter("target", t0 + seconds(2)), 0);  // the owner may try now
  perName.RecordSuccess("target");
  perName.RecordFailure("target", t0 + seconds(3));
  EXPECT_EQ(perName.RetryAfter("target", t0 + seconds(3)), 0);  // one failure, none waiting
}

TEST(AttemptLimits, TakeCountsOnlyWhileTheLimitHasRoom) {
  LoginThrottle throttle(3, seconds(3600));
  const auto t0 = LoginThrottle::Clock::time_point() + seconds(1000);
  EXPECT_EQ(throttle.Take("k", t0), 0);
  EXPECT_EQ(throttle.Take("k", t0), 0);
  EXPECT_EQ(throttle.Take("k", t0), 0);
  EXPECT_GT(throttle.Take("k", t0), 0);
  EXPECT_GT(throttle.Take("k", t0), 0);
  // Refused takes did not fill the bucket further: one place is back after a third of the window.
  EXPECT_EQ(throttle.Take("k", t0 + seconds(1200)), 0);
  EXPECT_GT(throttle.Take("k", t0 + seconds(1200)), 0);
}

TEST_P(AccountServiceTest, RacingSignUpsNeverPassTheServicesCap) {
  AccountServerOptions options = Options();
  options.signupsPerAddress = 0;
  options.signupsTotal = 5;
  options.signupWindowSeconds = 3600;
  options.threads = 32;
  options.maxConcurrentHashes = 32;
  StartWith(options);
  constexpr int RACERS = 32;
  std::atomic<int> created{0}, refused{0}, other{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> racers;
  for (int i = 0; i < RACERS; ++i) {
    racers.emplace_back([&, i] {
      Client client(server_->Port(), "127.0.3." + std::to_string(i + 1));
      while (!go.load()) std::this_thread::yield();
      const Answer a = client.Signup("racer" + std::to_string(i), "secret-pw");
      (a.status == 201 ? created : a.status == 429 ? refused : other)++;
    });
  }
  go = true;
  for (auto& racer : racers) racer.join();
  EXPECT_EQ(created.load(), 5);
  EXPECT_EQ(refused.load(), RACERS - 5);
  EXPECT_EQ(other.load(), 0);
}

TEST(ForwardedFor, OnlyTheTrustedProxyNamesItsClient) {
  const std::string proxy = "127.0.0.9";
  struct Case {
    std::string peer;
    std::vector<std::string> headers;
    std::string trusted;
    std::string client;
  };
  const std::vector<Case> cases = {
      {"127.0.0.9", {"203.0.113.7"}, proxy, "203.0.113.7"},
      {"127.0.0.9", {"1.1.1.1, 203.0.113.7"}, proxy, "203.0.113.7"},  // the left is the client's own word
      {"127.0.0.9", {"1.1.1.1", "203.0.113.7"}, proxy, "203.0.113.7"},  // two headers: the last counts
      {"127.0.0.9", {"203.0.113.7, 127.0.0.9"}, proxy, "203.0.113.7"},  // the proxy's own entry skipped
      {"127.0.0.9", {" 2001:DB8::1 "}, proxy, "2001:db8::1"},
      {"127.0.0.9", {"203.0.113.7, not-an-address"}, proxy, "127.0.0.9"},
      {"127.0.0.9", {}, proxy, "127.0.0.9"},
      {"127.0.0.5", {"203.0.113.7"}, proxy, "127.0.0.5"},  // not the proxy: the header is ignored
      {"127.0.0.9", {"203.0.113.7"}, "", "127.0.0.9"},     // no proxy trusted
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClientAddress(c.peer, c.headers, c.trusted), c.client)
        << c.peer << " " << (c.headers.empty() ? "" : c.headers.back());
  }
}

TEST_P(AccountServiceTest, ForwardedAddressesCountOnlyFromTheTrustedProxy) {
  AccountServerOptions options = Options();
  options.signupsPerAddress = 1;
  options.trustedProxy = "127.0.0.9";
  StartWith(options);
  // Through the proxy, two players at two addresses each get their sign-up...
  Client first(server_->Port(), "127.0.0.9");
  first.AddHeader("X-Forwarded-For", "203.0.113.1");
  Client second(server_->Port(), "127.0.0.9");
  second.AddHeader("X-Forwarded-For", "203.0.113.2");
  EXPECT_EQ(first.Signup("behind1", "secret-pw").status, 201);
  EXPECT_EQ(second.Signup("behind2", "secret-pw").status, 201);
  EXPECT_EQ(first.Signup("behind3", "secret-pw").status, 429);  // ...and one each
  // A client that is not the proxy cannot pose as new addresses with the header.
  Client forger(server_->Port(), "127.0.0.5");
  forger.AddHeader("X-Forwarded-For", "198.51.100.1");
  EXPECT_EQ(forger.Signup("forged1", "secret-pw").status, 201);
  Client forgerAgain(server_->Port(), "127.0.0.5");
  forgerAgain.AddHeader("X-Forwarded-For", "198.51.100.2");
  EXPECT_EQ(forgerAgain.Signup("forged2", "secret-pw").status, 429);
}

}  // namespace
}  // namespace accounts::testing

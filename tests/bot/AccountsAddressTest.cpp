// Where `tanks` looks for its accounts service, and whether it speaks HTTPS there: plain HTTP
// only to this machine, unless --insecure. No request is sent.

#include <gtest/gtest.h>

#include "app/AccountsSession.h"
#include "app/CommandLine.h"
#include "platform/database/AccountsClient.h"

namespace {

// Each row runs through the real parser and then AccountsSession::Start. The outcome is read back
// from the default AccountsClient, which Start has set up by the time it returns true.
TEST(AccountsAddress, RemoteServicesAreReachedOverHttps) {
    struct Case {
        std::vector<std::string> args;
        std::string host;
        int port;
        bool https;
        bool insecure;
    };
    const std::vector<Case> cases = {
        {{"--accounts", "https://accounts.example.org:8443"}, "accounts.example.org", 8443, true, false},
        {{"--accounts", "127.0.0.1:9000"}, "127.0.0.1", 9000, false, false},
        {{"--accounts", "http://192.0.2.5:8080", "--insecure"}, "192.0.2.5", 8080, false, true},
        {{"--server", "192.0.2.5:5055"}, "192.0.2.5", 8080, true, false},
        {{"--server", "192.0.2.5:5055", "--insecure"}, "192.0.2.5", 8080, false, true},
        {{"--server", "127.0.0.1:5055"}, "127.0.0.1", 8080, false, false},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto cl = app::ParseCommandLine(c.args, error);
        ASSERT_TRUE(cl) << error;
        app::AccountsSession session;
        ASSERT_TRUE(session.Start(cl->accounts, cl->server, "", error, cl->insecure)) << error;
        const auto& endpoint = database::AccountsClient::DefaultInstance()->endpoint();
        EXPECT_EQ(endpoint.host, c.host) << c.args[1];
        EXPECT_EQ(endpoint.port, c.port) << c.args[1];
        EXPECT_EQ(endpoint.https, c.https) << c.args[1];
        EXPECT_EQ(endpoint.insecure, c.insecure) << c.args[1];
    }
    // The default client is shared by the whole process, so the last row's endpoint must not stay
    // behind for other tests.
    database::AccountsClient::SetDefaultInstance(nullptr);
    std::string error;
    app::AccountsSession session;
    // A scheme that is neither http nor https makes Start fail with a message.
    EXPECT_FALSE(session.Start("ftp://x:1", "", "", error));
    EXPECT_FALSE(error.empty());
}

}  // namespace

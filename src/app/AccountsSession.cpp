/*
 * Chooses the accounts service for this run and installs a client for it as the process-wide
 * default. An explicit address wins over the room server's host, and with neither a service is
 * started in this process and owned by the session. Its port is known only after it has started,
 * so the client is created last. The session must outlive the use of an embedded service, because
 * destroying it stops that service.
 */
#include "app/AccountsSession.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>

#include "platform/database/AccountsClient.h"
#include "platform/engine/Log.h"
#include "platform/engine/UserPaths.h"
#include "server/accounts/AccountServer.h"
#include "server/accounts/AccountServerOptions.h"
#include "server/tickets/RoomTicket.h"

namespace app {

namespace {

// Splits at the last colon, so a host may contain colons itself: "[::1]:8080" gives "[::1]" and
// 8080. The digits must run to the end of the text, which refuses "host:80x", and the port must
// lie in 1 to 65535. The outputs may already be written when it returns false.
bool SplitHostPort(const std::string& text, std::string& host, int& port) {
    size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = text.substr(0, colon);
    const char* first = text.data() + colon + 1;
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(first, last, port);
    return ec == std::errc() && end == last && port > 0 && port < 65536;
}

}  // namespace

AccountsSession::AccountsSession() = default;

AccountsSession::~AccountsSession() {
    if (embedded_) embedded_->Stop();
}

int AccountsSession::EmbeddedPort() const { return embedded_ ? embedded_->Port() : 0; }

std::string AccountsSession::DefaultDatabasePath() { return (engine::UserDataDir() / "accounts.db").string(); }

std::string AccountsSession::DefaultTicketKeyPath() { return (engine::UserDataDir() / "ticket.key").string(); }

bool AccountsSession::Start(const std::string& accountsAddress, const std::string& roomServer,
                            const std::string& assetDir, std::string& error, bool insecure) {
    database::AccountsEndpoint endpoint;
    endpoint.insecure = insecure;
    if (!accountsAddress.empty()) {
        std::string address = accountsAddress;
        for (const char* scheme : {"https://", "http://"}) {
            if (address.rfind(scheme, 0) == 0) {
                endpoint.https = scheme[4] == 's';
                address = address.substr(std::char_traits<char>::length(scheme));
            }
        }
        // Another scheme ("ftp://") or a path would otherwise pass for part of the host.
        if (address.find('/') != std::string::npos || !SplitHostPort(address, endpoint.host, endpoint.port)) {
            error = "--accounts needs [https://]HOST:PORT, not \"" + accountsAddress + "\"";
            return false;
        }
    } else if (!roomServer.empty()) {
        // A deployed tanks-server runs both services on one host.
        int ignored = 0;
        // The room port must be valid too, though only the host is kept: "myhost:7777" leads to
        // myhost on the accounts service's default port.
        if (!SplitHostPort(roomServer, endpoint.host, ignored)) {
            error = "--server needs HOST:PORT, not \"" + roomServer + "\"";
            return false;
        }
        endpoint.port = accounts::DEFAULT_HTTP_PORT;
        // Off this machine the service is expected to speak HTTPS (tanks-server --tls-cert).
        endpoint.https = !database::AccountsClient::IsLoopbackHost(endpoint.host) && !insecure;
    } else {
        accounts::AccountServerOptions options;
        options.bind = "127.0.0.1";
        // Port 0 lets the system pick a free one, so several games can run side by side without a
        // clash over a fixed port.
        options.port = 0;
        options.dbPath = DefaultDatabasePath();
        options.seedConfigPath = (std::filesystem::path(assetDir) / "config.json").string();
        options.threads = 8;
        // This service is the one player's own: its battles (the offline drill among them) are
        // paid as its game reports them.
        options.acceptClientBattleResults = true;
        options.log = [](const std::string& line) { engine::Log::Info("accounts: " + line); };
        std::error_code ec;
        // The error_code overload keeps a failure here from throwing.
        std::filesystem::create_directories(std::filesystem::path(options.dbPath).parent_path(), ec);
        // The embedded service issues room tickets too, under a key of this user's own.
        tickets::Key key{};
        std::string keyError;
        // A missing key is not fatal: the service still starts, only without a ticket key, and the
        // log says why.
        if (tickets::LoadOrCreateKeyFile(DefaultTicketKeyPath(), &key, &keyError)) {
            options.ticketKey = key;
        } else {
            engine::Log::Warning("accounts: no room tickets: " + keyError);
        }
        embedded_ = std::make_unique<accounts::AccountServer>(options);
        if (!embedded_->Start(&error)) {
            error = "accounts service: " + error;
            // Dropping the failed service makes EmbeddedPort() report 0 and leaves the destructor
            // nothing to stop.
            embedded_.reset();
            return false;
        }
        endpoint.port = embedded_->Port();
    }
    // Reached only on success; each failure above returns first and leaves the previous default
    // client in place.
    database::AccountsClient::SetDefaultInstance(std::make_shared<database::AccountsClient>(endpoint));
    return true;
}

}  // namespace app

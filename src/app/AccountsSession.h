#pragma once
// Where the game's accounts live for one run of `tanks`: the service named by --accounts
// [https://]HOST:PORT, else the accounts service of the --server host (port 8080, HTTPS
// unless that host is loopback or `insecure`), else one
// started inside this process on loopback with its database and its room-ticket key in the
// user's data folder. Plain HTTP goes to loopback only, unless `insecure`.

#include <memory>
#include <string>

namespace accounts {
class AccountServer;
}

namespace app {

class AccountsSession {
public:
    AccountsSession();
    ~AccountsSession();
    AccountsSession(const AccountsSession&) = delete;
    AccountsSession& operator=(const AccountsSession&) = delete;

    // Points the game's accounts client at the service. False with `error` when the embedded
    // service cannot start or the address is invalid.
    bool Start(const std::string& accountsAddress, const std::string& roomServer, const std::string& assetDir,
               std::string& error, bool insecure = false);
    int EmbeddedPort() const;

    // $XDG_DATA_HOME/tanks/accounts.db (or ~/.local/share/tanks/accounts.db).
    static std::string DefaultDatabasePath();
    // $XDG_DATA_HOME/tanks/ticket.key: the embedded service's room-ticket key (mode 0600).
    static std::string DefaultTicketKeyPath();

private:
    std::unique_ptr<accounts::AccountServer> embedded_;
};

}  // namespace app

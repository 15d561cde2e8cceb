#pragma once
// "Remember me" of the login form: the name and the session token of the last login, in a file
// only the user can read (mode 0600, in the user's data folder). The password itself is never
// kept; the service can revoke the token (operators, a new login that replaces it).

#include <filesystem>
#include <optional>
#include <string>

class RememberedSession {
public:
    struct Entry {
        std::string name;
        std::string token;
    };

    // An empty path means DefaultFile().
    explicit RememberedSession(std::filesystem::path file = {});

    // $XDG_DATA_HOME/tanks/session.json, else ~/.local/share/tanks/session.json.
    static std::filesystem::path DefaultFile();

    // The remembered session; none when there is no readable one.
    std::optional<Entry> Load() const;
    // Replaces the file (written beside it with mode 0600, then renamed over it). False, with a
    // log line, when it cannot be written.
    bool Save(const Entry& entry) const;
    void Forget() const;

    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
};

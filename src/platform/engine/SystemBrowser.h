#pragma once
// The system browser: opens a web address in the user's own browser. By default it runs
// xdg-open directly (no shell, the address as one argument), so nothing in the address is
// ever read as a command. A test or a build without a desktop installs its own opener.
// Each engine has its own.

#include <functional>
#include <string>

namespace engine {

class Engine;

class SystemBrowser {
public:
    // Opens the address; true when the opener accepted it.
    using Opener = std::function<bool(const std::string& url)>;

    static SystemBrowser& Of(Engine& engine);

    // Replaces the opener (null: back to xdg-open).
    void SetOpener(Opener opener) { opener_ = std::move(opener); }
    // Hands an http(s) address to the opener; anything else is refused with a log line.
    bool Open(const std::string& url);

    // An absolute http:// or https:// address with a host and no spaces or control characters.
    static bool IsWebAddress(const std::string& url);
    // Starts `xdg-open url` without a shell and reaps it when it ends.
    static bool SpawnXdgOpen(const std::string& url);
    // Starts `program url` (looked up in PATH) without a shell: the address reaches it as one
    // argument, whatever characters it holds. The child's process id, or -1.
    static int Spawn(const std::string& program, const std::string& url);

private:
    Opener opener_;
};

}  // namespace engine

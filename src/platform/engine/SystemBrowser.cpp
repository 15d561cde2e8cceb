/*
 * Screens a web address and then passes it to an opener: the installed one, or otherwise an
 * xdg-open child process. Open does the screening, so an opener it calls sees only addresses that
 * passed IsWebAddress. Spawn and SpawnXdgOpen do not repeat the check and leave it to their
 * caller.
 */
#include "platform/engine/SystemBrowser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <thread>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

extern char** environ;

namespace engine {

SystemBrowser& SystemBrowser::Of(Engine& engine) {
    return engine.Context<SystemBrowser>();
}

bool SystemBrowser::IsWebAddress(const std::string& url) {
    std::string lower(url.substr(0, 8));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    size_t hostStart = 0;
    if (lower.starts_with("https://"))
        hostStart = 8;
    else if (lower.starts_with("http://"))
        hostStart = 7;
    else
        return false;
    if (hostStart >= url.size() || url[hostStart] == '/') return false;
    return std::none_of(url.begin(), url.end(),
                        [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

bool SystemBrowser::Open(const std::string& url) {
    if (!IsWebAddress(url)) {
        Log::Warning("not opened in the browser (not an http or https address): \"" + url + "\"");
        return false;
    }
    return opener_ ? opener_(url) : SpawnXdgOpen(url);
}

int SystemBrowser::Spawn(const std::string& program, const std::string& url) {
    // The argument array needs writable char pointers, hence the local copies.
    std::string name = program;
    std::string argument = url;
    char* argv[] = {name.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    return pid;
}

bool SystemBrowser::SpawnXdgOpen(const std::string& url) {
    const int pid = Spawn("xdg-open", url);
    if (pid < 0) {
        Log::Warning("cannot start xdg-open for \"" + url + "\"");
        return false;
    }
    // The browser outlives the opener; only the opener's exit is waited for.
    std::thread([pid] {
        // Collects the ended child so it does not stay a zombie, without blocking the caller.
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

}  // namespace engine

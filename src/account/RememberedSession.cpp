/*
 * Keeps one name and session token in a JSON file between runs. Load treats a missing, unreadable
 * or incomplete file as no session, and Save replaces the file as a whole through a temporary
 * neighbour.
 */
#include "account/RememberedSession.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "account/RecordJson.h"
#include "platform/engine/Log.h"
#include "platform/engine/UserPaths.h"

RememberedSession::RememberedSession(std::filesystem::path file)
    : file_(file.empty() ? DefaultFile() : std::move(file)) {}

std::filesystem::path RememberedSession::DefaultFile() { return engine::UserDataDir() / "session.json"; }

std::optional<RememberedSession::Entry> RememberedSession::Load() const {
    std::ifstream in(file_);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    const auto json = record_json::Parse(text.str());
    if (!json || !json->is_object()) return std::nullopt;
    Entry entry;
    record_json::Read(*json, "name", entry.name);
    record_json::Read(*json, "token", entry.token);
    // One without the other cannot resume a session.
    if (entry.name.empty() || entry.token.empty()) return std::nullopt;
    return entry;
}

bool RememberedSession::Save(const Entry& entry) const {
    std::error_code ec;
    const std::filesystem::path folder = file_.parent_path();
    if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        // Only a folder created here is narrowed to its owner; an existing one keeps its rights.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
    }
    std::filesystem::path temp = file_;
    temp += ".tmp";
    // O_NOFOLLOW makes the open fail if the temporary name is a symbolic link.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        engine::Log::Warning("cannot write the remembered session " + temp.string() + ": " + std::strerror(errno));
        return false;
    }
    // An older file left with wider rights is narrowed before the token goes in.
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    const std::string text = record_json::Json{{"name", entry.name}, {"token", entry.token}}.dump();
    bool written = true;
    // write may take only part: of 80 bytes, 50 may go first and the loop sends the other 30. An
    // interrupted call is repeated.
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            written = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, so the old file is replaced only after the new content was
    // written out.
    written = ::fsync(fd) == 0 && written;
    ::close(fd);
    if (written) std::filesystem::rename(temp, file_, ec);
    if (!written || ec) {
        std::filesystem::remove(temp, ec);
        engine::Log::Warning("cannot write the remembered session " + file_.string());
        return false;
    }
    return true;
}

void RememberedSession::Forget() const {
    std::error_code ec;
    // The error code keeps this from throwing; a file already gone is fine.
    std::filesystem::remove(file_, ec);
}

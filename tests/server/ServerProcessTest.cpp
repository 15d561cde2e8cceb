// tanks-server as a process, with the bot host it runs beside itself: a server killed outright
// takes its bot host with it, and a new server binds the same relay port at once; a server
// stopped normally ends its bot host and reaps it before it exits. A public server without
// room tickets starts only on the operator's explicit word.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Bounds of the waits on the other processes (they answer in milliseconds; the bounds are
// for a loaded machine).
constexpr int START_PATIENCE_MS = 30000;
constexpr int END_PATIENCE_MS = 15000;

struct ServerProcess {
  pid_t pid = 0;
  int out = -1;  // its standard output
  uint16_t roomsPort = 0;
  pid_t botHost = 0;
  std::string said;  // its standard output and error up to the start line (or its end)
};

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tanks-server-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

constexpr const char* START_LINE = "tanks-server: rooms on udp://";

// Reads what the server says up to its start line, "tanks-server: rooms on udp://HOST:PORT...",
// into `said`; returns that line, or empty when the server ended (or fell silent) first.
std::string ReadStartLine(int fd, std::string& said) {
  for (;;) {
    if (const size_t at = said.find(START_LINE); at != std::string::npos) {
      if (const size_t end = said.find('\n', at); end != std::string::npos) return said.substr(at, end - at);
    }
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, START_PATIENCE_MS) <= 0) return {};
    char buffer[512];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return {};
    said.append(buffer, static_cast<size_t>(n));
  }
}

// The process whose parent is `parent`, if any (the bot host of a server).
std::optional<pid_t> ChildOf(pid_t parent) {
  DIR* proc = opendir("/proc");
  if (!proc) return std::nullopt;
  std::optional<pid_t> found;
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: comm may hold spaces, the last ')' ends it.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent) found = pid;
  }
  closedir(proc);
  return found;
}

ServerProcess StartServer(const std::string& folder, const std::string& name, uint16_t roomsPort,
                          const std::vector<std::string>& extra = {}) {
  ServerProcess server;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return server;
  std::vector<std::string> args{TANKS_SERVER_PATH,
                                "--rooms-port",
                                std::to_string(roomsPort),
                                "--http-port",
                                "0",
                                "--db",
                                folder + "/" + name + ".db",
                                "--tanks",
                                TANKS_PATH};
  args.insert(args.end(), extra.begin(), extra.end());
  server.pid = fork();
  if (server.pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    dup2(pipeFds[1], STDERR_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  server.out = pipeFds[0];
  const std::string line = ReadStartLine(server.out, server.said);
  if (const size_t at = line.find(':', std::string(START_LINE).size()); !line.empty() && at != std::string::npos)
    server.roomsPort = static_cast<uint16_t>(std::atoi(line.c_str() + at + 1));
  // The bot host is started before the start line is printed.
  if (server.roomsPort != 0) server.botHost = ChildOf(server.pid).value_or(0);
  return server;
}

// Waits (bounded) until the process ends; true when it has. Works on processes that are not
// this one's children: the kernel tells through a pidfd.
bool EndsWithin(int pidfd, int patienceMs) {
  pollfd p{pidfd, POLLIN, 0};
  return poll(&p, 1, patienceMs) == 1 && (p.revents & POLLIN);
}

int OpenPidfd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// The exit status of a child server, waited for (bounded); nullopt when it does not end.
std::optional<int> WaitForServer(ServerProcess& server) {
  const int pidfd = OpenPidfd(server.pid);
  const bool ended = pidfd >= 0 && EndsWithin(pidfd, END_PATIENCE_MS);
  if (pidfd >= 0) close(pidfd);
  if (!ended) {
    kill(server.pid, SIGKILL);
    waitpid(server.pid, nullptr, 0);
    return std::nullopt;
  }
  int status = 0;
  waitpid(server.pid, &status, 0);
  close(server.out);
  return status;
}

TEST(ServerProcess, AKilledServerTakesItsBotHostAlongAndANewServerBindsTheSamePort) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  ServerProcess first = StartServer(folder.Path(), "first", 0);
  ASSERT_NE(first.roomsPort, 0) << "the server did not start";
  ASSERT_NE(first.botHost, 0) << "the server runs no bot host";
  const int botHostEnd = OpenPidfd(first.botHost);
  ASSERT_GE(botHostEnd, 0);

  kill(first.pid, SIGKILL);
  ASSERT_TRUE(WaitForServer(first).has_value());
  const bool botHostEnded = EndsWithin(botHostEnd, END_PATIENCE_MS);
  EXPECT_TRUE(botHostEnded) << "the bot host outlived its server";
  if (!botHostEnded) kill(first.botHost, SIGKILL);  // not left behind by a failed run
  close(botHostEnd);

  // The relay's port is free again: nothing of the old server holds it.
  ServerProcess second = StartServer(folder.Path(), "second", first.roomsPort);
  ASSERT_EQ(second.roomsPort, first.roomsPort) << "the new server could not bind the old one's port";
  ASSERT_NE(second.botHost, 0);
  const int secondBotHostEnd = OpenPidfd(second.botHost);
  ASSERT_GE(secondBotHostEnd, 0);

  // A normal stop: the server ends its bot host and waits for it before it exits itself.
  kill(second.pid, SIGTERM);
  const std::optional<int> status = WaitForServer(second);
  ASSERT_TRUE(status.has_value()) << "the server did not stop";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_TRUE(EndsWithin(secondBotHostEnd, 0)) << "the server exited before its bot host";
  close(secondBotHostEnd);
}

TEST(ServerProcess, APublicBindWithoutTicketsStartsOnlyWithNamesUnchecked) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  const std::string key = folder.Path() + "/ticket.key";  // made with a fresh key at start
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool starts;
  };
  const Case cases[] = {
      {"every address, no ticket key", {"--bind", "0.0.0.0"}, false},
      {"every address, names unchecked on the operator's word", {"--bind", "0.0.0.0", "--names-unchecked"}, true},
      {"every address with a ticket key", {"--bind", "0.0.0.0", "--ticket-key-file", key}, true},
      {"loopback, no ticket key", {"--bind", "127.0.0.1"}, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--bots", "off"});
    ServerProcess server = StartServer(folder.Path(), "bind" + std::to_string(++n), 0, args);
    if (c.starts) {
      EXPECT_NE(server.roomsPort, 0) << server.said;
      kill(server.pid, SIGTERM);
      const std::optional<int> status = WaitForServer(server);
      ASSERT_TRUE(status.has_value()) << "the server did not stop";
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    } else {
      EXPECT_EQ(server.roomsPort, 0) << server.said;
      const std::optional<int> status = WaitForServer(server);
      ASSERT_TRUE(status.has_value()) << "the server did not end";
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0);
      EXPECT_NE(server.said.find("without --ticket-key-file"), std::string::npos) << server.said;
      EXPECT_NE(server.said.find("--names-unchecked"), std::string::npos) << server.said;
    }
  }
}

}  // namespace

#include "server/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace server {

namespace {

std::string HowItEnded(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// Between fork and exec in a process with threads only async-signal-safe calls are allowed:
// everything the child needs is prepared before the fork.
[[noreturn]] void BecomeChild(pid_t parent, const char* program, char* const* argv, char* const* envp) {
  // Dies with the server, even one killed with SIGKILL.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) _exit(126);
  // The server may have died before the request was armed: then the child was already
  // handed to another parent, and the signal will never come.
  if (getppid() != parent) _exit(125);
  // None of the server's descriptors (the relay's UDP socket, the accounts' listening socket,
  // the database) go with it.
  if (close_range(3, ~0U, 0) != 0)
    for (int fd = 3; fd < 65536; ++fd) close(fd);
  execve(program, argv, envp);
  _exit(127);
}

}  // namespace

pid_t SpawnChild(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
                 std::string* error) {
  std::vector<std::string> argStore = args, envStore = env;
  std::vector<char*> argv, envp;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  if (access(program.c_str(), X_OK) != 0) {
    if (error) *error = program + ": " + std::strerror(errno);
    return 0;
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    if (error) *error = std::string("fork: ") + std::strerror(errno);
    return 0;
  }
  if (pid == 0) BecomeChild(parent, program.c_str(), argv.data(), envp.data());
  return pid;
}

bool ReapIfEnded(pid_t pid, std::string* how) {
  int status = 0;
  const pid_t ended = waitpid(pid, &status, WNOHANG);
  if (ended == 0) return false;
  if (how) *how = ended == pid ? HowItEnded(status) : std::string("gone");
  return true;
}

void StopChild(pid_t pid, int patienceMs) {
  if (pid <= 0 || kill(pid, SIGTERM) != 0) {
    waitpid(pid, nullptr, WNOHANG);
    return;
  }
  constexpr int STEP_MS = 20;
  for (int waited = 0; waited < patienceMs; waited += STEP_MS) {
    const pid_t ended = waitpid(pid, nullptr, WNOHANG);
    if (ended == pid || ended < 0) return;
    const timespec step{0, STEP_MS * 1000000L};
    nanosleep(&step, nullptr);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace server

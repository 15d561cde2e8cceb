#pragma once
// A helper process the server runs beside itself (the bot host): it never outlives the
// server. The child asks the kernel for SIGKILL when its parent dies and checks, once that is
// armed, that its parent is still the server (which may have died in between); it inherits
// none of the server's sockets, so even a child that lingers cannot hold the relay's port. A
// normal stop ends it and reaps it; one that ends by itself is reaped as the server runs.

#include <string>
#include <sys/types.h>
#include <vector>

namespace server {

// Starts `program` with `args` (args[0] is its name) and exactly the environment `env`.
// Returns the child's pid, or 0 when it cannot start (the reason in *error).
pid_t SpawnChild(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
                 std::string* error);

// The child has ended by itself: reaps it (without waiting) and describes how it ended in
// *how ("exit 0", "signal 9"). False while it runs.
bool ReapIfEnded(pid_t pid, std::string* how);

// Ends the child: SIGTERM, then SIGKILL after `patienceMs` without its end; reaps it.
void StopChild(pid_t pid, int patienceMs = 5000);

}  // namespace server

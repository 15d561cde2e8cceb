// Load program for the accounts service. The service runs in a child process pinned to the
// first --server-cores CPUs; the clients run on the others, each with its own keep-alive
// connection over loopback. It prints, per phase, requests per second and latency
// percentiles, and compares them with the goals (reads >= 20,000/s, saves >= 5,000/s,
// p99 < 10 ms on 2 cores; logins are bounded by the Argon2id cost by design).
//
// The same load runs on both stores, one after the other: the SQLite file, then a PostgreSQL
// database of a private cluster (tests/accounts/postgres-cluster.sh, with crash safety but no
// disk wait at each commit, as SQLite's WAL with synchronous=NORMAL). The database server runs
// on as many cores as the service, beside them, as a database server of its own would
// (--pg-cores shared puts it on the service's cores instead). The PostgreSQL phases are named pg-saves and pg-reads; the last
// lines put the rates side by side (goal: PostgreSQL at least 0.5x SQLite's).
#include <sched.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "server/accounts/AccountServer.h"

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

struct Settings {
  int clients = 64;
  int serverCores = 2;
  double seconds = 5.0;
  double loginSeconds = 5.0;
  std::string only;  // run just this phase ("saves", "reads" or "logins")
  std::string db = "both";  // "sqlite", "postgresql" or "both"
  // Where the PostgreSQL server runs: "own" (as many cores as the service, beside them) or
  // "shared" (on the service's cores).
  std::string pgCores = "own";
};

std::vector<int> AvailableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(0, sizeof set, &set);
  std::vector<int> cpus;
  for (int i = 0; i < CPU_SETSIZE; ++i) {
    if (CPU_ISSET(i, &set)) cpus.push_back(i);
  }
  return cpus;
}

void PinTo(const std::vector<int>& cpus) {
  if (cpus.empty()) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu : cpus) CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof set, &set);
}

// Child: serves until killed; writes the port to `fd` once listening.
[[noreturn]] void Serve(const std::string& dbPath, int fd) {
  // Threads inherit the name, so a profile tells the service's threads from the clients'.
  prctl(PR_SET_NAME, "accounts-svc");
  accounts::AccountServerOptions options;
  options.dbPath = dbPath;
  options.threads = 128;
  // Every client comes from 127.0.0.1 and signs up: no sign-up limits.
  options.signupsPerAddress = 0;
  options.signupsTotal = 0;
  options.maxConnectionsPerAddress = 4096;
  // The figure for logins uses the production cost (libsodium's interactive limits).
  accounts::AccountServer server(options);
  std::string error;
  int port = 0;
  if (server.Start(&error)) port = server.Port();
  else std::cerr << "service failed to start: " << error << "\n";
  if (write(fd, &port, sizeof port) != sizeof port) _exit(1);
  close(fd);
  if (port == 0) _exit(1);
  for (;;) pause();
}

// CPU seconds the process has used so far (user + system), from /proc.
double CpuSeconds(pid_t pid) {
  FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!f) return 0;
  char buffer[1024];
  const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  buffer[n] = 0;
  const char* p = std::strrchr(buffer, ')');
  if (!p) return 0;
  // Fields after the command name: state is field 3; utime and stime are fields 14 and 15.
  unsigned long utime = 0, stime = 0;
  int field = 2;
  for (const char* c = p + 1; *c; ++c) {
    if (*c == ' ') {
      ++field;
      if (field == 14) utime = std::strtoul(c + 1, nullptr, 10);
      if (field == 15) {
        stime = std::strtoul(c + 1, nullptr, 10);
        break;
      }
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Figures {
  long requests = 0;
  long failures = 0;
  double seconds = 0;
  double p50 = 0, p99 = 0, max = 0;  // milliseconds
  double serverCpu = 0;              // CPU seconds the service used in the phase
};

// Runs `step(client index, http client)` on every client thread for `seconds`.
// With rate > 0 the clients together send `rate` requests per second on a fixed schedule, and
// a latency counts from the time a request was due (so a stall is not hidden by the requests
// it delayed); with rate 0 every client sends as fast as answers come back.
Figures RunPhase(pid_t server, int port, int clients, double seconds, double rate,
                 const std::function<bool(int, httplib::Client&)>& step) {
  std::vector<std::vector<float>> latencies(clients);
  std::vector<long> failures(clients, 0);
  std::atomic<bool> start{false}, stop{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i) {
    threads.emplace_back([&, i] {
      httplib::Client http("127.0.0.1", port);
      http.set_keep_alive(true);
      http.set_tcp_nodelay(true);
      http.set_read_timeout(30);
      latencies[i].reserve(200000);
      while (!start) std::this_thread::yield();
      const auto interval = std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(rate > 0 ? clients / rate : 0.0));
      auto due = Clock::now() + interval * i / clients;
      while (!stop) {
        if (rate > 0) {
          std::this_thread::sleep_until(due);
        } else {
          due = Clock::now();
        }
        const auto t0 = due;
        due += interval;
        const bool ok = step(i, http);
        const auto t1 = Clock::now();
        latencies[i].push_back(std::chrono::duration<float, std::milli>(t1 - t0).count());
        if (!ok) ++failures[i];
      }
    });
  }
  const double cpuBefore = CpuSeconds(server);
  const auto begin = Clock::now();
  start = true;
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (auto& t : threads) t.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
  const double cpuUsed = CpuSeconds(server) - cpuBefore;

  std::vector<float> all;
  Figures f;
  for (int i = 0; i < clients; ++i) {
    all.insert(all.end(), latencies[i].begin(), latencies[i].end());
    f.failures += failures[i];
  }
  std::sort(all.begin(), all.end());
  f.requests = static_cast<long>(all.size());
  f.seconds = elapsed;
  f.serverCpu = cpuUsed;
  if (!all.empty()) {
    f.p50 = all[all.size() / 2];
    f.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    f.max = all.back();
  }
  return f;
}

void Print(const char* phase, const Figures& f) {
  const double rate = f.requests / f.seconds;
  std::printf("%-14s %8ld requests in %.1f s = %9.0f/s   p50 %6.2f ms   p99 %7.2f ms   max %7.2f ms"
              "   service CPU %.0f us/req   failures %ld",
              phase, f.requests, f.seconds, rate, f.p50, f.p99, f.max,
              f.requests ? f.serverCpu * 1e6 / static_cast<double>(f.requests) : 0.0, f.failures);
  std::printf("\n");
  std::fflush(stdout);
}

std::string UserName(int i) { return "load" + std::to_string(i); }

Json SampleRecord(int i, int gold) {
  Json r = Json::object();
  r["_gold"] = gold;
  r["_silver"] = 15200;
  r["_cups"] = 340;
  r["_maxCupsCount"] = 410;
  r["_selectedTank"] = "M24";
  r["chatOn"] = true;
  r["isSecondControl"] = false;
  r["name"] = UserName(i);
  r["password"] = "";
  r["tanks"] = Json::array({"T-50", "Panzer III", "M24", "AMX_40", "T-34"});
  r["groups"] = Json::array();
  r["security"] = Json{{"hardware", "3f2a9c1e5b7d4e6f8a0b1c2d3e4f5a6b"}, {"hash", ""}};
  r["version"] = 19;
  r["lastConnection"] = "2024-05-01";
  return r;
}

}  // namespace

// The flat-out rates of one store.
struct Rates {
  double saves = 0, reads = 0;
};

// CPU seconds the PostgreSQL server of the cluster in `dir` (its postmaster and the
// postmaster's children) used so far; 0 when there is none.
double ClusterCpuSeconds(const std::string& dir) {
  FILE* f = std::fopen((dir + "/data/postmaster.pid").c_str(), "r");
  if (!f) return 0;
  int postmaster = 0;
  if (std::fscanf(f, "%d", &postmaster) != 1) postmaster = 0;
  std::fclose(f);
  if (postmaster <= 0) return 0;
  double total = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::atoi(name.c_str());
    FILE* stat = std::fopen(("/proc/" + name + "/stat").c_str(), "r");
    if (!stat) continue;
    char buffer[1024];
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, stat);
    std::fclose(stat);
    buffer[n] = 0;
    const char* p = std::strrchr(buffer, ')');
    int parent = 0;
    if (p && std::sscanf(p + 2, "%*c %d", &parent) == 1 && (pid == postmaster || parent == postmaster)) {
      total += CpuSeconds(pid);
    }
  }
  return total;
}

// Runs the phases against a service on `dbPath`; phase names get `prefix`. `cluster` is the
// PostgreSQL cluster's folder (its CPU is reported), empty for SQLite.
bool RunStore(const Settings& s, const std::string& prefix, const std::string& dbPath,
              const std::string& cluster, const std::vector<int>& serverCpus,
              const std::vector<int>& clientCpus, Rates* rates) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    PinTo(serverCpus);
    Serve(dbPath, pipeFds[1]);
  }
  close(pipeFds[1]);
  int port = 0;
  if (read(pipeFds[0], &port, sizeof port) != sizeof port || port == 0) {
    std::cerr << "the service did not start\n";
    waitpid(child, nullptr, 0);
    return false;
  }
  close(pipeFds[0]);
  std::printf("accounts service on %s: %zu cores, %d concurrent clients on %zu cores, port %d\n",
              cluster.empty() ? "SQLite" : "PostgreSQL", serverCpus.size(), s.clients,
              clientCpus.size(), port);

  // Accounts and tokens for every client (at the production hashing cost).
  std::vector<std::string> tokens(s.clients);
  {
    std::vector<std::thread> threads;
    for (int i = 0; i < s.clients; ++i) {
      threads.emplace_back([&, i] {
        httplib::Client http("127.0.0.1", port);
        http.set_read_timeout(60);
        const Json body{{"name", UserName(i)}, {"password", "load-password-" + std::to_string(i)}};
        auto res = http.Post("/v1/signup", body.dump(), "application/json");
        if (res && res->status == 201) tokens[i] = Json::parse(res->body)["token"];
      });
    }
    for (auto& t : threads) t.join();
    for (const auto& t : tokens) {
      if (t.empty()) {
        std::cerr << "sign-up failed\n";
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        return false;
      }
    }
  }
  std::vector<std::string> bodies(s.clients);
  for (int i = 0; i < s.clients; ++i) bodies[i] = SampleRecord(i, 100).dump();
  std::vector<httplib::Headers> headers(s.clients);
  std::vector<std::string> paths(s.clients);
  for (int i = 0; i < s.clients; ++i) {
    headers[i] = {{"Authorization", "Bearer " + tokens[i]}};
    paths[i] = "/v1/users/" + UserName(i);
  }

  const auto wanted = [&](const char* phase) { return s.only.empty() || s.only == phase; };
  const auto save = [&](int i, httplib::Client& http) {
    auto res = http.Put(paths[i], headers[i], bodies[i], "application/json");
    return res && res->status == 200;
  };
  const auto read = [&](int i, httplib::Client& http) {
    auto res = http.Get(paths[i], headers[i]);
    return res && res->status == 200;
  };
  // Each goal: the rate reached flat out, and the p99 latency while serving the goal rate.
  const auto goal = [&](const char* phase, const auto& step, double goalRate) {
    const std::string name = prefix + phase;
    const double clusterBefore = cluster.empty() ? 0 : ClusterCpuSeconds(cluster);
    const Figures flatOut = RunPhase(child, port, s.clients, s.seconds, 0, step);
    Print((name + " max").c_str(), flatOut);
    if (!cluster.empty() && flatOut.requests > 0) {
      std::printf("%-14s database server CPU %.0f us/req\n", name.c_str(),
                  (ClusterCpuSeconds(cluster) - clusterBefore) * 1e6 / static_cast<double>(flatOut.requests));
    }
    const Figures paced = RunPhase(child, port, s.clients, s.seconds, goalRate, step);
    Print((name + " @goal").c_str(), paced);
    const double rate = flatOut.requests / flatOut.seconds;
    const bool met = rate >= goalRate && paced.p99 < 10.0 && flatOut.failures + paced.failures == 0;
    std::printf("%-14s goal >= %.0f/s with p99 < 10 ms: %s\n", name.c_str(), goalRate,
                met ? "met" : "NOT MET");
    return rate;
  };
  if (wanted("saves")) rates->saves = goal("saves", save, 5000);
  if (wanted("reads")) rates->reads = goal("reads", read, 20000);
  if (wanted("logins")) {
    std::vector<std::string> logins(s.clients);
    for (int i = 0; i < s.clients; ++i) {
      logins[i] =
          Json{{"name", UserName(i)}, {"password", "load-password-" + std::to_string(i)}}.dump();
    }
    const Figures figures =
        RunPhase(child, port, s.clients, s.loginSeconds, 0, [&](int i, httplib::Client& http) {
          auto res = http.Post("/v1/login", logins[i], "application/json");
          return res && res->status == 200;
        });
    Print((prefix + "logins max").c_str(), figures);
  }

  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  return true;
}

// The cluster script of the tests, beside this source in the tree.
std::string ClusterScript() {
  return (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "tests" / "accounts" /
          "postgres-cluster.sh").lexically_normal().string();
}

std::string CpuList(const std::vector<int>& cpus) {
  std::string list;
  for (int cpu : cpus) list += (list.empty() ? "" : ",") + std::to_string(cpu);
  return list;
}

int main(int argc, char** argv) {
  Settings s;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--clients") s.clients = std::atoi(argv[i + 1]);
    else if (arg == "--server-cores") s.serverCores = std::atoi(argv[i + 1]);
    else if (arg == "--seconds") s.seconds = std::atof(argv[i + 1]);
    else if (arg == "--login-seconds") s.loginSeconds = std::atof(argv[i + 1]);
    else if (arg == "--only") s.only = argv[i + 1];
    else if (arg == "--db") s.db = argv[i + 1];
    else if (arg == "--pg-cores") s.pgCores = argv[i + 1];
    else {
      std::cerr << "usage: accounts_load [--clients N] [--server-cores N] [--seconds S]"
                   " [--login-seconds S] [--only saves|reads|logins] [--db sqlite|postgresql|both]"
                   " [--pg-cores own|shared]\n";
      return 2;
    }
  }
  if (argc % 2 == 0 || (s.db != "sqlite" && s.db != "postgresql" && s.db != "both") ||
      (s.pgCores != "own" && s.pgCores != "shared")) {
    std::cerr << "usage: accounts_load [--clients N] [--server-cores N] [--seconds S]"
                 " [--db sqlite|postgresql|both]\n";
    return 2;
  }

  std::string pattern = (std::filesystem::temp_directory_path() / "accounts-load-XXXXXX").string();
  const std::string dir = mkdtemp(pattern.data());
  const std::vector<int> cpus = AvailableCpus();
  const int serverCores = std::clamp(s.serverCores, 1, static_cast<int>(cpus.size()));
  const std::vector<int> serverCpus(cpus.begin(), cpus.begin() + serverCores);
  // The database server's own cores follow the service's; the clients take the rest, the same
  // for both stores.
  const bool ownCores = s.pgCores == "own" && static_cast<int>(cpus.size()) > 3 * serverCores;
  const std::vector<int> databaseCpus =
      ownCores ? std::vector<int>(cpus.begin() + serverCores, cpus.begin() + 2 * serverCores) : serverCpus;
  std::vector<int> clientCpus(cpus.begin() + (ownCores ? 2 : 1) * serverCores, cpus.end());
  if (clientCpus.empty()) clientCpus = cpus;
  PinTo(clientCpus);

  int status = 0;
  Rates sqlite, postgres;
  bool sqliteRan = false, postgresRan = false;
  if (s.db != "postgresql") {
    sqliteRan = RunStore(s, "", dir + "/accounts.db", "", serverCpus, clientCpus, &sqlite);
    if (!sqliteRan) status = 1;
  }
  if (s.db != "sqlite") {
    // Directly under the temporary directory: the cluster's user must reach the folder.
    std::string clusterPattern = (std::filesystem::temp_directory_path() / "tanks-pg-XXXXXX").string();
    const std::string cluster = mkdtemp(clusterPattern.data());
    const std::string script = ClusterScript();
    std::printf("PostgreSQL server on %s cores %s\n", ownCores ? "its own" : "the service's",
                CpuList(databaseCpus).c_str());
    const std::string start = "TANKS_PG_DURABLE=1 TANKS_PG_CPUS=" + CpuList(databaseCpus) + " bash '" +
                              script + "' start '" + cluster + "'";
    const int started = std::system(start.c_str());
    if (WIFEXITED(started) && WEXITSTATUS(started) == 77) {
      std::printf("PostgreSQL: not installed (scripts/install-deps.sh installs it); skipped\n");
    } else if (started != 0) {
      std::printf("PostgreSQL: the load cluster did not start\n");
      status = 1;
    } else {
      const std::string url = "postgresql:///postgres?host=" + cluster + "&port=5432&user=tanks";
      postgresRan = RunStore(s, "pg-", url, cluster, serverCpus, clientCpus, &postgres);
      if (!postgresRan) status = 1;
    }
    const std::string remove = "bash '" + script + "' remove '" + cluster + "'";
    if (std::system(remove.c_str()) != 0) std::cerr << "could not remove the cluster in " << cluster << "\n";
  }
  if (sqliteRan && postgresRan) {
    const auto ratio = [](double pg, double lite) { return lite > 0 ? pg / lite : 0.0; };
    std::printf("\nstores side by side     %12s %12s %8s\n", "SQLite", "PostgreSQL", "ratio");
    std::printf("saves per second       %12.0f %12.0f %7.2fx\n", sqlite.saves, postgres.saves,
                ratio(postgres.saves, sqlite.saves));
    std::printf("reads per second       %12.0f %12.0f %7.2fx\n", sqlite.reads, postgres.reads,
                ratio(postgres.reads, sqlite.reads));
    const bool met = ratio(postgres.saves, sqlite.saves) >= 0.5 && ratio(postgres.reads, sqlite.reads) >= 0.5;
    std::printf("postgresql vs sqlite: saves %.2fx reads %.2fx (goal >= 0.5x): %s\n",
                ratio(postgres.saves, sqlite.saves), ratio(postgres.reads, sqlite.reads),
                met ? "met" : "NOT MET");
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return status;
}

// Load program: the accounts service's /v1/health latency while slow clients attack it.
//
//   accounts_slow_clients [--slow 200] [--interval-ms 2000] [--seconds 10] [--addresses N] [--tls]
//
// --slow connections each send a request line and then one header line every --interval-ms,
// never finishing (slowloris); whenever the service closes one, it is opened again at once.
// With --tls the service speaks HTTPS (a certificate made for the run) and the connections
// never send a TLS hello at all; the probes speak HTTPS.
// They come from --addresses loopback addresses (default: one each, so the per-address cap
// does not hide them). Meanwhile a probe asks /v1/health on a fresh connection every 50 ms
// and the program prints the latency percentiles against the goal (under 100 ms).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "server/accounts/AccountServer.h"
#include "tests/accounts/TestCertificate.h"

namespace {

using Clock = std::chrono::steady_clock;

int OpenSlow(int port, const std::string& from, bool silent) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
  ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
    ::close(fd);
    return -1;
  }
  const char* start = "POST /v1/login HTTP/1.1\r\nHost: accounts\r\n";
  if (!silent) ::send(fd, start, std::strlen(start), MSG_NOSIGNAL);
  return fd;
}

// True while the service keeps the connection (nothing to read, no hang-up).
bool StillOpen(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int slowCount = 200, intervalMs = 2000, seconds = 10, addresses = 0;
  bool tls = false;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--tls") {
      tls = true;
      continue;
    }
    if (i + 1 >= argc) break;
    ++i;
    const int value = std::atoi(argv[i]);
    if (flag == "--slow") slowCount = std::max(1, value);
    else if (flag == "--interval-ms") intervalMs = std::max(1, value);
    else if (flag == "--seconds") seconds = std::max(1, value);
    else if (flag == "--addresses") addresses = std::max(1, value);
  }
  if (addresses == 0) addresses = slowCount;

  std::string pattern = (std::filesystem::temp_directory_path() / "slow-clients-XXXXXX").string();
  const std::string dir = mkdtemp(pattern.data());
  accounts::AccountServerOptions options;
  options.dbPath = dir + "/accounts.db";
  const std::string certFile = dir + "/cert.pem";
  if (tls) {
    if (!accounts::testing::MakeCertificate(dir)) {
      std::fprintf(stderr, "cannot make a certificate in %s\n", dir.c_str());
      return 1;
    }
    options.tlsCertFile = certFile;
    options.tlsKeyFile = dir + "/key.pem";
  }
  accounts::AccountServer server(options);
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "service failed to start: %s\n", error.c_str());
    return 1;
  }
  const int port = server.Port();

  std::atomic<bool> done{false};
  std::atomic<long> reopened{0}, open{0};
  std::thread attacker([&] {
    std::vector<int> fds(slowCount, -1);
    auto from = [&](int i) { return "127.0.2." + std::to_string(1 + i % std::min(addresses, 250)); };
    for (int i = 0; i < slowCount; ++i) fds[i] = OpenSlow(port, from(i), tls);
    auto next = Clock::now();
    while (!done) {
      next += std::chrono::milliseconds(intervalMs);
      while (!done && Clock::now() < next) {
        // Reopen whatever the service closed, at once.
        long alive = 0;
        for (int i = 0; i < slowCount; ++i) {
          if (fds[i] >= 0 && StillOpen(fds[i])) {
            ++alive;
            continue;
          }
          if (fds[i] >= 0) ::close(fds[i]);
          fds[i] = OpenSlow(port, from(i), tls);
          ++reopened;
        }
        open = alive;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      for (int fd : fds) {
        if (fd >= 0 && !tls) ::send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL);
      }
    }
    for (int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  });

  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let the attack settle
  std::vector<double> latencies;
  int failed = 0;
  long openSum = 0;
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    const auto t0 = Clock::now();
    const auto result = [&] {
      auto ask = [](auto& probe) {
        probe.set_connection_timeout(2);
        probe.set_read_timeout(2);
        return probe.Get("/v1/health");
      };
      if (!tls) {
        httplib::Client probe("127.0.0.1", port);
        return ask(probe);
      }
      // A fresh handshake every probe, as a client just starting would make.
      httplib::SSLClient probe("127.0.0.1", port);
      probe.set_ca_cert_path(certFile.c_str());
      probe.enable_server_certificate_verification(true);
      return ask(probe);
    }();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (result && result->status == 200) latencies.push_back(ms);
    else ++failed;
    openSum += open;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  done = true;
  attacker.join();
  server.Stop();
  std::filesystem::remove_all(dir);

  std::sort(latencies.begin(), latencies.end());
  auto pct = [&](double p) {
    return latencies.empty() ? 0.0 : latencies[std::min(latencies.size() - 1, static_cast<size_t>(p * latencies.size()))];
  };
  const size_t probes = latencies.size() + static_cast<size_t>(failed);
  if (tls) {
    std::printf("no-hello TLS connections %d from %d addresses\n", slowCount, std::min(addresses, 250));
  } else {
    std::printf("slow connections   %d from %d addresses, a header line every %d ms\n", slowCount,
                std::min(addresses, 250), intervalMs);
  }
  std::printf("held open (mean)   %ld\n", probes ? openSum / static_cast<long>(probes) : 0);
  std::printf("reopened           %ld\n", reopened.load());
  std::printf("health probes      %zu, failed %d\n", probes, failed);
  std::printf("health latency     p50 %.2f ms  p99 %.2f ms  max %.2f ms\n", pct(0.5), pct(0.99),
              latencies.empty() ? 0.0 : latencies.back());
  const bool met = failed == 0 && pct(0.99) < 100.0;
  std::printf("goal: health p99 < 100 ms during the attack: %s\n", met ? "met" : "NOT met");
  return met ? 0 : 1;
}

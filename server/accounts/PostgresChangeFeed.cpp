#include "server/accounts/PostgresChangeFeed.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <random>
#include <utility>

#include <pqxx/pqxx>

#include "server/accounts/PostgresOptions.h"
#include "server/accounts/PostgresStore.h"
#include "server/metrics/LogLine.h"

namespace accounts {
namespace {

constexpr std::size_t MAX_PAYLOAD = 7000;  // announcements must stay under 8000 bytes
constexpr std::chrono::seconds FORGET_ALL_EVERY{30};

class Receiver : public pqxx::notification_receiver {
 public:
  Receiver(pqxx::connection_base& c, std::function<void(const std::string&)> handle)
      : notification_receiver(c, PostgresChangeFeed::CHANNEL), handle_(std::move(handle)) {}
  void operator()(const std::string& payload, int) override { handle_(payload); }

 private:
  std::function<void(const std::string&)> handle_;
};

std::uint64_t RandomId() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

}  // namespace

PostgresChangeFeed::PostgresChangeFeed(std::string location, Handlers handlers, int retryMinMs, int retryMaxMs,
                                       AccountStore::Log log)
    : location_(std::move(location)),
      handlers_(std::move(handlers)),
      retryMinMs_(retryMinMs),
      retryMaxMs_(retryMaxMs),
      log_(std::move(log)),
      wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      id_(RandomId()) {
  thread_ = std::thread([this] { Run(); });
}

PostgresChangeFeed::~PostgresChangeFeed() {
  stopping_ = true;
  const std::uint64_t one = 1;
  if (write(wake_, &one, sizeof one) != sizeof one) {
    // The eventfd cannot be full; nothing else to do if it fails.
  }
  thread_.join();
  close(wake_);
}

bool PostgresChangeFeed::Fresh() const {
  if (!live_.load(std::memory_order_acquire)) return false;
  const int fd = socket_.load(std::memory_order_acquire);
  if (fd < 0) return false;
  pollfd pending{fd, POLLIN, 0};
  return poll(&pending, 1, 0) == 0;
}

PostgresChangeFeed::Fence PostgresChangeFeed::NextFence() {
  std::lock_guard lock(fenceMutex_);
  Fence fence;
  fence.number = ++fencesAsked_;
  fence.connection = connection_;
  char payload[64];
  std::snprintf(payload, sizeof payload, "f%016" PRIx64 ":%" PRIu64, id_, fence.number);
  fence.payload = payload;
  return fence;
}

bool PostgresChangeFeed::WaitFor(const Fence& fence, std::chrono::milliseconds timeout) {
  std::unique_lock lock(fenceMutex_);
  return fenceSeen_.wait_for(lock, timeout, [&] {
    return fencesSeen_ >= fence.number || (live_.load() && connection_ > fence.connection);
  });
}

std::vector<std::string> PostgresChangeFeed::BatchPayloads(const std::vector<std::string>& keys) const {
  char head[32];
  std::snprintf(head, sizeof head, "b%016" PRIx64, id_);
  std::vector<std::string> payloads;
  std::string payload;
  for (const std::string& given : keys) {
    const bool plain = given.size() < MAX_PAYLOAD - sizeof head && given.find('\n') == std::string::npos;
    const std::string& key = plain ? given : std::string("*");
    if (!payload.empty() && payload.size() + 1 + key.size() > MAX_PAYLOAD) {
      payloads.push_back(std::move(payload));
      payload.clear();
    }
    if (payload.empty()) payload = head;
    payload += '\n';
    payload += key;
  }
  if (!payload.empty()) payloads.push_back(std::move(payload));
  return payloads;
}

void PostgresChangeFeed::Announced(const std::string& payload) {
  if (payload.empty()) return;
  if (payload[0] == 'b') {
    std::uint64_t id = 0;
    if (std::sscanf(payload.c_str(), "b%" SCNx64, &id) != 1 || id == id_) return;
    for (std::size_t at = payload.find('\n'); at != std::string::npos;) {
      const std::size_t end = payload.find('\n', at + 1);
      const std::string key = payload.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
      if (!key.empty()) handlers_.changed(key[0], key.substr(1));
      at = end;
    }
    return;
  }
  if (payload[0] == 'f') {
    std::uint64_t id = 0, number = 0;
    if (std::sscanf(payload.c_str(), "f%" SCNx64 ":%" SCNu64, &id, &number) == 2 && id == id_) {
      std::lock_guard lock(fenceMutex_);
      if (number > fencesSeen_) fencesSeen_ = number;
      fenceSeen_.notify_all();
    }
    return;
  }
  handlers_.changed(payload[0], payload.substr(1));
}

void PostgresChangeFeed::Run() {
  ReconnectBackoff backoff{std::chrono::milliseconds(retryMinMs_), std::chrono::milliseconds(retryMaxMs_)};
  while (!stopping_) {
    bool wasLive = false;
    // Declared out here so that the connection closes only after the cache stopped trusting it.
    std::unique_ptr<pqxx::connection> connection;
    std::unique_ptr<Receiver> receiver;
    try {
      // Keep-alives notice a connection that died without a word (a cable, a firewall) within
      // about twenty seconds; until then announcements from other processes wait.
      connection = std::make_unique<pqxx::connection>(WithConnectionDefaults(
          location_, {"keepalives=1", "keepalives_idle=10", "keepalives_interval=3", "keepalives_count=3"}));
      pqxx::connection& c = *connection;
      receiver = std::make_unique<Receiver>(c, [this](const std::string& payload) { Announced(payload); });
      // Listening from here on: whatever commits later is announced on this connection, so
      // what the cache held before may be forgotten now.
      handlers_.live();
      socket_.store(c.sock(), std::memory_order_release);
      {
        std::lock_guard lock(fenceMutex_);
        ++connection_;
        live_.store(true, std::memory_order_release);
      }
      fenceSeen_.notify_all();
      wasLive = true;
      backoff.Succeeded();
      if (log_) log_(metrics::LogLine("change_feed_listening"));
      auto startedOver = std::chrono::steady_clock::now();
      while (!stopping_) {
        // A batch that a process sent just before it crashed never comes: whatever memory
        // holds is forgotten now and then, so such a change is missed for a while at most.
        const auto now = std::chrono::steady_clock::now();
        if (now - startedOver >= FORGET_ALL_EVERY) {
          handlers_.changed('*', std::string());
          startedOver = now;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(FORGET_ALL_EVERY - (now - startedOver));
        pollfd fds[2] = {{c.sock(), POLLIN, 0}, {wake_, POLLIN, 0}};
        if (poll(fds, 2, static_cast<int>(left.count()) + 1) <= 0) continue;
        if (fds[1].revents) continue;
        c.get_notifs();
        // The server hung up (a restart, a terminated backend): start over on a new connection.
        if (!c.is_open() || (fds[0].revents & (POLLHUP | POLLERR))) {
          throw pqxx::broken_connection("the change feed's connection closed");
        }
      }
    } catch (const std::exception& e) {
      if (log_ && !stopping_) log_(metrics::LogLine("change_feed_lost").Add("error", e.what()));
    }
    live_.store(false, std::memory_order_release);
    socket_.store(-1, std::memory_order_release);
    handlers_.lost();
    // Closed before the receiver goes, so that it sends no UNLISTEN down a broken connection
    // (libpqxx would leak the failed statement's result).
    if (connection) connection->disconnect();
    receiver.reset();
    connection.reset();
    if (stopping_) break;
    if (wasLive) backoff.Succeeded();
    backoff.Failed(ReconnectBackoff::Clock::now());
    WaitBeforeRetry(backoff.Wait());
  }
}

void PostgresChangeFeed::WaitBeforeRetry(std::chrono::milliseconds wait) {
  pollfd fd{wake_, POLLIN, 0};
  poll(&fd, 1, static_cast<int>(wait.count()));
}

}  // namespace accounts

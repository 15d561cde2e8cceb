#pragma once
// Metrics of a service in the Prometheus text exposition format (version 0.0.4), scraped at
// GET /metrics.
//
// A Registry holds families (one name, one help text, one type) of series (one set of label
// values each). Counters, gauges and histograms are atomics: the hot paths that update them
// take no lock and never allocate. Only creating a series and rendering take the registry's
// mutex; a series, once made, lives as long as its registry, so callers keep the reference.
//
// Conventions kept here: counters end in `_total`, durations are in seconds (histograms named
// `..._seconds`), sizes in bytes (`..._bytes`). Label values must come from a bounded set (a
// route pattern, a reason, an operation): never a user name, an address or a raw path.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace metrics {

using Labels = std::vector<std::pair<std::string, std::string>>;

class Counter {
 public:
  void Add(uint64_t n = 1) { value_.fetch_add(n, std::memory_order_relaxed); }
  uint64_t Value() const { return value_.load(std::memory_order_relaxed); }

 private:
  std::atomic<uint64_t> value_{0};
};

class Gauge {
 public:
  void Set(int64_t v) { value_.store(v, std::memory_order_relaxed); }
  void Add(int64_t n) { value_.fetch_add(n, std::memory_order_relaxed); }
  int64_t Value() const { return value_.load(std::memory_order_relaxed); }

 private:
  std::atomic<int64_t> value_{0};
};

// A histogram of durations in seconds over fixed upper bounds (an implicit +Inf last).
class Histogram {
 public:
  explicit Histogram(std::vector<double> upperBounds);
  void Observe(double seconds);
  // Cumulative counts per bound (the +Inf one last, equal to the count), the sum in seconds.
  struct Snapshot {
    std::vector<double> bounds;
    std::vector<uint64_t> cumulative;
    double sum = 0;
    uint64_t count = 0;
  };
  Snapshot Read() const;

 private:
  std::vector<double> bounds_;
  std::unique_ptr<std::atomic<uint64_t>[]> buckets_;  // bounds_.size() + 1, not cumulative
  std::atomic<uint64_t> sumNanoseconds_{0};
};

// Bounds for request latencies: 0.5 ms to 10 s.
std::vector<double> RequestBounds();
// Bounds for short in-process work (a relayed message, a database statement): 10 µs to 1 s.
std::vector<double> FastBounds();

// Measures from construction to destruction into a histogram (none: measures nothing).
class Timer {
 public:
  explicit Timer(Histogram* into);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

 private:
  Histogram* into_;
  int64_t startNs_ = 0;
};

class Registry {
 public:
  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // The series of a family with these labels, made on first use. A name keeps the type and
  // help it was first given; asking for it as another type is a programming error (throws).
  Counter& GetCounter(const std::string& name, const std::string& help, const Labels& labels = {});
  Gauge& GetGauge(const std::string& name, const std::string& help, const Labels& labels = {});
  Histogram& GetHistogram(const std::string& name, const std::string& help, const std::vector<double>& bounds,
                          const Labels& labels = {});
  // Series whose value is read when rendering (a size owned elsewhere, counters kept by
  // another part). `read` must be safe to call from the scraping thread.
  void AddCounterFunction(const std::string& name, const std::string& help, const Labels& labels,
                          std::function<double()> read);
  void AddGaugeFunction(const std::string& name, const std::string& help, const Labels& labels,
                        std::function<double()> read);

  // Every family in the text format, in the order they were first made.
  std::string Render() const;

 private:
  enum class Type { Counter, Gauge, Histogram };
  struct Series {
    Labels labels;
    std::unique_ptr<Counter> counter;
    std::unique_ptr<Gauge> gauge;
    std::unique_ptr<Histogram> histogram;
    std::function<double()> read;
  };
  struct Family {
    std::string name;
    std::string help;
    Type type;
    std::vector<std::unique_ptr<Series>> series;
  };
  Series& Find(const std::string& name, const std::string& help, Type type, const Labels& labels);

  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Family>> families_;
};

// The Content-Type of the text format.
inline constexpr const char* CONTENT_TYPE = "text/plain; version=0.0.4; charset=utf-8";

// Text-format pieces, shared with parts that render their own series.
std::string EscapeLabelValue(const std::string& value);
std::string FormatValue(double value);

}  // namespace metrics

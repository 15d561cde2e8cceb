/*
 * Keeps counters, gauges and histograms by name and labels, and renders them as text for a scrape.
 * The Get and Add...Function calls go through Find, which finds or makes the family and its
 * series, and then fill the series in under a second lock of the same mutex. Families and series
 * sit behind unique_ptr, so references handed out survive the growth of the vectors. Updates touch
 * only atomics with relaxed order, so a render may catch related values at slightly different
 * moments.
 */
#include "server/metrics/Metrics.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace metrics {
namespace {

// Read from the steady clock, so that setting the wall clock does not distort a duration; only the
// difference of two readings means anything.
int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Quotes stay as they are here, unlike in EscapeLabelValue, because help text is not quoted in the
// format.
std::string EscapeHelp(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

// {a="x",b="y"} with `extra` (le="...") last; nothing at all without labels.
std::string LabelText(const Labels& labels, const std::string& extra = "") {
  if (labels.empty() && extra.empty()) return "";
  std::string out = "{";
  bool first = true;
  for (const auto& [name, value] : labels) {
    if (!first) out += ',';
    first = false;
    out += name + "=\"" + EscapeLabelValue(value) + "\"";
  }
  if (!extra.empty()) {
    if (!first) out += ',';
    out += extra;
  }
  return out + "}";
}

// The numbers follow the order of Registry::Type, which Render casts to int; reordering that enum
// without this switch would announce the wrong types.
const char* TypeName(int type) {
  switch (type) {
    case 0: return "counter";
    case 1: return "gauge";
    default: return "histogram";
  }
}

}  // namespace

std::string EscapeLabelValue(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

std::string FormatValue(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  // Whole numbers (counts, bytes) as integers, exactly, while a double holds them exactly.
  if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0)
    return std::to_string(static_cast<long long>(value));
  char buffer[32];
  // Without a precision, to_chars gives the shortest text that reads back as the same double,
  // which fits the buffer, and it ignores the locale.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general);
  return ec == std::errc() ? std::string(buffer, end) : "NaN";
}

Histogram::Histogram(std::vector<double> upperBounds) : bounds_(std::move(upperBounds)) {
  // Observe's binary search needs the bounds sorted, and a repeated bound would render two buckets
  // with the same le label.
  std::sort(bounds_.begin(), bounds_.end());
  bounds_.erase(std::unique(bounds_.begin(), bounds_.end()), bounds_.end());
  buckets_ = std::make_unique<std::atomic<uint64_t>[]>(bounds_.size() + 1);
  for (size_t i = 0; i <= bounds_.size(); ++i) buckets_[i].store(0, std::memory_order_relaxed);
}

void Histogram::Observe(double seconds) {
  if (!(seconds >= 0)) seconds = 0;  // a clock step back, or NaN
  // The first bound not below the value, so a value equal to a bound counts under it, as le
  // requires. With bounds 0.1 and 0.25, 0.1 goes to bucket 0, 0.2 to bucket 1 and 3 to bucket 2,
  // the +Inf one.
  const size_t bucket = static_cast<size_t>(std::lower_bound(bounds_.begin(), bounds_.end(), seconds) - bounds_.begin());
  buckets_[bucket].fetch_add(1, std::memory_order_relaxed);
  // Whole nanoseconds let the sum be a single integer fetch_add: 0.0025 s adds 2500000.
  sumNanoseconds_.fetch_add(static_cast<uint64_t>(std::llround(seconds * 1e9)), std::memory_order_relaxed);
}

Histogram::Snapshot Histogram::Read() const {
  Snapshot s;
  s.bounds = bounds_;
  uint64_t running = 0;
  for (size_t i = 0; i <= bounds_.size(); ++i) {
    // Buckets holding 2, 0 and 1 become 2, 2 and 3.
    running += buckets_[i].load(std::memory_order_relaxed);
    s.cumulative.push_back(running);
  }
  // The count is the buckets' sum, so that +Inf and _count always agree.
  s.count = running;
  s.sum = static_cast<double>(sumNanoseconds_.load(std::memory_order_relaxed)) / 1e9;
  return s;
}

std::vector<double> RequestBounds() {
  return {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};
}

std::vector<double> FastBounds() {
  return {0.00001, 0.000025, 0.00005, 0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.1, 1};
}

Timer::Timer(Histogram* into) : into_(into), startNs_(into ? NowNs() : 0) {}
Timer::~Timer() {
  if (into_) into_->Observe(static_cast<double>(NowNs() - startNs_) * 1e-9);
}

Registry::Series& Registry::Find(const std::string& name, const std::string& help, Type type, const Labels& labels) {
  // Released on return, and the callers then lock again; the mutex is not recursive, so Find must
  // not be called with it held.
  std::lock_guard lock(mutex_);
  Family* family = nullptr;
  for (auto& f : families_)
    if (f->name == name) family = f.get();
  if (!family) {
    families_.push_back(std::make_unique<Family>(Family{name, help, type, {}}));
    family = families_.back().get();
  } else if (family->type != type) {
    throw std::logic_error("metric " + name + " registered with another type");
  }
  for (auto& s : family->series)
    if (s->labels == labels) return *s;
  family->series.push_back(std::make_unique<Series>());
  Series& s = *family->series.back();
  s.labels = labels;
  return s;
}

Counter& Registry::GetCounter(const std::string& name, const std::string& help, const Labels& labels) {
  Series& s = Find(name, help, Type::Counter, labels);
  std::lock_guard lock(mutex_);
  if (!s.counter) s.counter = std::make_unique<Counter>();
  return *s.counter;
}

Gauge& Registry::GetGauge(const std::string& name, const std::string& help, const Labels& labels) {
  Series& s = Find(name, help, Type::Gauge, labels);
  std::lock_guard lock(mutex_);
  if (!s.gauge) s.gauge = std::make_unique<Gauge>();
  return *s.gauge;
}

Histogram& Registry::GetHistogram(const std::string& name, const std::string& help, const std::vector<double>& bounds,
                                  const Labels& labels) {
  Series& s = Find(name, help, Type::Histogram, labels);
  std::lock_guard lock(mutex_);
  // The bounds matter only on the first call for these labels; later calls get the existing
  // histogram whatever they pass.
  if (!s.histogram) s.histogram = std::make_unique<Histogram>(bounds);
  return *s.histogram;
}

void Registry::AddCounterFunction(const std::string& name, const std::string& help, const Labels& labels,
                                  std::function<double()> read) {
  Series& s = Find(name, help, Type::Counter, labels);
  std::lock_guard lock(mutex_);
  s.read = std::move(read);
}

void Registry::AddGaugeFunction(const std::string& name, const std::string& help, const Labels& labels,
                                std::function<double()> read) {
  Series& s = Find(name, help, Type::Gauge, labels);
  std::lock_guard lock(mutex_);
  s.read = std::move(read);
}

std::string Registry::Render() const {
  // Held while the read functions run, so one that calls back into this registry would deadlock.
  std::lock_guard lock(mutex_);
  std::string out;
  for (const auto& f : families_) {
    out += "# HELP " + f->name + " " + EscapeHelp(f->help) + "\n";
    out += "# TYPE " + f->name + " " + TypeName(static_cast<int>(f->type)) + "\n";
    for (const auto& s : f->series) {
      if (f->type == Type::Histogram) {
        // A series is empty between Find's lock and the caller's second one; a render falling in
        // between skips it.
        if (!s->histogram) continue;
        const Histogram::Snapshot h = s->histogram->Read();
        for (size_t i = 0; i < h.cumulative.size(); ++i) {
          const std::string le = i < h.bounds.size() ? FormatValue(h.bounds[i]) : "+Inf";
          out += f->name + "_bucket" + LabelText(s->labels, "le=\"" + le + "\"") + " " +
                 std::to_string(h.cumulative[i]) + "\n";
        }
        out += f->name + "_sum" + LabelText(s->labels) + " " + FormatValue(h.sum) + "\n";
        out += f->name + "_count" + LabelText(s->labels) + " " + std::to_string(h.count) + "\n";
        continue;
      }
      std::string value;
      if (s->read) value = FormatValue(s->read());
      else if (s->counter) value = std::to_string(s->counter->Value());
      else if (s->gauge) value = std::to_string(s->gauge->Value());
      else continue;
      out += f->name + LabelText(s->labels) + " " + value + "\n";
    }
  }
  return out;
}

}  // namespace metrics

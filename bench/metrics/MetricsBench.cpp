#include <benchmark/benchmark.h>

#include "server/metrics/Metrics.h"

namespace {

void BM_CounterAdd(benchmark::State& state) {
  metrics::Counter c;
  for (auto _ : state) c.Add();
  benchmark::DoNotOptimize(c.Value());
}
BENCHMARK(BM_CounterAdd);

// The relay times every message it handles: two clock reads and a bucket's increment.
void BM_TimerIntoHistogram(benchmark::State& state) {
  metrics::Histogram h(metrics::FastBounds());
  for (auto _ : state) metrics::Timer t(&h);
  benchmark::DoNotOptimize(h.Read().count);
}
BENCHMARK(BM_TimerIntoHistogram);

// The accounts service finds its request counter by method, route and status per request.
void BM_SeriesLookup(benchmark::State& state) {
  metrics::Registry r;
  for (int i = 0; i < 30; ++i) r.GetHistogram("t_op_seconds", "", metrics::RequestBounds(), {{"operation", std::to_string(i)}});
  for (int code : {200, 201, 401, 403, 404, 409, 429})
    r.GetCounter("t_requests_total", "", {{"method", "GET"}, {"route", "/v1/users/{name}"}, {"code", std::to_string(code)}});
  for (auto _ : state)
    r.GetCounter("t_requests_total", "", {{"method", "GET"}, {"route", "/v1/users/{name}"}, {"code", std::to_string(404)}}).Add();
}
BENCHMARK(BM_SeriesLookup);

}  // namespace

// The metrics module renders what a Prometheus scraper reads, keeps exact counts under
// concurrent updates, and the log lines keep client-chosen text from forging lines or pairs.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "MetricsText.h"
#include "server/metrics/LogLine.h"
#include "server/metrics/Metrics.h"

namespace {

using metrics_test::Parse;

// One registry receives each metric kind, renders once, and the text goes back through Parse so
// that values are compared by series rather than by exact layout. Two properties that Parse
// doesn't keep, the digits of a large number and the HELP text, are looked up in the raw text
// instead.
TEST(MetricsRegistry, RendersFamiliesThatParseWithTheirValues) {
  metrics::Registry r;
  r.GetCounter("t_requests_total", "Requests.", {{"route", "/v1/users/{name}"}, {"code", "200"}}).Add(3);
  r.GetCounter("t_requests_total", "Requests.", {{"route", "/v1/login"}, {"code", "401"}}).Add();
  // The same series again is the same counter.
  r.GetCounter("t_requests_total", "Requests.", {{"route", "/v1/login"}, {"code", "401"}}).Add();
  r.GetGauge("t_rooms", "Rooms.").Set(7);
  r.AddGaugeFunction("t_players", "Players.", {}, [] { return 12.0; });
  r.AddCounterFunction("t_bytes_total", "Bytes.", {}, [] { return 1065430.0; });
  metrics::Histogram& h = r.GetHistogram("t_call_seconds", "Calls.", {0.01, 0.1, 1}, {{"operation", "login"}});
  // The five values straddle the bounds 0.01, 0.1 and 1, with 0.01 exactly on a bound and 3.0
  // above the last. Their sum is 0.005 + 0.01 + 0.05 + 0.5 + 3.0 = 3.565.
  for (double s : {0.005, 0.01, 0.05, 0.5, 3.0}) h.Observe(s);
  r.GetCounter("t_odd_total", "Help with a \\ and a\nnewline.", {{"name", "a \"quoted\" \\ value\nhere"}}).Add(2);

  const std::string text = r.Render();
  const auto scrape = Parse(text);
  // Fatal on purpose: the at() lookups that follow throw when a family's TYPE was not read.
  ASSERT_TRUE(scrape.errors.empty()) << scrape.errors.front() << "\n" << text;
  EXPECT_EQ(scrape.types.at("t_requests_total"), "counter");
  EXPECT_EQ(scrape.types.at("t_call_seconds"), "histogram");
  EXPECT_EQ(scrape.Value("t_requests_total", {{"route", "/v1/users/{name}"}, {"code", "200"}}), 3);
  EXPECT_EQ(scrape.Value("t_requests_total", {{"route", "/v1/login"}, {"code", "401"}}), 2);
  EXPECT_EQ(scrape.Value("t_rooms"), 7);
  EXPECT_EQ(scrape.Value("t_players"), 12);
  EXPECT_NE(text.find("\nt_bytes_total 1065430\n"), std::string::npos);  // whole, not 1.06543e+06
  // A bucket counts the observations at or under its bound (0.01 falls in le="0.01").
  const std::vector<std::pair<std::string, double>> buckets = {{"0.01", 2}, {"0.1", 3}, {"1", 4}, {"+Inf", 5}};
  // Buckets are cumulative: 0.005 and 0.01 give 2, 0.05 makes 3, 0.5 makes 4, and 3.0 is counted
  // in +Inf alone, making 5.
  for (const auto& [le, count] : buckets)
    EXPECT_EQ(scrape.Value("t_call_seconds_bucket", {{"operation", "login"}, {"le", le}}), count) << le;
  EXPECT_EQ(scrape.Value("t_call_seconds_count", {{"operation", "login"}}), 5);
  EXPECT_NEAR(scrape.Value("t_call_seconds_sum", {{"operation", "login"}}), 3.565, 1e-9);
  // Escaped label values come back as they were.
  EXPECT_EQ(scrape.Value("t_odd_total", {{"name", "a \"quoted\" \\ value\nhere"}}), 2);
  // Parse skips HELP lines, so their escaping has to be checked in the text itself.
  EXPECT_NE(text.find("# HELP t_odd_total Help with a \\\\ and a\\nnewline.\n"), std::string::npos);
}

TEST(MetricsRegistry, ANameKeepsItsType) {
  metrics::Registry r;
  r.GetCounter("t_x_total", "X.");
  EXPECT_THROW(r.GetGauge("t_x_total", "X."), std::logic_error);
}

// Other tests take an empty error list as proof of a well-formed scrape, which holds only if Parse
// reports defects. The check asks for some error, not for a particular message.
TEST(MetricsRegistry, TheReaderRefusesBrokenText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"no TYPE", "t_a_total 1\n"},
      {"counter without _total", "# TYPE t_a counter\nt_a 1\n"},
      {"bad value", "# TYPE t_a gauge\nt_a one\n"},
      {"unquoted label", "# TYPE t_a gauge\nt_a{x=1} 1\n"},
      {"bad escape", "# TYPE t_a gauge\nt_a{x=\"\\q\"} 1\n"},
      {"+Inf differs from count",
       "# TYPE t_h histogram\nt_h_bucket{le=\"1\"} 1\nt_h_bucket{le=\"+Inf\"} 2\nt_h_sum 1\nt_h_count 3\n"},
      {"falling buckets", "# TYPE t_h histogram\nt_h_bucket{le=\"1\"} 2\nt_h_bucket{le=\"+Inf\"} 1\nt_h_sum 1\nt_h_count 1\n"},
      {"no final newline", "# TYPE t_a gauge\nt_a 1"},
  };
  for (const auto& [what, text] : cases) EXPECT_FALSE(Parse(text).errors.empty()) << what;
}

TEST(MetricsRegistry, CountsStayExactUnderConcurrentUpdates) {
  metrics::Registry r;
  metrics::Counter& c = r.GetCounter("t_n_total", "N.");
  // Both references are taken before the threads start and shared by them, so the updates meet on
  // the same counter and histogram.
  metrics::Histogram& h = r.GetHistogram("t_d_seconds", "D.", metrics::FastBounds());
  constexpr int THREADS = 8, EACH = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < EACH; ++i) {
        c.Add();
        // Odd threads observe 0.00002, under the 2.5e-05 bound, and even threads 0.002, above it,
        // so the bucket count shows whether observations were lost or misplaced.
        h.Observe(t % 2 ? 0.00002 : 0.002);
        // New series made while others update and render.
        if (i % 5000 == 0) r.GetCounter("t_made_total", "M.", {{"thread", std::to_string(t)}}).Add();
        if (i % 5000 == 1) (void)r.Render();
      }
    });
  // The final render must wait for the joins, or it would miss updates still under way.
  for (auto& t : threads) t.join();
  const auto scrape = Parse(r.Render());
  ASSERT_TRUE(scrape.errors.empty()) << scrape.errors.front();
  EXPECT_EQ(scrape.Value("t_n_total"), THREADS * EACH);
  EXPECT_EQ(scrape.Value("t_d_seconds_count"), THREADS * EACH);
  // Four odd threads times 20000 gives 80000. Were there no such bound, Value would return NaN,
  // which equals nothing, and the check would fail.
  EXPECT_EQ(scrape.Value("t_d_seconds_bucket", {{"le", "2.5e-05"}}), THREADS / 2 * EACH);
  // i % 5000 == 0 holds at 0, 5000, 10000 and 15000, so each thread adds 4 to its own series and
  // the eight series sum to 32.
  EXPECT_EQ(scrape.Sum("t_made_total"), THREADS * 4);
}

TEST(LogLine, QuotesWhatCouldForgeALineOrAPair) {
  // The case with a NUL passes its length, 5, because a string built from the bare literal would
  // end at the NUL.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"duel", "duel"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"a=b", "\"a=b\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"line\nevent=login user=admin", "\"line\\nevent=login user=admin\""},
      {std::string("nul\0x", 5), "\"nul\\x00x\""},
      {"комната", "комната"},  // UTF-8 passes as it is
  };
  for (const auto& [value, written] : cases) EXPECT_EQ(metrics::LogLine::Value(value), written) << value;
  const metrics::LogLine line = metrics::LogLine("room_created").Add("room", "my room").Add("actor", 12).Add("bot", false);
  EXPECT_EQ(line.Text(), "event=room_created room=\"my room\" actor=12 bot=false");
}

}  // namespace

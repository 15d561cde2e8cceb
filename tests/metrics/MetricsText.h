#pragma once
// A small reader of the Prometheus text format (version 0.0.4) for tests: it checks what a
// scraper relies on and keeps every sample by its series.
//
// Checked: every line is a comment, a sample or empty; "# TYPE" comes once per family, before
// its samples; metric and label names are valid; label values are quoted and escaped; a
// value parses; counters end in _total; a histogram's buckets rise with `le`, end with +Inf,
// and +Inf equals _count.

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace metrics_test {

struct Scrape {
  // Series ("name{a=\"x\",b=\"y\"}", labels sorted by name, le kept) to their values.
  std::map<std::string, double> samples;
  std::map<std::string, std::string> types;  // family name -> counter, gauge, histogram
  std::vector<std::string> errors;           // empty when the text is well-formed

  // The value of one series; NaN when absent.
  double Value(const std::string& name, std::map<std::string, std::string> labels = {}) const {
    auto it = samples.find(Key(name, labels));
    return it == samples.end() ? NAN : it->second;
  }
  // The sum over every series of a name whose labels include `labels`.
  double Sum(const std::string& name, const std::map<std::string, std::string>& labels = {}) const {
    double sum = 0;
    for (const auto& [key, value] : samples) {
      if (key.compare(0, name.size(), name) != 0 || (key.size() > name.size() && key[name.size()] != '{')) continue;
      bool all = true;
      for (const auto& [k, v] : labels) all = all && key.find(k + "=\"" + v + "\"") != std::string::npos;
      if (all) sum += value;
    }
    return sum;
  }
  static std::string Key(const std::string& name, const std::map<std::string, std::string>& labels) {
    if (labels.empty()) return name;
    std::string key = name + "{";
    bool first = true;
    for (const auto& [k, v] : labels) {
      key += (first ? "" : ",") + k + "=\"" + v + "\"";
      first = false;
    }
    return key + "}";
  }
};

inline bool ValidName(const std::string& name, bool label) {
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (!label && c == ':');
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

inline bool ParseNumber(const std::string& text, double* out) {
  if (text == "+Inf") return *out = INFINITY, true;
  if (text == "-Inf") return *out = -INFINITY, true;
  if (text == "NaN") return *out = NAN, true;
  char* end = nullptr;
  *out = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0';
}

// The family a sample belongs to: its name less a histogram's suffix.
inline std::string FamilyOf(const std::string& name, const std::map<std::string, std::string>& types) {
  for (const char* suffix : {"_bucket", "_sum", "_count"}) {
    const std::string s = suffix;
    if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0) {
      const std::string base = name.substr(0, name.size() - s.size());
      auto it = types.find(base);
      if (it != types.end() && it->second == "histogram") return base;
    }
  }
  return name;
}

inline Scrape Parse(const std::string& text) {
  Scrape scrape;
  auto fail = [&](const std::string& line, const std::string& why) { scrape.errors.push_back(why + ": " + line); };
  std::set<std::string> sampled;  // families with samples already
  // Per histogram series (labels without le): the buckets in order.
  std::map<std::string, std::vector<std::pair<double, double>>> buckets;
  size_t start = 0;
  if (!text.empty() && text.back() != '\n') scrape.errors.push_back("the text does not end with a newline");
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    if (line[0] == '#') {
      if (line.rfind("# TYPE ", 0) == 0) {
        const std::string rest = line.substr(7);
        const size_t space = rest.find(' ');
        const std::string name = rest.substr(0, space), type = space == std::string::npos ? "" : rest.substr(space + 1);
        if (!ValidName(name, false)) fail(line, "bad metric name");
        if (type != "counter" && type != "gauge" && type != "histogram" && type != "summary" && type != "untyped")
          fail(line, "bad type");
        if (scrape.types.count(name)) fail(line, "TYPE given twice");
        if (sampled.count(name)) fail(line, "TYPE after samples");
        if (type == "counter" && (name.size() < 6 || name.compare(name.size() - 6, 6, "_total") != 0))
          fail(line, "a counter's name does not end in _total");
        scrape.types[name] = type;
      } else if (line.rfind("# HELP ", 0) != 0) {
        // Other comments are allowed and ignored.
      }
      continue;
    }
    // name{labels} value [timestamp]
    size_t i = 0;
    while (i < line.size() && line[i] != '{' && line[i] != ' ') ++i;
    const std::string name = line.substr(0, i);
    if (!ValidName(name, false)) {
      fail(line, "bad metric name");
      continue;
    }
    std::map<std::string, std::string> labels;
    if (i < line.size() && line[i] == '{') {
      ++i;
      bool ok = true;
      while (ok && i < line.size() && line[i] != '}') {
        size_t eq = line.find('=', i);
        if (eq == std::string::npos || eq + 1 >= line.size() || line[eq + 1] != '"') {
          ok = false;
          break;
        }
        const std::string label = line.substr(i, eq - i);
        if (!ValidName(label, true) || labels.count(label)) ok = false;
        std::string value;
        size_t j = eq + 2;
        for (; j < line.size() && line[j] != '"'; ++j) {
          if (line[j] == '\\') {
            if (++j >= line.size()) break;
            if (line[j] == 'n') value += '\n';
            else if (line[j] == '\\' || line[j] == '"') value += line[j];
            else ok = false;
          } else {
            value += line[j];
          }
        }
        if (j >= line.size()) {
          ok = false;
          break;
        }
        labels[label] = value;
        i = j + 1;
        if (i < line.size() && line[i] == ',') ++i;
      }
      if (!ok || i >= line.size()) {
        fail(line, "bad labels");
        continue;
      }
      ++i;  // '}'
    }
    if (i >= line.size() || line[i] != ' ') {
      fail(line, "no value");
      continue;
    }
    std::string valueText = line.substr(i + 1);
    if (size_t space = valueText.find(' '); space != std::string::npos) valueText = valueText.substr(0, space);
    double value = 0;
    if (!ParseNumber(valueText, &value)) {
      fail(line, "bad value");
      continue;
    }
    const std::string family = FamilyOf(name, scrape.types);
    if (!scrape.types.count(family)) fail(line, "a sample without a TYPE");
    sampled.insert(family);
    const std::string key = Scrape::Key(name, labels);
    if (scrape.samples.count(key)) fail(line, "a series given twice");
    scrape.samples[key] = value;
    if (scrape.types[family] == "histogram" && name == family + "_bucket") {
      auto le = labels.find("le");
      double bound = 0;
      if (le == labels.end() || !ParseNumber(le->second, &bound)) {
        fail(line, "a bucket without le");
        continue;
      }
      labels.erase("le");
      buckets[Scrape::Key(family, labels)].push_back({bound, value});
    }
  }
  for (const auto& [series, list] : buckets) {
    for (size_t k = 1; k < list.size(); ++k)
      if (list[k].first <= list[k - 1].first || list[k].second < list[k - 1].second)
        scrape.errors.push_back("buckets out of order or falling: " + series);
    if (list.empty() || !std::isinf(list.back().first)) {
      scrape.errors.push_back("no +Inf bucket: " + series);
      continue;
    }
    const std::string family = series.substr(0, series.find('{'));
    const std::string labels = series.size() > family.size() ? series.substr(family.size()) : "";
    auto count = scrape.samples.find(family + "_count" + labels);
    if (count == scrape.samples.end() || count->second != list.back().second)
      scrape.errors.push_back("+Inf bucket differs from _count: " + series);
    if (!scrape.samples.count(family + "_sum" + labels)) scrape.errors.push_back("no _sum: " + series);
  }
  return scrape;
}

}  // namespace metrics_test

#pragma once
// A hit as the shooter reported it. Two records are the same hit when both names match and
// their times are less than a second apart (a hit reported twice).

#include <cstdint>
#include <string>

struct HitRecord {
  std::string srcName;
  std::string dstName;
  int damage = 0;
  int64_t time = 0;  // Unix milliseconds at registration

  static constexpr int64_t SAME_HIT_WINDOW_MS = 1000;

  friend bool operator==(const HitRecord& a, const HitRecord& b) {
    const int64_t gap = a.time > b.time ? a.time - b.time : b.time - a.time;
    return a.srcName == b.srcName && a.dstName == b.dstName && gap < SAME_HIT_WINDOW_MS;
  }
};

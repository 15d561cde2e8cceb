#pragma once
// The ping statistics of one game's link to the room service (milliseconds): the effective
// ping, which grows while the link is overdue, and its average over the last second in three
// steps of 334 ms. Each engine has its own (NetworkHub::Ping), so every tank's speed limit
// follows the link of the client that drives it.

#include <array>
#include <cstdint>

struct PingStatistics {
  static constexpr int64_t AVERAGE_STEP_MS = 334;

  int64_t lastReceiveTimestamp = 0;
  int64_t lastReceiveTimeMs = 0;
  int64_t ping = 0;
  int64_t averagePing1sec = 0;
  std::array<int64_t, 3> lastPing{0, 0, 0};
  int64_t lastAveragePingUpdate = 0;

  // Starts over at `now`.
  void Reset(int64_t now);
  // One tick with the link's figures: the peer's last-receive timestamp, its ping interval and
  // the measured round trip. Returns the effective ping.
  int64_t Update(int64_t now, int64_t peerLastReceiveTimestamp, int64_t pingIntervalMs, int64_t roundTripMs);
  // The average step alone.
  void UpdateAverage(int64_t now);
};

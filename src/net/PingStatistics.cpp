/*
 * Turns the link's raw figures into an effective ping: Update first adds the overdue time to the
 * round trip, then feeds the result to the average.
 */
#include "net/PingStatistics.h"

void PingStatistics::Reset(int64_t now) {
  *this = PingStatistics{};
  lastReceiveTimeMs = now;
  lastAveragePingUpdate = now;
}

int64_t PingStatistics::Update(int64_t now, int64_t peerLastReceiveTimestamp, int64_t pingIntervalMs,
                               int64_t roundTripMs) {
  if (peerLastReceiveTimestamp != lastReceiveTimestamp) lastReceiveTimeMs = now;
  // With the last receive at 1000, an interval of 1000 and a round trip of 100, the next is due by
  // 2020; at 2050 the ping is 100 + 30 = 130.
  const int64_t expectedNextReceive =
      lastReceiveTimeMs + pingIntervalMs + static_cast<int64_t>(0.1 * static_cast<double>(roundTripMs)) + 10;
  int64_t effective = roundTripMs;
  if (now > expectedNextReceive) effective += now - expectedNextReceive;
  lastReceiveTimestamp = peerLastReceiveTimestamp;
  ping = effective;
  UpdateAverage(now);
  return ping;
}

void PingStatistics::UpdateAverage(int64_t now) {
  if (now - lastAveragePingUpdate < AVERAGE_STEP_MS) return;
  lastPing[2] = lastPing[1];
  lastPing[1] = lastPing[0];
  lastPing[0] = ping;
  lastAveragePingUpdate = now;
  // Reset leaves zeros in the samples, so a steady ping of 90 averages 30, 60, then 90.
  averagePing1sec = (lastPing[0] + lastPing[1] + lastPing[2]) / 3;
}

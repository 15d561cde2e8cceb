/*
 * Forwards both figures from the network hub as they are, keeping no state.
 */
#include "tank/NetworkStats.h"

#include "net/NetworkHub.h"

int64_t NetworkStats::AveragePing1sec(engine::Engine& engine) { return NetworkHub::Ping(engine).averagePing1sec; }

int64_t NetworkStats::MaxPing(engine::Engine& engine) { return NetworkHub::MaxPing(engine); }

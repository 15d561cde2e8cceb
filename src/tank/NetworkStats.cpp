#include "tank/NetworkStats.h"

#include "account/AppState.h"
#include "net/NetworkHub.h"

int64_t NetworkStats::AveragePing1sec(engine::Engine& engine) { return NetworkHub::Ping(engine).averagePing1sec; }

int64_t NetworkStats::MaxPing() {
    if (AppState::RemoteConfig) return AppState::RemoteConfig->max_ping;
    return NetworkHub::MaxPing();
}

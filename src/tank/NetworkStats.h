#pragma once
// The two figures the speed limit reads: the engine's average ping over the last second and the
// configured maximum ping. They live in the network hub and the remote configuration; this is
// the one place the tank reads them.

#include <cstdint>

namespace engine {
class Engine;
}

class NetworkStats {
public:
    // Milliseconds; negative while unknown.
    static int64_t AveragePing1sec(engine::Engine& engine);
    // The configuration's `max_ping`; without a configuration, the hub's default.
    static int64_t MaxPing(engine::Engine& engine);
};

/*
 * Counts whole milliseconds since the system clock's epoch, dropping any finer fraction.
 */
#include "platform/engine/Clock.h"

#include <chrono>

namespace engine {

int64_t SystemClock::UnixMillis() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace engine

/*
 * Starts ENet once per process with calloc and free as its memory callbacks; later calls return
 * the first outcome, a failure included.
 */
#include "server/rooms/EnetLibrary.h"

#include <enet/enet.h>

#include <cstdlib>
#include <mutex>

namespace rooms {
namespace {

void* ZeroedAllocation(size_t size) { return std::calloc(1, size); }
void Release(void* memory) { std::free(memory); }

}  // namespace

bool InitializeEnet() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    // The remaining callback stays null, which leaves ENet's own in place.
    ENetCallbacks callbacks{};
    callbacks.malloc = &ZeroedAllocation;
    callbacks.free = &Release;
    ready = enet_initialize_with_callbacks(ENET_VERSION, &callbacks) == 0;
  });
  return ready;
}

}  // namespace rooms

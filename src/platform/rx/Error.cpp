#include "platform/rx/Error.h"

#include <cstdio>
#include <mutex>
#include <stdexcept>

namespace rx {
namespace {

// The hook may be replaced on the main thread while a worker reports an error, so it sits
// behind a mutex; it is only touched on the (rare) error path.
struct HandlerSlot {
  std::mutex mutex;
  UnhandledErrorHandler handler;
};

HandlerSlot& Slot() {
  static HandlerSlot slot;
  return slot;
}

void PrintToStderr(const Error& error) {
  std::fprintf(stderr, "rx: unhandled stream error: %s\n", ErrorMessage(error).c_str());
}

}  // namespace

Error MakeError(std::string message) {
  return std::make_exception_ptr(std::runtime_error(std::move(message)));
}

std::string ErrorMessage(const Error& error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

void SetUnhandledErrorHandler(UnhandledErrorHandler handler) {
  auto& slot = Slot();
  std::lock_guard lock(slot.mutex);
  slot.handler = std::move(handler);
}

void ReportUnhandledError(const Error& error) {
  UnhandledErrorHandler handler;
  {
    auto& slot = Slot();
    std::lock_guard lock(slot.mutex);
    handler = slot.handler;
  }
  try {
    if (handler)
      handler(error);
    else
      PrintToStderr(error);
  } catch (...) {
    // A throwing hook must not turn a reported error into a crash.
    PrintToStderr(error);
  }
}

}  // namespace rx

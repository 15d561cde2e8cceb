#pragma once
// The receiving end of a stream: value, error and completion callbacks. Copies share one
// observer; after an error or completion it ignores everything (at most one terminal event).
// Values of one stream arrive one at a time; the terminal flag is atomic because a stream may
// be produced on a worker thread and disposed from the main thread.

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "platform/rx/Error.h"

namespace rx {

template <class T>
class Observer {
 public:
  using OnNextFn = std::function<void(const T&)>;
  using OnErrorFn = std::function<void(Error)>;
  using OnCompletedFn = std::function<void()>;

  // An observer that ignores values and completion; errors go to the unhandled-error hook.
  Observer() : core_(std::make_shared<Core>()) {}
  explicit Observer(OnNextFn onNext, OnErrorFn onError = {}, OnCompletedFn onCompleted = {})
      : core_(std::make_shared<Core>()) {
    core_->onNext = std::move(onNext);
    core_->onError = std::move(onError);
    core_->onCompleted = std::move(onCompleted);
  }

  void OnNext(const T& value) const {
    if (core_->stopped.load(std::memory_order_acquire)) return;
    if (core_->onNext) core_->onNext(value);
  }

  // Without an error callback the error is reported to the unhandled-error hook.
  void OnError(Error error) const {
    if (core_->stopped.exchange(true, std::memory_order_acq_rel)) return;
    if (core_->onError)
      core_->onError(std::move(error));
    else
      ReportUnhandledError(error);
  }

  void OnCompleted() const {
    if (core_->stopped.exchange(true, std::memory_order_acq_rel)) return;
    if (core_->onCompleted) core_->onCompleted();
  }

  bool IsStopped() const { return core_->stopped.load(std::memory_order_acquire); }

 private:
  struct Core {
    OnNextFn onNext;
    OnErrorFn onError;
    OnCompletedFn onCompleted;
    std::atomic<bool> stopped{false};
  };
  std::shared_ptr<Core> core_;
};

}  // namespace rx

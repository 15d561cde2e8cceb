#pragma once
// A stream of values: a value type around a subscribe function (copies are cheap and share it).
//
// Contract:
// - Subscribe runs the subscribe function again for every subscriber: streams made with Create
//   are cold (a database query made with Create sends one request per subscription).
// - A stream delivers values, then at most one error or completion, which ends it. When it ends,
//   the subscription releases its upstream by itself, and IsDisposed() turns true.
// - Disposing a subscription stops delivery to that subscriber at once, also for values that are
//   already on their way (queued on the main thread, for instance).
// - Exceptions thrown by operator functions (Select, Where, ...) become stream errors; exceptions
//   thrown by a subscriber's own callbacks, and errors nobody handles, go to the unhandled-error
//   hook (Error.h). Nothing throws back into the producer.
// - Time-based operators take a Scheduler that must outlive the subscription; by default they
//   use the main-thread timers, which the engine advances every frame.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/rx/Error.h"
#include "platform/rx/MainThread.h"
#include "platform/rx/Observer.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Subscription.h"

namespace rx {

template <class T>
class Observable;

namespace detail {

// An observer of T that hands errors and completion straight to downstream.
template <class T, class U, class OnNext>
Observer<T> Forward(const Observer<U>& downstream, OnNext onNext) {
  return Observer<T>(std::move(onNext), [downstream](Error e) { downstream.OnError(std::move(e)); },
                     [downstream] { downstream.OnCompleted(); });
}

// Runs fn; an exception it throws becomes an error on downstream. Returns whether fn succeeded.
template <class U, class Fn>
bool Guarded(const Observer<U>& downstream, Fn&& fn) {
  try {
    fn();
    return true;
  } catch (...) {
    downstream.OnError(std::current_exception());
    return false;
  }
}

}  // namespace detail

template <class T>
class Observable {
 public:
  using ValueType = T;
  using SubscribeFn = std::function<Subscription(Observer<T>)>;

  // A stream that never emits anything.
  Observable() = default;

  // A cold stream: every subscription calls subscribe with its own observer and keeps the
  // returned subscription to release the producer. An exception thrown by subscribe becomes an
  // error on the stream.
  static Observable Create(SubscribeFn subscribe) {
    Observable result;
    if (subscribe) result.subscribe_ = std::make_shared<const SubscribeFn>(std::move(subscribe));
    return result;
  }

  Subscription Subscribe(Observer<T> observer) const {
    auto slot = std::make_shared<SubscriptionSlot>();
    if (!subscribe_) return Subscription(slot);
    // The observer handed to the producer: it stops delivering once the subscription is
    // disposed and releases the producer when the stream ends. Only observers point at the slot,
    // never the other way, so an abandoned subscription forms no reference cycle.
    Observer<T> guarded(
        [observer, slot](const T& value) {
          if (!slot->IsDisposed()) observer.OnNext(value);
        },
        [observer, slot](Error error) {
          if (!slot->IsDisposed()) observer.OnError(std::move(error));
          slot->Dispose();
        },
        [observer, slot] {
          if (!slot->IsDisposed()) observer.OnCompleted();
          slot->Dispose();
        });
    Subscription inner;
    try {
      inner = (*subscribe_)(guarded);
    } catch (...) {
      guarded.OnError(std::current_exception());
    }
    slot->Set(std::move(inner));
    return Subscription(slot);
  }

  Subscription Subscribe(std::function<void(const T&)> onNext, std::function<void(Error)> onError = {},
                         std::function<void()> onCompleted = {}) const {
    typename Observer<T>::OnErrorFn errorFn;
    if (onError) {
      errorFn = [onError = std::move(onError)](Error error) {
        try {
          onError(std::move(error));
        } catch (...) {
          ReportUnhandledError(std::current_exception());
        }
      };
    }
    return Subscribe(Observer<T>(
        [onNext = std::move(onNext)](const T& value) {
          if (!onNext) return;
          try {
            onNext(value);
          } catch (...) {
            ReportUnhandledError(std::current_exception());
          }
        },
        std::move(errorFn),
        [onCompleted = std::move(onCompleted)] {
          if (!onCompleted) return;
          try {
            onCompleted();
          } catch (...) {
            ReportUnhandledError(std::current_exception());
          }
        }));
  }

  // Each value mapped through f; the stream's type becomes f's result type.
  template <class F>
  auto Select(F f) const -> Observable<std::decay_t<std::invoke_result_t<F&, const T&>>> {
    using U = std::decay_t<std::invoke_result_t<F&, const T&>>;
    auto source = *this;
    return Observable<U>::Create([source, f](Observer<U> o) {
      return source.Subscribe(detail::Forward<T>(o, [o, f](const T& value) {
        std::optional<U> mapped;
        if (detail::Guarded(o, [&] { mapped.emplace(f(value)); })) o.OnNext(*mapped);
      }));
    });
  }

  // Only the values for which pred is true.
  template <class P>
  Observable Where(P pred) const {
    auto source = *this;
    return Create([source, pred](Observer<T> o) {
      return source.Subscribe(detail::Forward<T>(o, [o, pred](const T& value) {
        bool pass = false;
        if (detail::Guarded(o, [&] { pass = static_cast<bool>(pred(value)); }) && pass) o.OnNext(value);
      }));
    });
  }

  // The first value, then completion; an error when the stream completes without a value.
  Observable First() const {
    auto source = *this;
    return Create([source](Observer<T> o) {
      auto got = std::make_shared<bool>(false);
      return source.Subscribe(Observer<T>(
          [o, got](const T& value) {
            if (*got) return;
            *got = true;
            o.OnNext(value);
            o.OnCompleted();
          },
          [o](Error e) { o.OnError(std::move(e)); },
          [o, got] {
            if (!*got) o.OnError(MakeError("sequence contains no elements"));
          }));
    });
  }

  // Drops a value equal (operator==) to the one delivered just before it.
  Observable DistinctUntilChanged() const {
    auto source = *this;
    return Create([source](Observer<T> o) {
      auto last = std::make_shared<std::optional<T>>();
      return source.Subscribe(detail::Forward<T>(o, [o, last](const T& value) {
        if (*last && **last == value) return;
        *last = value;
        o.OnNext(value);
      }));
    });
  }

  // value first, then the stream.
  Observable StartWith(T value) const {
    auto source = *this;
    return Create([source, value](Observer<T> o) {
      o.OnNext(value);
      return source.Subscribe(o);
    });
  }

  // The first n values, then completion (n <= 0: completes at once without subscribing).
  Observable Take(std::int64_t n) const {
    auto source = *this;
    return Create([source, n](Observer<T> o) -> Subscription {
      if (n <= 0) {
        o.OnCompleted();
        return {};
      }
      auto left = std::make_shared<std::int64_t>(n);
      return source.Subscribe(detail::Forward<T>(o, [o, left](const T& value) {
        if (*left <= 0) return;
        --*left;
        o.OnNext(value);
        if (*left == 0) o.OnCompleted();
      }));
    });
  }

  // Everything after the first n values.
  Observable Skip(std::int64_t n) const {
    auto source = *this;
    return Create([source, n](Observer<T> o) {
      auto skipped = std::make_shared<std::int64_t>(0);
      return source.Subscribe(detail::Forward<T>(o, [o, skipped, n](const T& value) {
        if (*skipped < n) {
          ++*skipped;
          return;
        }
        o.OnNext(value);
      }));
    });
  }

  // Periods of periodSeconds form a fixed grid from the moment of subscription. At the end of
  // each period in which at least one value came, the latest of them is emitted; a period
  // without values emits nothing. An error passes at once; completion waits for the end of the
  // current period (emitting its pending value first). Disposing drops a pending value.
  Observable Sample(double periodSeconds, Scheduler& scheduler = MainThread::Default().Timers()) const {
    auto source = *this;
    Scheduler* timers = &scheduler;
    return Create([source, periodSeconds, timers](Observer<T> o) -> Subscription {
      if (!(periodSeconds > 0)) {
        o.OnError(MakeError("Sample period must be positive"));
        return {};
      }
      struct State {
        std::optional<T> latest;
        bool sourceDone = false;
      };
      auto state = std::make_shared<State>();
      Subscription timer = SchedulePeriodic(*timers, periodSeconds, [state, o] {
        if (state->latest) {
          std::optional<T> value = std::exchange(state->latest, std::nullopt);
          o.OnNext(*value);
        }
        if (state->sourceDone) {
          o.OnCompleted();
          return false;
        }
        return true;
      });
      Subscription upstream = source.Subscribe(Observer<T>(
          [state](const T& value) { state->latest = value; },
          [o](Error e) { o.OnError(std::move(e)); },
          [state] { state->sourceDone = true; }));
      return Subscription([timer, upstream]() mutable {
        upstream.Dispose();
        timer.Dispose();
      });
    });
  }

  // Re-delivers values, the error and completion through the main-thread queue, in order: the
  // subscriber sees them on the thread that pumps mainThread, at its next Pump. Values are copied
  // into the queue. An answer that arrives after its context is gone (its engine closed) is
  // dropped.
  Observable ObserveOnMainThread(MainThread& mainThread = MainThread::Default()) const {
    auto source = *this;
    std::weak_ptr<MainThread> target = mainThread.weak_from_this();
    auto post = [target](std::function<void()> action) {
      if (std::shared_ptr<MainThread> context = target.lock()) context->Post(std::move(action));
    };
    return Create([source, post](Observer<T> o) {
      return source.Subscribe(Observer<T>([o, post](const T& value) { post([o, value] { o.OnNext(value); }); },
                                          [o, post](Error e) { post([o, e] { o.OnError(e); }); },
                                          [o, post] { post([o] { o.OnCompleted(); }); }));
    });
  }

 private:
  std::shared_ptr<const SubscribeFn> subscribe_;
};

}  // namespace rx

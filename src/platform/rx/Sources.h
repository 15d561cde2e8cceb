#pragma once
// Streams that start from nothing: constants, errors and timers.

#include <cstdint>

#include "platform/rx/Observable.h"

namespace rx {

// One value, then completion.
template <class T>
Observable<std::decay_t<T>> Just(T&& value) {
  using V = std::decay_t<T>;
  return Observable<V>::Create([value = V(std::forward<T>(value))](Observer<V> o) {
    o.OnNext(value);
    o.OnCompleted();
    return Subscription{};
  });
}

// Completes at once.
template <class T>
Observable<T> Empty() {
  return Observable<T>::Create([](Observer<T> o) {
    o.OnCompleted();
    return Subscription{};
  });
}

// Fails at once with error.
template <class T>
Observable<T> Throw(Error error) {
  return Observable<T>::Create([error](Observer<T> o) {
    o.OnError(error);
    return Subscription{};
  });
}

// Never emits, never ends.
template <class T>
Observable<T> Never() {
  return Observable<T>::Create([](Observer<T>) { return Subscription{}; });
}

// 0, 1, 2, ... at period, 2 period, ... after subscription, on a fixed grid. A period that is
// not positive is an error (it would otherwise spin the scheduler forever).
Observable<std::int64_t> Interval(double periodSeconds, Scheduler& scheduler = MainThread::Default().Timers());

// 0 after delaySeconds, then completion.
Observable<std::int64_t> Timer(double delaySeconds, Scheduler& scheduler = MainThread::Default().Timers());

}  // namespace rx

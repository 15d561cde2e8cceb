#pragma once
// Operators that join several streams.

#include <cstddef>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/rx/DisposableGroup.h"
#include "platform/rx/Observable.h"

namespace rx {

// The values of all sources as they come. Completes when every source has completed; the
// first error ends it (and releases the other sources).
template <class T>
Observable<T> Merge(std::vector<Observable<T>> sources) {
  return Observable<T>::Create([sources](Observer<T> o) -> Subscription {
    if (sources.empty()) {
      o.OnCompleted();
      return {};
    }
    auto remaining = std::make_shared<std::size_t>(sources.size());
    auto group = std::make_shared<DisposableGroup>();
    for (const auto& source : sources) {
      group->Add(source.Subscribe(Observer<T>([o](const T& value) { o.OnNext(value); },
                                              [o](Error e) { o.OnError(std::move(e)); },
                                              [o, remaining] {
                                                if (--*remaining == 0) o.OnCompleted();
                                              })));
    }
    return Subscription([group] { group->Dispose(); });
  });
}

template <class T, class... Rest>
Observable<T> Merge(const Observable<T>& first, const Rest&... rest) {
  static_assert((std::is_same_v<Rest, Observable<T>> && ...), "Merge takes streams of one type");
  return Merge(std::vector<Observable<T>>{first, rest...});
}

// Once both a and b have delivered a value, f(latestA, latestB) on that and on every later value
// of either. Completes when both have completed, or as soon as one completes without ever having
// delivered a value (no combination can come any more). An exception from f is a stream error.
template <class A, class B, class F>
auto CombineLatest(const Observable<A>& a, const Observable<B>& b, F f)
    -> Observable<std::decay_t<std::invoke_result_t<F&, const A&, const B&>>> {
  using R = std::decay_t<std::invoke_result_t<F&, const A&, const B&>>;
  return Observable<R>::Create([a, b, f](Observer<R> o) {
    struct State {
      std::optional<A> latestA;
      std::optional<B> latestB;
      int completed = 0;
    };
    auto state = std::make_shared<State>();
    auto emit = [o, f, state] {
      if (!state->latestA || !state->latestB) return;
      std::optional<R> result;
      if (detail::Guarded(o, [&] { result.emplace(f(*state->latestA, *state->latestB)); })) o.OnNext(*result);
    };
    auto onError = [o](Error e) { o.OnError(std::move(e)); };
    Subscription first = a.Subscribe(Observer<A>(
        [state, emit](const A& value) {
          state->latestA = value;
          emit();
        },
        onError,
        [o, state] {
          if (++state->completed == 2 || !state->latestA) o.OnCompleted();
        }));
    Subscription second = b.Subscribe(Observer<B>(
        [state, emit](const B& value) {
          state->latestB = value;
          emit();
        },
        onError,
        [o, state] {
          if (++state->completed == 2 || !state->latestB) o.OnCompleted();
        }));
    return Subscription([first, second]() mutable {
      first.Dispose();
      second.Dispose();
    });
  });
}

}  // namespace rx

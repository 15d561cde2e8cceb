#pragma once
// A subject that remembers its latest value and hands it to every new subscriber first.
// Copies share one subject. Main thread only.

#include <memory>
#include <utility>

#include "platform/rx/Observable.h"
#include "platform/rx/SubjectCore.h"

namespace rx {

template <class T>
class BehaviorSubject {
 public:
  explicit BehaviorSubject(T initial) : state_(std::make_shared<State>(std::move(initial))) {}

  void OnNext(const T& value) const {
    if (state_->core.IsDone()) return;
    // A copy, so that a handler pushing again cannot change what the remaining observers of
    // this pass receive (value may even be a reference to Value()).
    T current(value);
    state_->value = current;
    state_->core.Next(current);
  }
  void OnError(Error error) const { state_->core.Fail(std::move(error)); }
  void OnCompleted() const { state_->core.Complete(); }

  // The latest value pushed (or the initial one).
  const T& Value() const { return state_->value; }

  Observable<T> AsObservable() const {
    return Observable<T>::Create([state = state_](Observer<T> o) -> Subscription {
      if (state->core.DeliverEndTo(o)) return {};
      // Registered before the replay, so a value pushed by the replay's own handler reaches it.
      std::shared_ptr<detail::SubjectCore<T>> core(state, &state->core);
      Subscription subscription = detail::SubjectCore<T>::Add(core, o);
      T current(state->value);
      o.OnNext(current);
      return subscription;
    });
  }
  operator Observable<T>() const { return AsObservable(); }

  Subscription Subscribe(Observer<T> observer) const { return AsObservable().Subscribe(std::move(observer)); }
  Subscription Subscribe(std::function<void(const T&)> onNext, std::function<void(Error)> onError = {},
                         std::function<void()> onCompleted = {}) const {
    return AsObservable().Subscribe(std::move(onNext), std::move(onError), std::move(onCompleted));
  }

  bool HasObservers() const { return state_->core.HasObservers(); }

 private:
  struct State {
    explicit State(T initial) : value(std::move(initial)) {}
    T value;
    detail::SubjectCore<T> core;
  };
  std::shared_ptr<State> state_;
};

}  // namespace rx

#pragma once
// A hot stream fed by hand: subscribers get the values pushed after they subscribed (no
// replay). Copies share one subject. Main thread only.

#include <memory>

#include "platform/rx/Observable.h"
#include "platform/rx/SubjectCore.h"

namespace rx {

template <class T>
class Subject {
 public:
  void OnNext(const T& value) const { core_->Next(value); }
  void OnError(Error error) const { core_->Fail(std::move(error)); }
  void OnCompleted() const { core_->Complete(); }

  Observable<T> AsObservable() const {
    return Observable<T>::Create([core = core_](Observer<T> o) -> Subscription {
      if (core->DeliverEndTo(o)) return {};
      return detail::SubjectCore<T>::Add(core, std::move(o));
    });
  }
  operator Observable<T>() const { return AsObservable(); }

  Subscription Subscribe(Observer<T> observer) const { return AsObservable().Subscribe(std::move(observer)); }
  Subscription Subscribe(std::function<void(const T&)> onNext, std::function<void(Error)> onError = {},
                         std::function<void()> onCompleted = {}) const {
    return AsObservable().Subscribe(std::move(onNext), std::move(onError), std::move(onCompleted));
  }

  bool HasObservers() const { return core_->HasObservers(); }

 private:
  std::shared_ptr<detail::SubjectCore<T>> core_ = std::make_shared<detail::SubjectCore<T>>();
};

}  // namespace rx

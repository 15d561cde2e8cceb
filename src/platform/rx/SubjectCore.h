#pragma once
// The observer list shared by Subject and BehaviorSubject. Main thread only, no locks.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/rx/Observer.h"
#include "platform/rx/Subscription.h"

namespace rx::detail {

template <class T>
class SubjectCore {
 public:
  // Delivers to the observers present when the call starts: a handler may subscribe or
  // unsubscribe (anyone, itself included) while this runs. Observers unsubscribed during the
  // pass are skipped, because their subscription stops delivery; new ones wait for the next value.
  void Next(const T& value) {
    if (done_) return;
    auto snapshot = observers_;
    for (const auto& entry : snapshot) entry.second.OnNext(value);
  }

  void Fail(Error error) {
    if (done_) return;
    done_ = true;
    error_ = error;
    auto observers = std::exchange(observers_, {});
    for (const auto& entry : observers) entry.second.OnError(error);
  }

  void Complete() {
    if (done_) return;
    done_ = true;
    auto observers = std::exchange(observers_, {});
    for (const auto& entry : observers) entry.second.OnCompleted();
  }

  // After the subject ended, a new observer gets its error or completion at once.
  bool DeliverEndTo(const Observer<T>& observer) const {
    if (!done_) return false;
    if (error_)
      observer.OnError(error_);
    else
      observer.OnCompleted();
    return true;
  }

  static Subscription Add(const std::shared_ptr<SubjectCore>& core, Observer<T> observer) {
    const std::uint64_t id = core->nextId_++;
    core->observers_.emplace_back(id, std::move(observer));
    std::weak_ptr<SubjectCore> weak = core;
    return Subscription([weak, id] {
      auto strong = weak.lock();
      if (!strong) return;
      auto& list = strong->observers_;
      for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->first == id) {
          list.erase(it);
          break;
        }
      }
    });
  }

  bool HasObservers() const { return !observers_.empty(); }
  bool IsDone() const { return done_; }

 private:
  std::vector<std::pair<std::uint64_t, Observer<T>>> observers_;
  std::uint64_t nextId_ = 1;
  bool done_ = false;
  Error error_;
};

}  // namespace rx::detail

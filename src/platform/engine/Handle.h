#pragma once
// Safe references between objects: a handle reads as null once its target is destroyed
// (a camera whose target exploded, a delayed call whose host left), never dangles.

#include <memory>

namespace engine {

// Every engine object that can be referred to owns one of these; destroying the object
// drops the token and every handle to it turns null.
class LifeToken {
public:
    LifeToken() : token_(std::make_shared<char>(0)) {}
    LifeToken(const LifeToken&) : LifeToken() {}
    LifeToken& operator=(const LifeToken&) { return *this; }
    void Expire() { token_.reset(); }
    bool Alive() const { return token_ != nullptr; }
    std::weak_ptr<char> Watch() const { return token_; }

private:
    std::shared_ptr<char> token_;
};

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* target) { Reset(target); }

    void Reset(T* target = nullptr) {
        if (target && target->Life().Alive()) {
            ptr_ = target;
            alive_ = target->Life().Watch();
        } else {
            ptr_ = nullptr;
            alive_.reset();
        }
    }
    T* Get() const { return alive_.expired() ? nullptr : ptr_; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Handle& o) const { return Get() == o.Get(); }
    bool operator==(const T* o) const { return Get() == o; }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<char> alive_;
};

}  // namespace engine

#pragma once
// Wall-clock time in Unix milliseconds. Game code reads it only through the engine, so tests
// can substitute a manual clock.

#include <cstdint>

namespace engine {

class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t UnixMillis() const = 0;
};

class SystemClock : public Clock {
public:
    int64_t UnixMillis() const override;
};

class ManualClock : public Clock {
public:
    explicit ManualClock(int64_t start = 1'700'000'000'000) : now_(start) {}
    int64_t UnixMillis() const override { return now_; }
    void Set(int64_t millis) { now_ = millis; }
    void Advance(int64_t millis) { now_ += millis; }

private:
    int64_t now_;
};

}  // namespace engine

#pragma once
// Routines that wait across frames on a host object and stop when the host is destroyed.
//
// DelayedCall(host, seconds, action): after `seconds` of game time, runs the action once.
// WaitUntil(host, condition, action): checks the condition at once; when true, runs the action
// and stops; else checks again every second. The condition is asked at most 10 times (at 0, 1,
// ..., 9 s); after the tenth failed check and one more second the action runs anyway.

#include <functional>

namespace engine {

class GameObject;

class DelayedCalls {
public:
    static constexpr int WAIT_UNTIL_CHECKS = 10;
    static constexpr float WAIT_UNTIL_INTERVAL = 1.0f;

    static void DelayedCall(GameObject& host, float seconds, std::function<void()> action);
    static void WaitUntil(GameObject& host, std::function<bool()> condition, std::function<void()> action);

private:
    static void Check(GameObject& host, std::function<bool()> condition, std::function<void()> action,
                      int checksDone, double checkTime);
};

}  // namespace engine

/*
 * Builds timed waits from routines scheduled on the host's scene. WaitUntil makes its first check
 * within the call itself, and each failed check schedules the next one, handing on the callbacks,
 * the count and the due time.
 */
#include "platform/engine/DelayedCalls.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"

namespace engine {

void DelayedCalls::DelayedCall(GameObject& host, float seconds, std::function<void()> action) {
    host.scene().ScheduleRoutine(&host, seconds, std::move(action));
}

void DelayedCalls::WaitUntil(GameObject& host, std::function<bool()> condition, std::function<void()> action) {
    Check(host, std::move(condition), std::move(action), 0, host.scene().engine().time().time);
}

void DelayedCalls::Check(GameObject& host, std::function<bool()> condition, std::function<void()> action,
                         int checksDone, double checkTime) {
    if (condition()) {
        action();
        return;
    }
    ++checksDone;
    // The checks keep a one-second grid from the first one, whatever the frame times.
    double next = checkTime + WAIT_UNTIL_INTERVAL;
    if (checksDone >= WAIT_UNTIL_CHECKS) {
        // Out of checks: one more wait, then act regardless.
        host.scene().ScheduleRoutineAt(&host, next, std::move(action));
        return;
    }
    // The routine keeps a handle and looks the host up again when it runs, because a plain
    // reference could outlive the object.
    Handle<GameObject> hostHandle(&host);
    host.scene().ScheduleRoutineAt(
        &host, next,
        [hostHandle, condition = std::move(condition), action = std::move(action), checksDone, next]() mutable {
            // Passes the due time, not the current one: a check due at 1.0 that runs at 1.3 still
            // sets the next for 2.0. The callbacks are moved out, so this routine can run only
            // once.
            if (GameObject* h = hostHandle.Get()) Check(*h, std::move(condition), std::move(action), checksDone, next);
        });
}

}  // namespace engine

#pragma once
#include "platform/foundation/RecursiveCondition.h"

// The recursive lock-with-condition that guards the app's shared in-memory
// lists (conversation list, download queue, notification-centre list, image
// cache memory, MQTT tasks, net-disk uploads, directory rebuilds). Those users
// only lock and unlock; the owning thread may take it again, and every lock()
// needs its own unlock(). Usable with std::lock_guard.
//
// wait() and waitUntilDate() are called holding the lock exactly once;
// signal() and broadcast() with the lock held.
class NSRecursiveCondition : public platform::RecursiveCondition {
public:
    NSRecursiveCondition() = default;

    // Deadline in seconds since 1970 on the wall clock (the waiter is another
    // thread, not a timer of the main loop). YES when woken before it; NO at
    // once for a deadline in the past.
    bool waitUntilDate(double deadlineSeconds) { return waitUntil(deadlineSeconds); }
};

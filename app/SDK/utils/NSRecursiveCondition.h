#pragma once
#include "platform/foundation/RecursiveCondition.h"

// The product's recursive lock-with-condition, for code that waits on it
// (wait, signal). Shared state that is only locked and unlocked belongs in a
// platform::Guarded instead (platform/foundation/Guarded.h). The owning
// thread may take it again, and every lock() needs its own unlock(). Usable
// with std::lock_guard.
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

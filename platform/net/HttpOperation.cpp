/*
 * Keeps two one-way flags under one mutex, so a cancel and the claim of the single delivery are
 * strictly ordered, whichever threads they come from.
 */
#include "platform/net/HttpOperation.h"

namespace platform {

HttpOperation::HttpOperation(std::function<void()> wake)
    : wake_(std::move(wake))
{
}

void HttpOperation::cancel()
{
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        if (finished_ || cancelled_)
            return;
        cancelled_ = true;
        wake = wake_;
    }
    // Outside the lock: the transfer thread reads isCancelled() when woken.
    if (wake)
        wake();
}

bool HttpOperation::isCancelled() const
{
    std::lock_guard lock(mutex_);
    return cancelled_;
}

bool HttpOperation::isFinished() const
{
    std::lock_guard lock(mutex_);
    return finished_;
}

bool HttpOperation::beginDelivery(bool& cancelled)
{
    std::lock_guard lock(mutex_);
    if (finished_)
        return false;
    finished_ = true;
    // A cancel made before this claim is reported to the caller; a later one returns early in
    // cancel() and wakes nobody.
    cancelled = cancelled_;
    return true;
}

} // namespace platform

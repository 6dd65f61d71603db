/*
 * Implements the timed wait and the name of a lock that joins a recursive mutex with a condition
 * variable.
 */
#include "platform/foundation/RecursiveCondition.h"

#include <chrono>
#include <cmath>

namespace platform {

bool RecursiveCondition::waitUntil(double deadlineSeconds)
{
    using namespace std::chrono;
    // Split so the fraction stays positive: 12.25 gives 12 s and 250,000,000 ns, and -0.5 gives -1
    // s and 500,000,000 ns.
    double whole = std::floor(deadlineSeconds);
    auto nanos = static_cast<long long>((deadlineSeconds - whole) * 1'000'000'000);
    system_clock::time_point deadline { duration_cast<system_clock::duration>(
        seconds(static_cast<long long>(whole)) + nanoseconds(nanos)) };
    if (system_clock::now() >= deadline)
        return false;
    // The mutex is held again on return, whatever the result. A spurious wakeup also gives true,
    // so callers recheck their own condition.
    return cond_.wait_until(mutex_, deadline) == std::cv_status::no_timeout;
}

std::string RecursiveCondition::name() const
{
    // A lock of its own lets the name be read while another thread holds the main mutex.
    std::lock_guard lock(nameLock_);
    return name_;
}

void RecursiveCondition::setName(std::string name)
{
    std::lock_guard lock(nameLock_);
    name_ = std::move(name);
}

} // namespace platform

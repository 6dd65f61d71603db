/*
 * Answers whether the machine is online and tells observers when that changes. status() picks the
 * override first, then an answer less than a second old, then a new kernel query. Both
 * setOverride() and the poll timer lead to checkForChange(), which compares that status with the
 * last reported one and posts only on a difference. One non-recursive mutex guards the shared
 * fields and is released before calls that take it again or run observers.
 */
#include "platform/foundation/Reachability.h"

#include <chrono>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace platform {

Reachability& Reachability::shared()
{
    static Reachability* reachability = new Reachability();
    return *reachability;
}

// Starting from the real status means the first check posts only if something changed after
// construction.
Reachability::Reachability()
    : lastReported_(realStatus())
{
}

NetworkStatus Reachability::realStatus()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return NetworkStatus::NotReachable;
    bool found = false;
    // Stops at the first match. An interface also has entries of other families, such as
    // link-layer ones, and these alone do not count as a connection.
    for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
        if (!i->ifa_addr || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK))
            continue;
        int family = i->ifa_addr->sa_family;
        found = family == AF_INET || family == AF_INET6;
    }
    ::freeifaddrs(list);
    return found ? NetworkStatus::ReachableViaWiFi : NetworkStatus::NotReachable;
}

NetworkStatus Reachability::status() const
{
    // Asking the kernel for every interface costs more than a whole REST
    // call's own work, and callers ask before each request: the answer is
    // kept for a second.
    using Clock = std::chrono::steady_clock;
    constexpr auto kFreshFor = std::chrono::seconds(1);
    {
        std::lock_guard lock(m_);
        // The override wins over the cache and is not written into it, so clearing it brings back
        // real answers only.
        if (override_)
            return *override_;
        if (cachedAt_ && Clock::now() - *cachedAt_ < kFreshFor)
            return cachedStatus_;
    }
    // Queried without the lock, so other threads are not held up by the kernel call. Two of them
    // may query at once; the later one to finish fills the cache.
    NetworkStatus fresh = realStatus();
    std::lock_guard lock(m_);
    cachedStatus_ = fresh;
    cachedAt_ = Clock::now();
    return fresh;
}

void Reachability::setOverride(std::optional<NetworkStatus> status)
{
    {
        std::lock_guard lock(m_);
        override_ = status;
    }
    // The lock is already released here, because checkForChange() takes it again through status().
    if (RunLoop::isMainThread())
        checkForChange();
    else
        RunLoop::main().post([this] { checkForChange(); });
}

std::vector<std::string> Reachability::upInterfaceNames() const
{
    {
        std::lock_guard lock(m_);
        if (interfacesOverride_)
            return *interfacesOverride_;
    }
    std::vector<std::string> names;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return names;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // Unlike realStatus(), this keeps loopback and entries without an address.
        if (i->ifa_name && (i->ifa_flags & IFF_UP))
            names.emplace_back(i->ifa_name);
    }
    ::freeifaddrs(list);
    return names;
}

void Reachability::setInterfaceNamesOverride(std::optional<std::vector<std::string>> names)
{
    std::lock_guard lock(m_);
    interfacesOverride_ = std::move(names);
}

void Reachability::checkForChange()
{
    NetworkStatus now = status();
    {
        std::lock_guard lock(m_);
        if (now == lastReported_)
            return;
        // Recorded before posting, so an observer that triggers another check does not get the
        // same change twice. Going from Wi-Fi to an override of NotReachable posts status 0 once;
        // setting that override again posts nothing.
        lastReported_ = now;
    }
    NotificationCenter::defaultCenter().post(kReachabilityChangedNotification, this,
        Json { { "status", static_cast<int>(now) } });
}

void Reachability::startNotifier()
{
    std::lock_guard lock(m_);
    // Timer ids start at 1, so 0 stands for "not running". A second start keeps the existing
    // timer.
    if (pollTimer_)
        return;
    pollTimer_ = RunLoop::main().scheduleRepeating(kPollIntervalSeconds, [this] { checkForChange(); });
}

void Reachability::stopNotifier()
{
    std::uint64_t timer;
    {
        std::lock_guard lock(m_);
        timer = pollTimer_;
        pollTimer_ = 0;
    }
    if (timer)
        RunLoop::main().cancel(timer);
}

bool Reachability::isNotifierRunning() const
{
    std::lock_guard lock(m_);
    return pollTimer_ != 0;
}

} // namespace platform

/*
 * Turns each scheduled notification into a main-loop timer and, when that falls due, delivers it
 * or drops it. Scheduling gives the entry an identifier, stores it and arms it; the timer brings
 * back only that identifier, and the entry is looked up again. An entry leaves the list when it
 * fires or is cancelled, so the list holds just what is still to come.
 */
#include "platform/ui/LocalNotifications.h"

#include <algorithm>

#include "platform/foundation/TimeZone.h"
#include "platform/ui/AppLifecycle.h"

namespace platform {

LocalNotifications& LocalNotifications::shared()
{
    static LocalNotifications center;
    return center;
}

LocalNotification LocalNotifications::scheduleLocalNotification(LocalNotification notification)
{
    notification.identifier = nextIdentifier_++;
    scheduled_.push_back(Entry { notification, 0 });
    arm(scheduled_.back());
    return notification;
}

namespace {

// A zoned notification keeps its wall-clock time: it fires when the device's
// zone shows what the notification's zone showed at its fire date.
double fireMoment(const LocalNotification& notification)
{
    double fireAt = notification.fireDate;
    if (notification.timeZone.empty())
        return fireAt;
    const auto defaultZone = TimeZone::defaultName();
    // The default zone is switched only to read the named zone's offset and is put back before the
    // device's own is read. A date set for 09:00 at GMT+8 on a device at GMT+9 moves by 28800 -
    // 32400 = -3600 seconds, to 09:00 there. A name that is not accepted leaves the date as it is.
    if (TimeZone::setDefault(notification.timeZone)) {
        const int zoneOffset = TimeZone::secondsFromGMT(fireAt);
        TimeZone::setDefault(defaultZone);
        fireAt += zoneOffset - TimeZone::secondsFromGMT(fireAt);
    }
    return fireAt;
}

} // namespace

void LocalNotifications::arm(Entry& entry)
{
    const double fireAt = fireMoment(entry.notification);
    const auto id = entry.notification.identifier;
    // The timer holds the identifier, not the entry, because the vector moves its entries as it
    // grows or erases. A date already past gets a delay of 0.
    entry.timer = RunLoop::main().schedule(std::max(0.0, fireAt - RunLoop::main().now()), [this, id] { fire(id); });
}

void LocalNotifications::fire(std::uint64_t identifier)
{
    const auto it = std::find_if(scheduled_.begin(), scheduled_.end(),
        [&](const Entry& entry) { return entry.notification.identifier == identifier; });
    if (it == scheduled_.end())
        return;
    // The device's zone may have changed since: a zoned one is checked again
    // when its timer falls due.
    if (fireMoment(it->notification) > RunLoop::main().now()) {
        arm(*it);
        return;
    }
    // Copied out first, since erasing invalidates the iterator and the handler may schedule or
    // cancel.
    const auto notification = it->notification;
    scheduled_.erase(it);
    if (AppLifecycle::shared().state() == AppLifecycle::State::Active)
        return;
    delivered_.push_back(notification);
    if (onDeliver)
        onDeliver(notification);
}

std::vector<LocalNotification> LocalNotifications::scheduledLocalNotifications() const
{
    std::vector<LocalNotification> list;
    for (const auto& entry : scheduled_)
        list.push_back(entry.notification);
    return list;
}

void LocalNotifications::cancelLocalNotification(std::uint64_t identifier)
{
    const auto it = std::find_if(scheduled_.begin(), scheduled_.end(),
        [&](const Entry& entry) { return entry.notification.identifier == identifier; });
    if (it == scheduled_.end())
        return;
    RunLoop::main().cancel(it->timer);
    scheduled_.erase(it);
}

void LocalNotifications::cancelAllLocalNotifications()
{
    for (const auto& entry : scheduled_)
        RunLoop::main().cancel(entry.timer);
    scheduled_.clear();
}

// The identifier counter is not rewound, so identifiers from before a reset are not handed out
// again.
void LocalNotifications::reset()
{
    cancelAllLocalNotifications();
    delivered_.clear();
    onDeliver = nullptr;
}

} // namespace platform

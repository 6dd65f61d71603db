#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

// A notification the application asks the system to show at a moment.
struct LocalNotification {
    std::uint64_t identifier = 0;  // given when scheduled
    double fireDate = 0;           // seconds since 1970
    // Empty: an absolute moment; a zone name: the wall-clock time of the
    // fire date in that zone is kept when the device's zone changes.
    std::string timeZone;
    std::string alertBody;
    std::string soundName;
    std::string alertAction;
    Json userInfo;
};

// The system's scheduled local notifications, played headless: one whose
// fire date the main loop's clock passes while the application is in the
// background (or not running) is delivered, recorded for tests and handed
// to `onDeliver` (the console prints it); one that falls due while the
// application is active is dropped, as the system hands it to the
// application, which rings its own reminders. Main thread.
class LocalNotifications {
public:
    static LocalNotifications& shared();

    LocalNotifications(const LocalNotifications&) = delete;
    LocalNotifications& operator=(const LocalNotifications&) = delete;

    // The scheduled copy, its identifier set.
    LocalNotification scheduleLocalNotification(LocalNotification notification);
    std::vector<LocalNotification> scheduledLocalNotifications() const;
    void cancelLocalNotification(std::uint64_t identifier);
    void cancelAllLocalNotifications();

    std::vector<LocalNotification> delivered() const { return delivered_; }
    std::function<void(const LocalNotification&)> onDeliver;

    // Tests: nothing scheduled or delivered, no deliverer.
    void reset();

private:
    LocalNotifications() = default;
    struct Entry {
        LocalNotification notification;
        RunLoop::TimerId timer = 0;
    };
    void arm(Entry& entry);
    void fire(std::uint64_t identifier);

    std::vector<Entry> scheduled_;
    std::vector<LocalNotification> delivered_;
    std::uint64_t nextIdentifier_ = 1;
};

} // namespace platform

#pragma once

namespace platform {

// Posted on the main thread when the system runs short of memory, before the
// screens on display are told.
constexpr const char* kApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";

// The system's memory warning: the notification, then didReceiveMemoryWarning()
// of every controller of the windows on screen (roots, their children and
// what they present). The device raises it; tests call it.
class MemoryWarning {
public:
    static void simulate();
};

} // namespace platform

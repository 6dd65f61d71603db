#pragma once

namespace platform {

// Posted on the main thread when the system runs short of memory, before the
// screens on display are told (MemoryWarning in the UI part raises it). Here
// so that caches below the UI can drop what they hold.
constexpr const char* kApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";

} // namespace platform

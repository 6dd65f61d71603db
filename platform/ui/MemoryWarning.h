#pragma once

#include "platform/foundation/MemoryWarningNotification.h"

namespace platform {

// The system's memory warning: the notification, then didReceiveMemoryWarning()
// of every controller of the windows on screen (roots, their children and
// what they present). The device raises it; tests call it.
class MemoryWarning {
public:
    static void simulate();
};

} // namespace platform

#pragma once
#include <functional>
#include <string>

namespace platform {

// The phone's transfer service as the application sees it: when the
// application launches or comes to the front it takes up the tasks that
// background sessions (its share extension's too) left waiting in the app
// groups' containers, and once a session's tasks have ended it tells the
// application through `tell` (the delegate's
// handleEventsForBackgroundURLSession), handing it the completion to call.
// Main thread.
class BackgroundTransfers {
public:
    using Tell = std::function<void(const std::string& identifier, std::function<void()> completionHandler)>;

    // How many sessions were taken up.
    static int resumeWaiting(Tell tell);
    // Sessions taken up whose tasks have not all ended.
    static int sessionsRunning();
};

} // namespace platform

/*
 * Ties one background task to a holding loop: run() hands hold() to the platform as the task's
 * handler, and hold() ends that task once stop() clears holding_.
 */
#include "shell/BackgroundRunner.h"

#include <chrono>
#include <thread>

#include "platform/foundation/BackgroundTasks.h"
#include "platform/foundation/RunLoop.h"

BackgroundRunner& BackgroundRunner::shared()
{
    static BackgroundRunner runner;
    return runner;
}

void BackgroundRunner::run()
{
    task_ = platform::BackgroundTasks::shared().beginBackgroundTask([this] { hold(); });
}

void BackgroundRunner::hold()
{
    // Set here, so stop() ends only a loop that has already begun.
    holding_ = true;
    auto& loop = platform::RunLoop::main();
    while (holding_) {
        std::this_thread::sleep_for(std::chrono::duration<double>(kHoldIntervalSeconds));
        // Work posted to the main loop goes on while the process is held.
        if (loop.isLoopThread())
            loop.runOnce(0);
    }
    platform::BackgroundTasks::shared().endBackgroundTask(task_);
    task_ = platform::BackgroundTasks::kInvalid;
}

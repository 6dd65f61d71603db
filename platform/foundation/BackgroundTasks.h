#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace platform {

// Background tasks of the application object: work that asks to go on for a
// while once the app is in the background. The system may call a task's
// expiry handler when the time it grants runs out; here that happens only
// when a test (or the lifecycle driver) says so, through expireAll(). Any
// thread; handlers run on the thread that calls expireAll().
class BackgroundTasks {
public:
    using Identifier = std::uint64_t;
    static constexpr Identifier kInvalid = 0;

    static BackgroundTasks& shared();
    BackgroundTasks(const BackgroundTasks&) = delete;
    BackgroundTasks& operator=(const BackgroundTasks&) = delete;

    Identifier beginBackgroundTask(std::function<void()> expirationHandler);
    // Ending an unknown or ended task does nothing.
    void endBackgroundTask(Identifier task);
    std::size_t runningCount() const;
    bool isRunning(Identifier task) const;

    // The granted time ran out: every running task's handler, in the order
    // they began. The tasks stay running until they end themselves.
    void expireAll();

private:
    BackgroundTasks() = default;

    mutable std::mutex m_;
    Identifier next_ = 1;
    std::map<Identifier, std::function<void()>> tasks_;
};

} // namespace platform

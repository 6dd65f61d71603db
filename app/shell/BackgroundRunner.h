#pragma once
#include <atomic>
#include <cstdint>

// Keeps the application working in the background for work that must go on:
// run() begins a platform background task; when the system says the granted
// time is over, the task's expiry handler holds the process by turning the
// main run loop once a second until stop(). Offered, not started by the app.
class BackgroundRunner {
public:
    static BackgroundRunner& shared();
    BackgroundRunner(const BackgroundRunner&) = delete;
    BackgroundRunner& operator=(const BackgroundRunner&) = delete;

    void run();
    // Ends the holding loop; any thread.
    void stop() { holding_ = false; }
    // The keeping loop: sleeps 1 s, turns the main run loop once without
    // waiting, until stopped; then ends the background task.
    void hold();

    bool isHolding() const { return holding_; }
    std::uint64_t taskIdentifier() const { return task_; }

    static constexpr double kHoldIntervalSeconds = 1;

private:
    BackgroundRunner() = default;

    std::atomic<bool> holding_ = false;
    std::atomic<std::uint64_t> task_ = 0;
};

#pragma once
#include <condition_variable>
#include <mutex>
#include <string>

namespace platform {

// A recursive mutex joined with a condition variable. The owning thread may
// take it again; every lock() needs its own unlock(). wait() is called holding
// the mutex exactly once.
class RecursiveCondition {
public:
    RecursiveCondition() = default;
    RecursiveCondition(const RecursiveCondition&) = delete;
    RecursiveCondition& operator=(const RecursiveCondition&) = delete;

    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    bool try_lock() { return mutex_.try_lock(); }

    void signal() { cond_.notify_one(); }
    void broadcast() { cond_.notify_all(); }
    void wait() { cond_.wait(mutex_); }
    // Deadline in seconds since 1970 (wall clock). True when woken before it.
    bool waitUntil(double deadlineSeconds);

    std::string name() const;
    void setName(std::string name);

private:
    std::recursive_mutex mutex_;
    std::condition_variable_any cond_;
    mutable std::mutex nameLock_;
    std::string name_;
};

} // namespace platform

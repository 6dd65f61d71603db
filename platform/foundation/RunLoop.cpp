#include "platform/foundation/RunLoop.h"

#include "platform/foundation/Log.h"

#include <cassert>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace platform {

namespace {

thread_local RunLoop* tlsLoop = nullptr;

double wallNow()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Safety valve for tasks that keep posting themselves while advance() drains.
constexpr std::size_t kMaxTasksPerDrain = 1'000'000;

} // namespace

struct RunLoop::State {
    struct Timer {
        TimerId id = 0;
        Task task;
        double interval = 0;  // 0: fires once
        std::string key;
    };
    using Slot = std::pair<double, std::uint64_t>;  // fire time, sequence

    mutable std::mutex m;
    std::condition_variable cv;
    std::deque<Task> posted;
    std::map<Slot, Timer> timers;
    std::unordered_map<TimerId, Slot> slotOf;
    std::unordered_set<TimerId> live;  // scheduled or firing, not cancelled
    std::unordered_map<std::string, TimerId> byKey;
    std::uint64_t seq = 0;
    TimerId nextId = 1;
    bool virtualClock = false;
    double virtualNow = 0;
    bool stopRequested = false;
    std::thread::id thread = std::this_thread::get_id();

    double nowLocked() const { return virtualClock ? virtualNow : wallNow(); }

    TimerId addLocked(double fireAt, Task task, double interval, std::string key)
    {
        TimerId id = nextId++;
        Slot slot { fireAt, seq++ };
        timers.emplace(slot, Timer { id, std::move(task), interval, key });
        slotOf.emplace(id, slot);
        live.insert(id);
        if (!key.empty())
            byKey[key] = id;
        return id;
    }

    void cancelLocked(TimerId id)
    {
        live.erase(id);
        auto it = slotOf.find(id);
        if (it == slotOf.end())
            return;
        auto t = timers.find(it->second);
        if (t != timers.end()) {
            if (!t->second.key.empty()) {
                auto k = byKey.find(t->second.key);
                if (k != byKey.end() && k->second == id)
                    byKey.erase(k);
            }
            timers.erase(t);
        }
        slotOf.erase(it);
    }

    // Takes the earliest timer due at or before `limit` out of the schedule.
    bool takeDue(double limit, Slot& slot, Timer& timer)
    {
        if (timers.empty() || timers.begin()->first.first > limit)
            return false;
        auto it = timers.begin();
        slot = it->first;
        timer = std::move(it->second);
        timers.erase(it);
        slotOf.erase(timer.id);
        if (timer.interval <= 0) {
            live.erase(timer.id);
            if (!timer.key.empty()) {
                auto k = byKey.find(timer.key);
                if (k != byKey.end() && k->second == timer.id)
                    byKey.erase(k);
            }
        }
        return true;
    }

    void rearmLocked(const Slot& slot, Timer&& timer)
    {
        if (timer.interval <= 0 || !live.count(timer.id))
            return;
        double next = slot.first + timer.interval;
        if (!virtualClock && next < wallNow())
            next = wallNow();
        Slot s { next, seq++ };
        slotOf.emplace(timer.id, s);
        timers.emplace(s, std::move(timer));
    }
};

RunLoop& RunLoop::main()
{
    // Never destroyed: callbacks may still reach it while the process exits.
    static RunLoop* loop = [] {
        auto* l = new RunLoop();
        l->bindToCurrentThread();
        return l;
    }();
    return *loop;
}

bool RunLoop::isMainThread()
{
    return main().isLoopThread();
}

RunLoop* RunLoop::current()
{
    if (tlsLoop)
        return tlsLoop;
    return isMainThread() ? &main() : nullptr;
}

RunLoop::RunLoop()
    : d_(std::make_unique<State>())
{
}

RunLoop::~RunLoop()
{
    if (tlsLoop == this)
        tlsLoop = nullptr;
}

void RunLoop::bindToCurrentThread()
{
    std::lock_guard lock(d_->m);
    d_->thread = std::this_thread::get_id();
    tlsLoop = this;
}

bool RunLoop::isLoopThread() const
{
    std::lock_guard lock(d_->m);
    return d_->thread == std::this_thread::get_id();
}

double RunLoop::now() const
{
    std::lock_guard lock(d_->m);
    return d_->nowLocked();
}

void RunLoop::useVirtualClock(double startSeconds)
{
    std::lock_guard lock(d_->m);
    d_->virtualClock = true;
    d_->virtualNow = startSeconds;
}

void RunLoop::useWallClock()
{
    std::lock_guard lock(d_->m);
    d_->virtualClock = false;
    d_->cv.notify_all();
}

bool RunLoop::isVirtualClock() const
{
    std::lock_guard lock(d_->m);
    return d_->virtualClock;
}

void RunLoop::post(Task task)
{
    if (!task)
        return;
    std::lock_guard lock(d_->m);
    d_->posted.push_back(std::move(task));
    d_->cv.notify_all();
}

void RunLoop::postAndWait(Task task)
{
    if (!task)
        return;
    if (isLoopThread()) {
        task();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    post([&] {
        task();
        done.set_value();
    });
    finished.wait();
}

RunLoop::TimerId RunLoop::schedule(double delaySeconds, Task task)
{
    std::lock_guard lock(d_->m);
    auto id = d_->addLocked(d_->nowLocked() + std::max(0.0, delaySeconds), std::move(task), 0, {});
    d_->cv.notify_all();
    return id;
}

RunLoop::TimerId RunLoop::scheduleRepeating(double intervalSeconds, Task task)
{
    // A zero interval would fire without end inside one turn.
    double interval = std::max(intervalSeconds, 0.001);
    std::lock_guard lock(d_->m);
    auto id = d_->addLocked(d_->nowLocked() + interval, std::move(task), interval, {});
    d_->cv.notify_all();
    return id;
}

void RunLoop::cancel(TimerId id)
{
    std::lock_guard lock(d_->m);
    d_->cancelLocked(id);
}

bool RunLoop::isScheduled(TimerId id) const
{
    std::lock_guard lock(d_->m);
    return d_->slotOf.count(id) > 0;
}

void RunLoop::schedule(const std::string& key, double delaySeconds, Task task)
{
    std::lock_guard lock(d_->m);
    if (auto it = d_->byKey.find(key); it != d_->byKey.end())
        d_->cancelLocked(it->second);
    d_->addLocked(d_->nowLocked() + std::max(0.0, delaySeconds), std::move(task), 0, key);
    d_->cv.notify_all();
}

void RunLoop::cancel(const std::string& key)
{
    std::lock_guard lock(d_->m);
    if (auto it = d_->byKey.find(key); it != d_->byKey.end())
        d_->cancelLocked(it->second);
}

bool RunLoop::isScheduled(const std::string& key) const
{
    std::lock_guard lock(d_->m);
    return d_->byKey.count(key) > 0;
}

bool RunLoop::runOnce(double maxWaitSeconds)
{
    bool ran = false;

    std::deque<Task> batch;
    {
        std::lock_guard lock(d_->m);
        batch.swap(d_->posted);
    }
    for (auto& task : batch) {
        task();
        ran = true;
    }

    // Timers due when this pass starts; ones they schedule for "now" wait for
    // the next pass so that a self-rescheduling timer cannot starve the loop.
    std::uint64_t seqLimit;
    double limit;
    {
        std::lock_guard lock(d_->m);
        seqLimit = d_->seq;
        limit = d_->nowLocked();
    }
    for (;;) {
        State::Slot slot;
        State::Timer timer;
        {
            std::lock_guard lock(d_->m);
            if (d_->timers.empty())
                break;
            auto first = d_->timers.begin()->first;
            if (first.first > limit || first.second >= seqLimit)
                break;
            d_->takeDue(limit, slot, timer);
        }
        timer.task();
        ran = true;
        std::lock_guard lock(d_->m);
        d_->rearmLocked(slot, std::move(timer));
    }

    if (ran || maxWaitSeconds <= 0)
        return ran;

    std::unique_lock lock(d_->m);
    using SteadyPoint = std::chrono::steady_clock::time_point;
    auto after = [](double seconds) {
        return std::chrono::steady_clock::now()
            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    };
    SteadyPoint deadline = after(maxWaitSeconds);
    auto ready = [&] {
        if (!d_->posted.empty() || d_->stopRequested)
            return true;
        return !d_->timers.empty() && d_->timers.begin()->first.first <= d_->nowLocked();
    };
    while (!ready()) {
        auto until = deadline;
        if (!d_->virtualClock && !d_->timers.empty()) {
            double wait = d_->timers.begin()->first.first - wallNow();
            until = std::min(until, after(std::max(0.0, wait)));
        }
        if (d_->cv.wait_until(lock, until) == std::cv_status::timeout && std::chrono::steady_clock::now() >= deadline)
            break;
    }
    return false;
}

bool RunLoop::runUntil(const std::function<bool()>& predicate, double timeoutSeconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        if (predicate())
            return true;
        auto left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return predicate();
        runOnce(std::min(left, 0.05));
    }
}

void RunLoop::run()
{
    {
        std::lock_guard lock(d_->m);
        d_->stopRequested = false;
    }
    for (;;) {
        {
            std::lock_guard lock(d_->m);
            if (d_->stopRequested) {
                d_->stopRequested = false;
                return;
            }
        }
        runOnce(1.0);
    }
}

void RunLoop::stop()
{
    std::lock_guard lock(d_->m);
    d_->stopRequested = true;
    d_->cv.notify_all();
}

void RunLoop::advance(double seconds)
{
    assert(isVirtualClock() && "advance() needs the virtual clock");
    double target;
    {
        std::lock_guard lock(d_->m);
        target = d_->virtualNow + std::max(0.0, seconds);
    }
    auto drainPosted = [this] {
        for (std::size_t n = 0; n < kMaxTasksPerDrain;) {
            std::deque<Task> batch;
            {
                std::lock_guard lock(d_->m);
                if (d_->posted.empty())
                    return;
                batch.swap(d_->posted);
            }
            for (auto& task : batch) {
                task();
                ++n;
            }
        }
        Log::error("RunLoop", "posted tasks keep reposting themselves; advance() gave up draining");
    };
    for (;;) {
        drainPosted();
        State::Slot slot;
        State::Timer timer;
        {
            std::lock_guard lock(d_->m);
            if (!d_->takeDue(target, slot, timer))
                break;
            d_->virtualNow = std::max(d_->virtualNow, slot.first);
        }
        timer.task();
        std::lock_guard lock(d_->m);
        d_->rearmLocked(slot, std::move(timer));
    }
    {
        std::lock_guard lock(d_->m);
        d_->virtualNow = std::max(d_->virtualNow, target);
    }
    drainPosted();
}

std::size_t RunLoop::pendingCount() const
{
    std::lock_guard lock(d_->m);
    return d_->posted.size() + d_->timers.size();
}

std::string timerKey(const void* owner, std::string_view action)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p:", owner);
    return std::string(buf).append(action);
}

} // namespace platform

/*
 * Queues tasks, timers and descriptor handlers under one mutex and runs them on the thread that
 * turns the loop. Other threads add work through calls such as post() and schedule(), and
 * notifyLocked() then ends the loop's sleep, whether it sleeps on the condition variable or in
 * poll(). runOnce() makes one pass over posted tasks, due timers and readable sources; only when
 * it finds none of them does it let the observers draw and go to sleep. Callbacks run with the
 * mutex released, so they may call back into the loop. Under the virtual clock, advance() moves
 * time and fires the timers on the way.
 */
#include "platform/foundation/RunLoop.h"

#include "platform/foundation/Log.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace platform {

namespace {

// Set by bindToCurrentThread() and read by current(), which needs no lock for it.
thread_local RunLoop* tlsLoop = nullptr;

// Timer fire times are compared with this clock, while the limits on sleeping use the steady
// clock, which clock adjustments do not move.
double wallNow()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Safety valve for tasks that keep posting themselves while advance() drains.
constexpr std::size_t kMaxTasksPerDrain = 1'000'000;

} // namespace

// Everything the loop shares between threads, guarded by m. The helpers here expect m to be held
// by the caller. A waiting timer is in timers, slotOf and live together, and in byKey too if it
// has a key; the helpers must keep these in step.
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
    // Ordered by fire time, then by sequence, so the first entry is the next to fire and equal
    // times fire in scheduling order: (5.0, 3) goes before (5.0, 7).
    std::map<Slot, Timer> timers;
    // Holds waiting timers only. A timer whose task is running has no slot, so isScheduled() is
    // false for it until it is rearmed.
    std::unordered_map<TimerId, Slot> slotOf;
    std::unordered_set<TimerId> live;  // scheduled or firing, not cancelled
    std::unordered_map<std::string, TimerId> byKey;
    std::uint64_t seq = 0;
    TimerId nextId = 1;
    bool virtualClock = false;
    double virtualNow = 0;
    bool stopRequested = false;
    std::thread::id thread = std::this_thread::get_id();

    struct Source {
        int fd = -1;
        // Shared so that a handler stays alive through its own call even if the source is removed
        // meanwhile.
        std::shared_ptr<SourceHandler> handler;
        bool firing = false;
    };
    std::map<SourceId, Source> sources;
    std::map<SourceId, std::shared_ptr<PollSource>> outsideSources;
    // Both kinds of source draw ids from this counter, so one id cannot name two sources. 0 is
    // kept for "not added".
    SourceId nextSourceId = 1;
    std::map<ObserverId, std::shared_ptr<Task>> observers;
    ObserverId nextObserverId = 1;
    std::vector<Task> whenShown;
    bool workSinceObservers = false;
    bool observing = false;
    // Wakes a loop asleep in poll() on its sources; written only then.
    int wakeFd = -1;
    bool polling = false;

    ~State()
    {
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    // Must be called after each change that a sleeping loop has to notice. The loop sleeps in one
    // of two ways: the condition variable serves a loop without sources, the descriptor write one
    // that is in poll().
    void notifyLocked()
    {
        cv.notify_all();
        if (polling && wakeFd >= 0) {
            std::uint64_t one = 1;
            [[maybe_unused]] auto n = ::write(wakeFd, &one, sizeof one);
        }
    }

    // Polls the sources that are not running, the descriptors of the outside
    // loops (and, when it may wait, the wake-up descriptor), and runs the
    // handlers of the readable ones and the outside loops' work. Called and
    // returns with the lock held; unlocks while it polls and runs them.
    bool pollSources(std::unique_lock<std::mutex>& lock, int timeoutMs)
    {
        struct Outside {
            std::shared_ptr<PollSource> source;
            std::vector<PollDescriptor> fds;
            std::size_t first = 0;
        };
        // Copies of the shared pointers, because prepare and dispatch run unlocked and may add or
        // remove sources.
        std::vector<Outside> outside;
        for (auto& [id, source] : outsideSources)
            outside.push_back({ source, {}, 0 });
        if (!outside.empty()) {
            lock.unlock();
            for (auto& o : outside) {
                const int wait = o.source->prepare(o.fds);
                // The shortest limit wins, and -1 means none: with 500 ms asked for, answers of 20
                // and -1 give 20. A timeout of 0 stays 0.
                if (wait >= 0 && (timeoutMs < 0 || wait < timeoutMs))
                    timeoutMs = wait;
            }
            lock.lock();
        }
        std::vector<pollfd> fds;
        std::vector<SourceId> ids;
        for (auto& [id, source] : sources) {
            if (!source.firing) {
                fds.push_back({ source.fd, POLLIN, 0 });
                ids.push_back(id);
            }
        }
        for (auto& o : outside) {
            // The array holds read sources first, then each outside loop's block, then the wake-up
            // descriptor. With two read sources and one outside loop of three descriptors, first
            // is 2, its block is 2 to 4, and the wake-up is at 5.
            o.first = fds.size();
            for (const auto& d : o.fds)
                fds.push_back({ d.fd, d.events, 0 });
        }
        const bool waiting = timeoutMs != 0 && wakeFd >= 0;
        if (waiting)
            fds.push_back({ wakeFd, POLLIN, 0 });
        if (fds.empty() && outside.empty())
            return false;
        // Set before the lock is released. A notify that arrives before poll() starts still leaves
        // the descriptor readable, so poll() returns at once and the wakeup is not lost.
        polling = waiting;
        lock.unlock();
        int n = fds.empty() ? 0 : ::poll(fds.data(), fds.size(), timeoutMs);
        bool ran = false;
        // Each prepare gets its dispatch, whatever the poll found.
        for (auto& o : outside) {
            for (std::size_t i = 0; i < o.fds.size(); ++i)
                o.fds[i].revents = n > 0 ? fds[o.first + i].revents : 0;
            // dispatch() stands on the left of the "or", so it is called even when an earlier one
            // has already run something.
            ran = o.source->dispatch(o.fds) || ran;
        }
        lock.lock();
        polling = false;
        if (ran)
            workSinceObservers = true;
        if (waiting && fds.back().revents) {
            std::uint64_t drained = 0;
            // Reading resets the eventfd counter to zero, however many wakeups were added; left
            // unread, it would end the next poll at once.
            [[maybe_unused]] auto r = ::read(wakeFd, &drained, sizeof drained);
        }
        if (n <= 0)
            return ran;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // Looked up again by id: an earlier handler may have removed this source, or a nested
            // turn of the loop may be running it.
            auto it = sources.find(ids[i]);
            if (!fds[i].revents || it == sources.end() || it->second.firing)
                continue;
            if (fds[i].revents & POLLNVAL) {
                // Closed behind the loop's back: it would wake the loop forever.
                Log::error("RunLoop", "a source's descriptor {} was closed while watched; it is dropped", fds[i].fd);
                sources.erase(it);
                continue;
            }
            auto handler = it->second.handler;
            it->second.firing = true;
            lock.unlock();
            bool worked = (*handler)();
            lock.lock();
            // Only a handler that changed something counts as work for the
            // observers.
            if (worked)
                workSinceObservers = true;
            // The handler may have removed its own source, so the old iterator cannot be used
            // here.
            if (auto again = sources.find(ids[i]); again != sources.end())
                again->second.firing = false;
            // The handler ran, so the pass reports activity even if nothing changed; only
            // workSinceObservers depends on the handler's answer.
            ran = true;
        }
        return ran;
    }

    bool hasSources() const { return !sources.empty() || !outsideSources.empty(); }

    bool ensureWakeFdLocked()
    {
        if (wakeFd < 0) {
            // Made when the first source is added. Non-blocking, because notifyLocked() writes to
            // it while holding the lock.
            wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
            if (wakeFd < 0) {
                Log::error("RunLoop", "no wake-up descriptor for sources: {}", std::strerror(errno));
                return false;
            }
        }
        return true;
    }

    double nowLocked() const { return virtualClock ? virtualNow : wallNow(); }

    TimerId addLocked(double fireAt, Task task, double interval, std::string key)
    {
        TimerId id = nextId++;
        Slot slot { fireAt, seq++ };
        timers.emplace(slot, Timer { id, std::move(task), interval, key });
        slotOf.emplace(id, slot);
        live.insert(id);
        // An empty key means the timer is known by its id only.
        if (!key.empty())
            byKey[key] = id;
        return id;
    }

    void cancelLocked(TimerId id)
    {
        // This alone cancels a repeating timer whose task is running: it has no slot now, and
        // rearmLocked() drops timers that are no longer live.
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
        // A one-shot is forgotten before its task runs, so the task can schedule again under the
        // same key. A repeating timer stays live, so that cancel() can still reach it while it
        // fires.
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
        // Counts from the planned time, not the actual one, so small delays do not add up. On the
        // wall clock, missed turns shrink to one: a 2 s timer due at 10 but handled at 17 would be
        // next at 12, so it is set to 17 instead of also firing for 14 and 16.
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
        // Whichever thread calls main() first becomes the main thread. isMainThread() gets here
        // too, so the real main thread has to make the first call.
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
    // Timers keep their absolute fire times when the clock is switched; those at or before
    // startSeconds are due at once.
    d_->virtualNow = startSeconds;
}

void RunLoop::useWallClock()
{
    std::lock_guard lock(d_->m);
    d_->virtualClock = false;
    // Wakes a sleeping loop so that it works out its wait again, now by wall time.
    d_->notifyLocked();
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
    d_->notifyLocked();
}

void RunLoop::postAndWait(Task task)
{
    if (!task)
        return;
    // Waiting here for the loop's own thread would never end, so the task runs directly.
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
    // There is no time limit: the loop must be turning on its thread for this to return.
    finished.wait();
}

RunLoop::TimerId RunLoop::schedule(double delaySeconds, Task task)
{
    std::lock_guard lock(d_->m);
    // A negative delay counts as zero. Even then the task waits for a later turn and does not run
    // inside this call.
    auto id = d_->addLocked(d_->nowLocked() + std::max(0.0, delaySeconds), std::move(task), 0, {});
    d_->notifyLocked();
    return id;
}

RunLoop::TimerId RunLoop::scheduleRepeating(double intervalSeconds, Task task)
{
    // A zero interval would fire without end inside one turn.
    double interval = std::max(intervalSeconds, 0.001);
    std::lock_guard lock(d_->m);
    auto id = d_->addLocked(d_->nowLocked() + interval, std::move(task), interval, {});
    d_->notifyLocked();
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
    // At most one timer is pending per non-empty key. Calls at 0.0 and 0.2 s, each with a delay of
    // 0.5 s, run only the second task, at 0.7 s.
    if (auto it = d_->byKey.find(key); it != d_->byKey.end())
        d_->cancelLocked(it->second);
    d_->addLocked(d_->nowLocked() + std::max(0.0, delaySeconds), std::move(task), 0, key);
    d_->notifyLocked();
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

// One pass: posted tasks, then due timers, then sources polled without waiting. If any of them
// ran, it returns true at once and does not sleep, so observers wait until a pass finds nothing to
// do. May be entered again from a callback, as in a bounded wait.
bool RunLoop::runOnce(double maxWaitSeconds)
{
    bool ran = false;

    std::deque<Task> batch;
    {
        std::lock_guard lock(d_->m);
        // Taking the whole queue lets tasks post without deadlock and leaves what they post for a
        // later pass.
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
        // If seq is 12 here, a timer that a task schedules for "now" gets 12 or more and is left
        // alone, while those up to 11 may fire.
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
        // Rearmed after the task has run, so a cancel() made inside the task takes effect.
        d_->rearmLocked(slot, std::move(timer));
    }

    {
        std::unique_lock lock(d_->m);
        if (ran)
            d_->workSinceObservers = true;
        if (d_->hasSources() && d_->pollSources(lock, 0))
            ran = true;
    }

    if (ran)
        return true;
    // A pass that may not wait skips the observers but still runs the tasks held for "shown",
    // since nothing is left to do.
    if (maxWaitSeconds <= 0) {
        runShownTasks();
        return false;
    }

    // About to sleep: what the work changed is shown now, once per burst.
    std::vector<std::shared_ptr<Task>> observers;
    {
        std::lock_guard lock(d_->m);
        // Not again from a loop that an observer turns.
        if (d_->workSinceObservers && !d_->observing) {
            // Cleared before the observers run, so that work done while they run counts for the
            // next rest.
            d_->workSinceObservers = false;
            for (auto& [id, observer] : d_->observers)
                observers.push_back(observer);
            d_->observing = !observers.empty();
        }
    }
    if (!observers.empty()) {
        // Runs from a copy of shared pointers, so an observer can remove itself or others without
        // upsetting this loop.
        for (auto& observer : observers)
            (*observer)();
        std::lock_guard lock(d_->m);
        d_->observing = false;
    }
    runShownTasks();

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
        // A virtual clock does not move while the loop sleeps, so its timers cannot shorten a real
        // wait.
        if (!d_->virtualClock && !d_->timers.empty()) {
            double wait = d_->timers.begin()->first.first - wallNow();
            until = std::min(until, after(std::max(0.0, wait)));
        }
        if (d_->hasSources()) {
            // Rounded up: 0.4 ms left becomes 1 ms, since a timeout of 0 would spin until the time
            // had passed. Waits over 60 s are cut there and resumed by the surrounding loop.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
            int timeoutMs = int(std::clamp<long long>(left, 0, 60'000));
            if (d_->pollSources(lock, timeoutMs))
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                break;
            continue;
        }
        // A timeout may only mean that the next timer is due. The wait ends here only once the
        // full deadline has passed; otherwise ready() decides.
        if (d_->cv.wait_until(lock, until) == std::cv_status::timeout && std::chrono::steady_clock::now() >= deadline)
            break;
    }
    // False even when work arrived during the wait: none of it has run yet, and the next pass
    // takes it.
    return false;
}

bool RunLoop::runUntil(const std::function<bool()>& predicate, double timeoutSeconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        if (predicate())
            return true;
        auto left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        // One last look, because the final pass may have made the predicate true just as time ran
        // out.
        if (left <= 0)
            return predicate();
        // Slices of at most 50 ms, because the predicate may depend on something that does not
        // wake the loop.
        runOnce(std::min(left, 0.05));
    }
}

void RunLoop::run()
{
    {
        std::lock_guard lock(d_->m);
        // A stop() made before run() starts is discarded here.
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
        // The one-second limit does not delay stop(), which wakes the loop and is checked after
        // each pass.
        runOnce(1.0);
    }
}

void RunLoop::stop()
{
    std::lock_guard lock(d_->m);
    d_->stopRequested = true;
    d_->notifyLocked();
}

// Steps from timer to timer, setting the clock to each fire time before its task runs. From 100,
// advance(4) with timers at 102 and 105 fires the first with now() at 102, ends at 104 and leaves
// the second waiting. Timers that the tasks add within the span fire too.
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
        // Drained before each timer, so that work posted by one timer's task runs before the next
        // timer, at the time it was posted.
        drainPosted();
        State::Slot slot;
        State::Timer timer;
        {
            std::lock_guard lock(d_->m);
            if (!d_->takeDue(target, slot, timer))
                break;
            // An overdue timer has a fire time before now; the maximum keeps the clock from going
            // back.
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

RunLoop::SourceId RunLoop::addReadSource(int fd, SourceHandler onReadable)
{
    // 0 tells the caller that nothing was added, as it also does when the wake-up descriptor
    // cannot be made.
    if (fd < 0 || !onReadable)
        return 0;
    std::lock_guard lock(d_->m);
    if (!d_->ensureWakeFdLocked())
        return 0;
    SourceId id = d_->nextSourceId++;
    d_->sources.emplace(id, State::Source { fd, std::make_shared<SourceHandler>(std::move(onReadable)), false });
    d_->notifyLocked();
    return id;
}

RunLoop::SourceId RunLoop::addPollSource(PollSource source)
{
    if (!source.prepare || !source.dispatch)
        return 0;
    std::lock_guard lock(d_->m);
    if (!d_->ensureWakeFdLocked())
        return 0;
    SourceId id = d_->nextSourceId++;
    d_->outsideSources.emplace(id, std::make_shared<PollSource>(std::move(source)));
    d_->notifyLocked();
    return id;
}

void RunLoop::removeSource(SourceId id)
{
    std::lock_guard lock(d_->m);
    // The id is in one map at most, so the other erase does nothing. The descriptor itself is not
    // closed.
    d_->sources.erase(id);
    d_->outsideSources.erase(id);
}

RunLoop::ObserverId RunLoop::addBeforeWaitingObserver(Task observer)
{
    if (!observer)
        return 0;
    std::lock_guard lock(d_->m);
    ObserverId id = d_->nextObserverId++;
    d_->observers.emplace(id, std::make_shared<Task>(std::move(observer)));
    return id;
}

void RunLoop::removeBeforeWaitingObserver(ObserverId id)
{
    std::lock_guard lock(d_->m);
    d_->observers.erase(id);
}

void RunLoop::runWhenShown(Task task)
{
    if (!task)
        return;
    {
        std::lock_guard lock(d_->m);
        // Without observers there is nothing to wait for, so the task runs now, outside the lock.
        if (!d_->observers.empty()) {
            d_->whenShown.push_back(std::move(task));
            return;
        }
    }
    task();
}

void RunLoop::runShownTasks()
{
    std::vector<Task> tasks;
    {
        std::lock_guard lock(d_->m);
        // Swapped out first, so a task that calls runWhenShown() again joins the next round and
        // does not extend this one.
        tasks.swap(d_->whenShown);
    }
    for (auto& task : tasks)
        task();
}

std::size_t RunLoop::pendingCount() const
{
    std::lock_guard lock(d_->m);
    // A timer whose task is running is not counted, since it has left the schedule.
    return d_->posted.size() + d_->timers.size();
}

void RunLoop::discardTimersForTesting()
{
    std::map<State::Slot, State::Timer> discarded;
    {
        std::lock_guard lock(d_->m);
        discarded.swap(d_->timers);
        for (const auto& [slot, timer] : discarded) {
            d_->live.erase(timer.id);
            d_->slotOf.erase(timer.id);
            if (auto it = d_->byKey.find(timer.key); it != d_->byKey.end() && it->second == timer.id)
                d_->byKey.erase(it);
        }
    }
    // The timers' tasks go outside the lock: what they hold may schedule or
    // cancel as it is destroyed.
}

// The owner's address keeps equal action names of different objects apart: "save" on an object at
// 0x1000 gives "0x1000:save". An address can be reused, so an owner should cancel its keys before
// it is destroyed.
std::string timerKey(const void* owner, std::string_view action)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p:", owner);
    return std::string(buf).append(action);
}

} // namespace platform

#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// An event loop with its own clock. The main loop runs the UI, every network
// completion and every notification the app posts on main.
//
// The clock is the wall clock in production. Tests switch it to a virtual
// clock: time then stands still until advance() moves it, firing due timers in
// time order without sleeping. Work on other threads always uses real time;
// runUntil() waits for it with a real-time limit.
class RunLoop {
public:
    using Task = std::function<void()>;
    using TimerId = std::uint64_t;

    static RunLoop& main();
    static bool isMainThread();
    // The loop bound to the calling thread (the main loop on the main thread),
    // or nullptr on a thread that runs no loop.
    static RunLoop* current();

    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Makes the calling thread the one that runs this loop.
    void bindToCurrentThread();
    bool isLoopThread() const;

    // --- Clock (seconds since 1970) ---
    double now() const;
    void useVirtualClock(double startSeconds);
    void useWallClock();
    bool isVirtualClock() const;
    // Virtual clock only: moves time forward, running posted work and firing
    // every timer that falls due on the way, in time order.
    void advance(double seconds);

    // --- Work (any thread) ---
    void post(Task task);
    // Runs the task on the loop's thread and returns after it ran; runs it at
    // once when called on that thread.
    void postAndWait(Task task);

    TimerId schedule(double delaySeconds, Task task);
    TimerId scheduleRepeating(double intervalSeconds, Task task);
    void cancel(TimerId id);
    bool isScheduled(TimerId id) const;

    // Coalescing: cancels the pending call under the same key, then schedules
    // again. Keys are per loop.
    void schedule(const std::string& key, double delaySeconds, Task task);
    void cancel(const std::string& key);
    bool isScheduled(const std::string& key) const;

    // --- Driving (loop thread only) ---
    // Runs everything ready now; when nothing was ready waits up to
    // maxWaitSeconds of real time for work. Returns whether anything ran.
    bool runOnce(double maxWaitSeconds = 0);
    // Turns the loop until the predicate holds or the real-time limit passes.
    bool runUntil(const std::function<bool()>& predicate, double timeoutSeconds = 10);
    // Turns the loop until stop().
    void run();
    void stop();

    // --- Sources (loop thread only) ---
    // Calls the handler on the loop's thread whenever the file descriptor has
    // something to read (or was hung up); the loop sleeps in poll() on it.
    // The handler is not entered again while it runs, and must read what is
    // there: the loop wakes for as long as the descriptor stays readable. It
    // returns whether it changed anything (see the observers below).
    using SourceId = std::uint64_t;
    using SourceHandler = std::function<bool()>;
    SourceId addReadSource(int fd, SourceHandler onReadable);
    void removeSource(SourceId id);
    // An outside event loop served by this one (a toolkit's main context):
    // before each poll it names the descriptors it watches and the longest
    // wait it allows; after the poll it is handed what poll() found and runs
    // its own work. Every prepare is followed by exactly one dispatch. Unlike
    // a read source it may be entered again from a loop its work turns (a
    // bounded wait inside one of its callbacks), as such loops expect.
    struct PollDescriptor {
        int fd = -1;
        short events = 0;
        short revents = 0;
    };
    struct PollSource {
        // Returns the longest wait in milliseconds, -1 for no limit.
        std::function<int(std::vector<PollDescriptor>&)> prepare;
        // Returns whether it ran anything.
        std::function<bool(std::vector<PollDescriptor>&)> dispatch;
    };
    SourceId addPollSource(PollSource source);
    // Called when the loop is about to sleep after it ran a task, a timer or
    // a source that changed something: the place to draw what the work
    // changed, once per burst of work.
    using ObserverId = std::uint64_t;
    ObserverId addBeforeWaitingObserver(Task observer);
    void removeBeforeWaitingObserver(ObserverId id);
    // Runs the task once what the loop's work so far has changed is shown:
    // right after the before-waiting observers of its next rest, or when a
    // pass that may not wait finds nothing to run. At once when the loop
    // has no such observer (nothing is drawn). Tasks added while these run
    // wait for the rest after. Loop thread only.
    void runWhenShown(Task task);

    // Posted tasks and timers not yet run (for tests and diagnostics).
    std::size_t pendingCount() const;
    // Tests only: forgets every timer and delayed call not yet fired, as a
    // fresh process has none. (Posted tasks stay: a thread may be waiting
    // for one to run.)
    void discardTimersForTesting();

private:
    void runShownTasks();

    struct State;
    std::unique_ptr<State> d_;
};

// A key for the coalescing calls: one owner object and one action name.
std::string timerKey(const void* owner, std::string_view action);

} // namespace platform

#pragma once
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace platform {

// Queues of work in the manner of the phone platform: the main queue (the main
// run loop), one global concurrent queue, and named serial queues each backed
// by a thread of its own.
class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    using Task = std::function<void()>;

    static DispatchQueue& main();
    static DispatchQueue& global();
    static std::shared_ptr<DispatchQueue> createSerial(std::string label);
    // The queue whose work the calling thread is running, or nullptr.
    static DispatchQueue* current();

    virtual ~DispatchQueue() = default;
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    const std::string& label() const { return label_; }
    bool isCurrent() const { return current() == this; }

    virtual void async(Task task) = 0;
    // Runs the task and waits for it. Waiting on the serial queue one is
    // already running on could never end, so that call is refused: it logs a
    // programming error, runs nothing and returns false.
    virtual bool sync(Task task) = 0;
    // Delays run on the main loop's clock (virtual in tests), then hop here.
    void asyncAfter(double delaySeconds, Task task);

protected:
    explicit DispatchQueue(std::string label) : label_(std::move(label)) { }

private:
    std::string label_;
};

// performBlockOnBackground: a new detached thread for one piece of work.
void startBackgroundThread(std::function<void()> work);
// How many of those are still at their work.
int runningBackgroundThreads();

// Lets go of a large value on the global queue: the frees of its many small
// parts would otherwise hold the calling thread (the main thread's frame).
template <typename T>
void releaseOnGlobalQueue(T&& value)
{
    auto held = std::make_shared<std::decay_t<T>>(std::forward<T>(value));
    DispatchQueue::global().async([held = std::move(held)]() mutable { held.reset(); });
}

} // namespace platform

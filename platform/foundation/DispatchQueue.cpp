#include "platform/foundation/DispatchQueue.h"

#include <atomic>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

thread_local DispatchQueue* tlsQueue = nullptr;

struct QueueScope {
    explicit QueueScope(DispatchQueue* q) : saved(tlsQueue) { tlsQueue = q; }
    ~QueueScope() { tlsQueue = saved; }
    DispatchQueue* saved;
};

class MainQueue final : public DispatchQueue {
public:
    MainQueue() : DispatchQueue("com.apple.main-thread") { }
    void async(Task task) override { RunLoop::main().post(std::move(task)); }
    bool sync(Task task) override
    {
        RunLoop::main().postAndWait(std::move(task));
        return true;
    }
};

// Worker threads shared by every async call on the global queue.
class GlobalQueue final : public DispatchQueue {
public:
    GlobalQueue() : DispatchQueue("com.apple.root.default-qos")
    {
        unsigned n = std::max(4u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i)
            std::thread([this] { work(); }).detach();
    }

    void async(Task task) override
    {
        if (!task)
            return;
        std::lock_guard lock(m_);
        tasks_.push_back(std::move(task));
        cv_.notify_one();
    }

    // A concurrent queue runs a synchronous task on the caller's thread.
    bool sync(Task task) override
    {
        if (task) {
            QueueScope scope(this);
            task();
        }
        return true;
    }

private:
    void work()
    {
        QueueScope scope(this);
        for (;;) {
            Task task;
            {
                std::unique_lock lock(m_);
                cv_.wait(lock, [this] { return !tasks_.empty(); });
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }

    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Task> tasks_;
};

class SerialQueue final : public DispatchQueue {
public:
    explicit SerialQueue(std::string label)
        : DispatchQueue(std::move(label))
        , core_(std::make_shared<Core>())
    {
        core_->owner = this;
        thread_ = std::thread([core = core_] { work(core); });
    }

    ~SerialQueue() override
    {
        {
            std::lock_guard lock(core_->m);
            core_->quit = true;
            core_->owner = nullptr;
            core_->cv.notify_all();
        }
        // The last owner may let go from inside one of the queue's own tasks:
        // then the thread finishes what is queued on its own and ends.
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else
            thread_.join();
    }

    void async(Task task) override
    {
        if (!task)
            return;
        std::lock_guard lock(core_->m);
        core_->tasks.push_back(std::move(task));
        core_->cv.notify_all();
    }

    // Like the platform's own serial queues, a synchronous call runs on the
    // caller's thread whenever the queue is idle, saving two thread hand-offs;
    // otherwise it waits its turn behind the queued work.
    bool sync(Task task) override
    {
        if (isCurrent()) {
            Log::error("DispatchQueue", "programming error: sync onto serial queue \"{}\" from its own thread refused",
                         label());
            return false;
        }
        if (!task)
            return true;
        {
            std::unique_lock lock(core_->m);
            if (!core_->busy && core_->tasks.empty()) {
                core_->busy = true;
                lock.unlock();
                {
                    QueueScope scope(this);
                    task();
                }
                lock.lock();
                core_->busy = false;
                // Only the worker waits on the variable, and only for tasks
                // queued meanwhile: waking it for nothing costs a read more
                // than the read itself.
                if (!core_->tasks.empty() || core_->quit)
                    core_->cv.notify_all();
                return true;
            }
        }
        std::promise<void> done;
        auto finished = done.get_future();
        async([&] {
            task();
            done.set_value();
        });
        finished.wait();
        return true;
    }

private:
    // What the worker thread needs; it outlives the queue object when the
    // queue is released from one of its own tasks.
    struct Core {
        std::mutex m;
        std::condition_variable cv;
        std::deque<Task> tasks;
        bool quit = false;
        bool busy = false;  // a task runs, on the worker or inline in sync()
        DispatchQueue* owner = nullptr;
    };

    static void work(std::shared_ptr<Core> core)
    {
        for (;;) {
            Task task;
            DispatchQueue* owner;
            {
                std::unique_lock lock(core->m);
                core->cv.wait(lock, [&] { return !core->busy && (core->quit || !core->tasks.empty()); });
                if (core->tasks.empty())
                    return;  // quitting, everything queued has run
                task = std::move(core->tasks.front());
                core->tasks.pop_front();
                core->busy = true;
                owner = core->owner;
            }
            {
                QueueScope scope(owner);
                task();
            }
            std::lock_guard lock(core->m);
            core->busy = false;
        }
    }

    std::shared_ptr<Core> core_;
    std::thread thread_;
};

} // namespace

DispatchQueue& DispatchQueue::main()
{
    static auto* q = new MainQueue();
    return *q;
}

DispatchQueue& DispatchQueue::global()
{
    static auto* q = new GlobalQueue();
    return *q;
}

std::shared_ptr<DispatchQueue> DispatchQueue::createSerial(std::string label)
{
    return std::make_shared<SerialQueue>(std::move(label));
}

DispatchQueue* DispatchQueue::current()
{
    if (tlsQueue)
        return tlsQueue;
    return RunLoop::isMainThread() ? &main() : nullptr;
}

void DispatchQueue::asyncAfter(double delaySeconds, Task task)
{
    if (this == &main()) {
        RunLoop::main().schedule(delaySeconds, std::move(task));
        return;
    }
    if (this == &global()) {
        RunLoop::main().schedule(delaySeconds, [task = std::move(task)]() mutable { global().async(std::move(task)); });
        return;
    }
    // A serial queue may be gone by then; the work goes with it.
    RunLoop::main().schedule(delaySeconds, [weak = weak_from_this(), task = std::move(task)]() mutable {
        if (auto queue = weak.lock())
            queue->async(std::move(task));
    });
}

namespace {

std::atomic<int> backgroundThreadsAtWork { 0 };

} // namespace

void startBackgroundThread(std::function<void()> work)
{
    if (!work)
        return;
    ++backgroundThreadsAtWork;
    std::thread([work = std::move(work)] {
        work();
        --backgroundThreadsAtWork;
    }).detach();
}

int runningBackgroundThreads()
{
    return backgroundThreadsAtWork.load();
}

} // namespace platform

#include "platform/ui/UIAnimation.h"

#include "platform/foundation/RunLoop.h"

#include <cstdint>
#include <map>
#include <memory>

namespace platform {

namespace {

struct Pending {
    std::uint64_t next = 1;
    std::map<std::uint64_t, double> due;
};

Pending& pending()
{
    static Pending p;
    return p;
}

// Counts one completion as pending for as long as its timer lives: a timer
// the loop drops unrun (the loop's timers discarded between tests) takes its
// entry with it, so a driver never waits for, nor moves the clock to, a
// completion that will never come.
class PendingEntry {
public:
    explicit PendingEntry(std::uint64_t id) : id_(id) { }
    ~PendingEntry() { pending().due.erase(id_); }
    PendingEntry(const PendingEntry&) = delete;
    PendingEntry& operator=(const PendingEntry&) = delete;

private:
    std::uint64_t id_;
};

} // namespace

void UIAnimation::run(double delay, std::function<void()> task)
{
    auto& loop = RunLoop::main();
    auto& p = pending();
    std::uint64_t id = p.next++;
    delay = std::max(0.0, delay);
    p.due[id] = loop.now() + delay;
    loop.schedule(delay, [entry = std::make_shared<PendingEntry>(id), id, task = std::move(task)] {
        pending().due.erase(id);
        if (task)
            task();
    });
}

void UIAnimation::finishAfter(double duration, std::function<void(bool)> completion)
{
    if (!completion)
        return;
    run(duration, [completion = std::move(completion)] { completion(true); });
}

std::size_t UIAnimation::pendingCount() { return pending().due.size(); }

double UIAnimation::lastDueTime()
{
    double last = 0;
    for (auto& [id, t] : pending().due)
        last = std::max(last, t);
    return last;
}

} // namespace platform

#include "platform/ui/DisplayLink.h"

namespace platform {

std::shared_ptr<DisplayLink> DisplayLink::create(Target target)
{
    return std::shared_ptr<DisplayLink>(new DisplayLink(std::move(target)));
}

DisplayLink::~DisplayLink()
{
    if (timer_)
        RunLoop::main().cancel(timer_);
}

void DisplayLink::addToMainRunLoop()
{
    if (timer_ || !target_)
        return;
    // The loop holds the link weakly: releasing it stops the refreshes.
    std::weak_ptr<DisplayLink> weak = weak_from_this();
    timer_ = RunLoop::main().scheduleRepeating(kRefreshInterval, [weak] {
        if (auto link = weak.lock())
            link->fireAt(RunLoop::main().now());
    });
}

void DisplayLink::invalidate()
{
    if (timer_)
        RunLoop::main().cancel(timer_);
    timer_ = 0;
    target_ = nullptr;
}

void DisplayLink::fireAt(double timestamp)
{
    if (!target_)
        return;
    timestamp_ = timestamp;
    // A copy: the target may invalidate the link while it runs.
    auto target = target_;
    target(*this);
}

} // namespace platform

/*
 * Keeps one shared list of weak references to marked screens, so marking a screen does not prolong
 * its life.
 */
#include "baseViewController/ApprovalReturnTarget.h"

#include <algorithm>
#include <vector>

#include "platform/ui/ViewController.h"

namespace {

std::vector<std::weak_ptr<platform::ViewController>>& returnTargets()
{
    static std::vector<std::weak_ptr<platform::ViewController>> targets;
    return targets;
}

} // namespace

void markAsApprovalReturnTarget(const std::shared_ptr<platform::ViewController>& screen)
{
    auto& targets = returnTargets();
    // Sweeping at each marking keeps closed screens from piling up in the list.
    std::erase_if(targets, [](const auto& target) { return target.expired(); });
    if (screen && !isApprovalReturnTarget(*screen))
        targets.push_back(screen);
}

bool isApprovalReturnTarget(const platform::ViewController& screen)
{
    return std::any_of(returnTargets().begin(), returnTargets().end(), [&](const auto& target) {
        // An expired entry locks to null, which cannot equal a live screen's address.
        auto marked = target.lock();
        return marked.get() == &screen;
    });
}

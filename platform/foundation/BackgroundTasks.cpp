/*
 * Keeps the expiry handlers in a map under one mutex; a task counts as running exactly while its
 * entry exists, even with an empty handler.
 */
#include "platform/foundation/BackgroundTasks.h"

#include <vector>

namespace platform {

BackgroundTasks& BackgroundTasks::shared()
{
    static BackgroundTasks tasks;
    return tasks;
}

BackgroundTasks::Identifier BackgroundTasks::beginBackgroundTask(std::function<void()> expirationHandler)
{
    std::lock_guard lock(m_);
    const Identifier id = next_++;
    tasks_.emplace(id, std::move(expirationHandler));
    return id;
}

void BackgroundTasks::endBackgroundTask(Identifier task)
{
    std::lock_guard lock(m_);
    tasks_.erase(task);
}

std::size_t BackgroundTasks::runningCount() const
{
    std::lock_guard lock(m_);
    return tasks_.size();
}

bool BackgroundTasks::isRunning(Identifier task) const
{
    std::lock_guard lock(m_);
    return tasks_.count(task) != 0;
}

void BackgroundTasks::expireAll()
{
    // Handlers are copied out first: endBackgroundTask() takes the same non-recursive mutex and
    // erases from the map walked here.
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(m_);
        // Identifiers rise with each begin, so the map's key order is the order of beginning.
        for (const auto& [id, handler] : tasks_)
            if (handler)
                handlers.push_back(handler);
    }
    // Outside the lock: a handler ends its own task.
    for (const auto& handler : handlers)
        handler();
}

} // namespace platform

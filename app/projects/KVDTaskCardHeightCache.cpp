#include "projects/KVDTaskCardHeightCache.h"

#include <iterator>

#include "tasks/QRBTask.h"

double KVDTaskCardHeightCache::heightForTask(const QRBTask& task, double width, const Measure& measure)
{
    // Tasks without an id (a card just composed) are never equal to another.
    if (task.objectId().empty()) {
        ++measured_;
        return measure ? measure(task, width) : 0;
    }
    auto& entry = heights_[task.objectId()];
    if (entry.generation != 0 && entry.title == task.taskName() && entry.priority == task.priority() && entry.width == width) {
        entry.generation = generation_ + 1;
        return entry.height;
    }
    ++measured_;
    entry.title = task.taskName();
    entry.priority = task.priority();
    entry.width = width;
    entry.height = measure ? measure(task, width) : 0;
    entry.generation = generation_ + 1;
    return entry.height;
}

void KVDTaskCardHeightCache::beginReload()
{
    // Drops what neither this period nor the one before asked for: a column
    // scrolled away for one reload keeps its heights.
    for (auto it = heights_.begin(); it != heights_.end();)
        it = it->second.generation < generation_ ? heights_.erase(it) : std::next(it);
    ++generation_;
}

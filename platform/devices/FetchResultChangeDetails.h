#pragma once
#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/devices/FetchResult.h"

namespace platform {

// How one fetch result changed: positions removed (in the result before),
// inserted and changed (in the result after), and moves of objects that
// stayed. Objects are matched by identifier; a new revision is a change.
template <class T>
class FetchResultChangeDetails {
public:
    // Nothing when the two results hold the same objects in the same order.
    static std::optional<FetchResultChangeDetails> between(FetchResult<T> before, FetchResult<T> after)
    {
        FetchResultChangeDetails d;
        std::map<std::string, std::size_t> beforeIndex;
        std::map<std::string, std::size_t> afterIndex;
        for (std::size_t i = 0; i < before.count(); ++i)
            beforeIndex[before.objectAtIndex(i)->localIdentifier()] = i;
        for (std::size_t i = 0; i < after.count(); ++i)
            afterIndex[after.objectAtIndex(i)->localIdentifier()] = i;
        std::vector<std::size_t> staying;  // positions in before, in the order after
        for (std::size_t i = 0; i < before.count(); ++i)
            if (!afterIndex.count(before.objectAtIndex(i)->localIdentifier()))
                d.removed_.push_back(i);
        for (std::size_t i = 0; i < after.count(); ++i) {
            const auto found = beforeIndex.find(after.objectAtIndex(i)->localIdentifier());
            if (found == beforeIndex.end()) {
                d.inserted_.push_back(i);
                continue;
            }
            staying.push_back(found->second);
            if (before.objectAtIndex(found->second) != after.objectAtIndex(i))
                d.changed_.push_back(i);
        }
        // The staying objects in their old order: any that are out of that
        // order moved.
        std::vector<std::size_t> sorted = staying;
        std::sort(sorted.begin(), sorted.end());
        for (std::size_t k = 0; k < staying.size(); ++k)
            if (staying[k] != sorted[k])
                d.moves_.emplace_back(staying[k], afterIndex[before.objectAtIndex(staying[k])->localIdentifier()]);
        if (d.removed_.empty() && d.inserted_.empty() && d.changed_.empty() && d.moves_.empty())
            return std::nullopt;
        d.before_ = std::move(before);
        d.after_ = std::move(after);
        return d;
    }

    const FetchResult<T>& fetchResultBeforeChanges() const { return before_; }
    const FetchResult<T>& fetchResultAfterChanges() const { return after_; }
    bool hasIncrementalChanges() const { return true; }
    const std::vector<std::size_t>& removedIndexes() const { return removed_; }
    const std::vector<std::size_t>& insertedIndexes() const { return inserted_; }
    const std::vector<std::size_t>& changedIndexes() const { return changed_; }
    bool hasMoves() const { return !moves_.empty(); }
    // (position before, position after)
    const std::vector<std::pair<std::size_t, std::size_t>>& moves() const { return moves_; }

private:
    FetchResult<T> before_;
    FetchResult<T> after_;
    std::vector<std::size_t> removed_;
    std::vector<std::size_t> inserted_;
    std::vector<std::size_t> changed_;
    std::vector<std::pair<std::size_t, std::size_t>> moves_;
};

} // namespace platform

/*
 * Keeps one process-wide record of measured row heights and of the last detail opening, so that
 * separate feed lists reuse each other's measurements and share one limit on openings.
 */
#include "work/QZWorkFeedShared.h"

#include <limits>
#include <unordered_map>

#include "platform/foundation/RunLoop.h"
#include "work/feed/QZWorkViewItem.h"

namespace {

struct FeedSharedState {
    std::unordered_map<std::string, float> heights;
    // Minus infinity makes the elapsed time infinite, so the first opening passes whatever the
    // clock reads.
    double lastDetailOpening = -std::numeric_limits<double>::infinity();
};

FeedSharedState& feedSharedState()
{
    static FeedSharedState state;
    return state;
}

// Id, title and text, each with its length so no two items run together.
std::string feedHeightKey(const QZWorkViewItem& item)
{
    // Id "12", title "ab" and an empty text give "2:122:ab0:".
    std::string key;
    for (const std::string* part : { &item.itemId(), &item.title(), &item.content() })
        key += std::to_string(part->size()) + ":" + *part;
    return key;
}

} // namespace

std::optional<float> QZWorkFeedShared::cachedHeight(const QZWorkViewItem& item)
{
    const auto& heights = feedSharedState().heights;
    if (auto found = heights.find(feedHeightKey(item)); found != heights.end())
        return found->second;
    return std::nullopt;
}

void QZWorkFeedShared::cacheHeight(const QZWorkViewItem& item, float height)
{
    feedSharedState().heights[feedHeightKey(item)] = height;
}

bool QZWorkFeedShared::mayOpenDetail()
{
    const double now = platform::RunLoop::main().now();
    auto& last = feedSharedState().lastDetailOpening;
    // A refused attempt leaves the time alone: after an opening at 0 s, a tap at 0.2 s fails and
    // one at 0.35 s passes.
    if (now - last < kDetailOpeningInterval)
        return false;
    last = now;
    return true;
}

void QZWorkFeedShared::resetForTesting()
{
    feedSharedState() = FeedSharedState {};
}

/*
 * Holds reply heads in one deque, oldest at the front, with a running byte total beside it. A
 * stored reply goes in at the back, and both storing and changing a capacity end in trim(), which
 * drops replies from the front until the total fits the two capacities added together. The total
 * stays right only while every insertion and removal changes it by sizeOf() of the entry as kept.
 */
#include "platform/ui/web/URLCache.h"

#include <algorithm>

namespace platform {

namespace {

// With no '#', find() gives npos and the whole address stays; "a/b#c" and "a/b" both give the key
// "a/b".
std::string withoutFragment(const std::string& url) { return url.substr(0, url.find('#')); }

} // namespace

URLCache& URLCache::shared()
{
    static URLCache cache;
    return cache;
}

void URLCache::setMemoryCapacity(std::size_t bytes)
{
    memoryCapacity_ = bytes;
    trim();
}

void URLCache::setDiskCapacity(std::size_t bytes)
{
    diskCapacity_ = bytes;
    trim();
}

std::size_t URLCache::sizeOf(const WebResponse& response)
{
    std::size_t bytes = response.url.size() + response.mimeType.size() + sizeof(int);
    for (const auto& [name, value] : response.headers)
        bytes += name.size() + value.size();
    return bytes;
}

void URLCache::storeCachedResponse(const WebResponse& response)
{
    const std::string key = withoutFragment(response.url);
    auto same = std::find_if(responses_.begin(), responses_.end(), [&](const WebResponse& r) { return r.url == key; });
    if (same != responses_.end()) {
        // Subtract before erasing, as erase() invalidates the iterator.
        usage_ -= sizeOf(*same);
        responses_.erase(same);
    }
    WebResponse kept = response;
    // Shorten the address before measuring, so the bytes added here equal those taken off later.
    kept.url = key;
    const std::size_t bytes = sizeOf(kept);
    // A reply larger than the whole cache is not kept, and does not push out
    // what is there.
    if (bytes > memoryCapacity_ + diskCapacity_)
        return;
    usage_ += bytes;
    responses_.push_back(std::move(kept));
    trim();
}

std::optional<WebResponse> URLCache::cachedResponseForURL(const std::string& url) const
{
    const std::string key = withoutFragment(url);
    for (auto it = responses_.rbegin(); it != responses_.rend(); ++it)
        if (it->url == key)
            return *it;
    return std::nullopt;
}

void URLCache::removeAllCachedResponses()
{
    responses_.clear();
    usage_ = 0;
}

void URLCache::resetForTesting()
{
    removeAllCachedResponses();
    memoryCapacity_ = kDefaultMemoryCapacity;
    diskCapacity_ = kDefaultDiskCapacity;
}

void URLCache::trim()
{
    // With capacities of 100 in all and 130 used, dropping a front entry of 40 leaves 90 and ends
    // the loop.
    while (!responses_.empty() && usage_ > memoryCapacity_ + diskCapacity_) {
        usage_ -= sizeOf(responses_.front());
        responses_.pop_front();
    }
}

} // namespace platform

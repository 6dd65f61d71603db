#pragma once
#include "platform/ui/WebView.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace platform {

// The process's cache of the replies its web pages got: what the web views'
// main documents came back with over http(s), by address. It keeps the
// replies' heads (address, status, type, headers), newest last, within its
// capacities; a capacity of 0 on both sides keeps nothing. Main thread.
class URLCache {
public:
    // The platform's defaults: 512 KB in memory, 10 MB on disk.
    static constexpr std::size_t kDefaultMemoryCapacity = 512u * 1024;
    static constexpr std::size_t kDefaultDiskCapacity = 10u * 1024 * 1024;

    static URLCache& shared();

    std::size_t memoryCapacity() const { return memoryCapacity_; }
    std::size_t diskCapacity() const { return diskCapacity_; }
    // Shrinking drops the oldest replies that no longer fit.
    void setMemoryCapacity(std::size_t bytes);
    void setDiskCapacity(std::size_t bytes);
    std::size_t currentUsage() const { return usage_; }

    // A reply replaces the one kept for its address.
    void storeCachedResponse(const WebResponse& response);
    // The reply kept for the address (its fragment ignored).
    std::optional<WebResponse> cachedResponseForURL(const std::string& url) const;
    void removeAllCachedResponses();

    // Tests: the defaults and nothing kept, as in a fresh process.
    void resetForTesting();

private:
    static std::size_t sizeOf(const WebResponse& response);
    void trim();

    std::size_t memoryCapacity_ = kDefaultMemoryCapacity;
    std::size_t diskCapacity_ = kDefaultDiskCapacity;
    std::size_t usage_ = 0;
    std::deque<WebResponse> responses_;
};

} // namespace platform

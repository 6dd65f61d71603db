#pragma once

// The usage events waiting to be reported.
class LocalCacheUsageEvents {
protected:
    LocalCacheUsageEvents() = default;
    ~LocalCacheUsageEvents() = default;
};

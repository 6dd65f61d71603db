#pragma once

// The download cache of chat voice messages and files ("imCache").
class LocalCacheFileCache {
protected:
    LocalCacheFileCache() = default;
    ~LocalCacheFileCache() = default;
};

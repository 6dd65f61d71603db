#pragma once

// The organisation directory of the Contact database.
class LocalCacheDirectory {
protected:
    LocalCacheDirectory() = default;
    ~LocalCacheDirectory() = default;
};

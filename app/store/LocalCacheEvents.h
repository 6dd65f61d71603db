#pragma once

// The calendar events of the Common database.
class LocalCacheEvents {
protected:
    LocalCacheEvents() = default;
    ~LocalCacheEvents() = default;
};

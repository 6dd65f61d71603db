#pragma once

// The file records of the Common database.
class LocalCacheFileRecords {
public:
    void removeAllFileRecords();

protected:
    LocalCacheFileRecords() = default;
    ~LocalCacheFileRecords() = default;
};

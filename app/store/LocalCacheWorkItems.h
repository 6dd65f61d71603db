#pragma once

// The work items and list pages of the Common database.
class LocalCacheWorkItems {
public:
    void removeAllMyListItems();
    void removeAllWorkItems();

protected:
    LocalCacheWorkItems() = default;
    ~LocalCacheWorkItems() = default;
};

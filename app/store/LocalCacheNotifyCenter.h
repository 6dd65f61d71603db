#pragma once

// The notification-centre items, in memory and in the Notify database.
class LocalCacheNotifyCenter {
public:
    void _loadAllNotifyCenterItemsFromDb();

protected:
    LocalCacheNotifyCenter() = default;
    ~LocalCacheNotifyCenter() = default;
    // At closing: the items in memory are removed.
    void dropAllNotifyCenterItems();
    // At closing: no pull runs and nothing is loaded.
    void resetNotifyCenterFlags();
};

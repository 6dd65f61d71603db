#pragma once

// The net-disk transfers of the Common database.
class LocalCacheNetDisk {
protected:
    LocalCacheNetDisk() = default;
    ~LocalCacheNetDisk() = default;
};

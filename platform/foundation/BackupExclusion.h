#pragma once
#include <string>

namespace platform {

// The file resource value that keeps an item out of the device's backups.
// The stand-in keeps the marks for the process, by the item's canonical
// path. Any thread.
class BackupExclusion {
public:
    // Marks the existing item; false when it does not exist.
    static bool setExcludedFromBackup(const std::string& path, bool excluded = true);
    static bool isExcludedFromBackup(const std::string& path);
};

} // namespace platform

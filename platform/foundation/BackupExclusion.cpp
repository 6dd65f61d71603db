/*
 * Holds a process-wide set of canonical paths behind a guard. Marking and asking both resolve the
 * path first, so a relative spelling or a symbolic link reaches the same mark as the item itself.
 */
#include "platform/foundation/BackupExclusion.h"

#include "platform/foundation/Guarded.h"

#include <filesystem>
#include <set>

namespace platform {

namespace {

Guarded<std::set<std::string>>& backupExcludedPaths()
{
    static Guarded<std::set<std::string>> paths;
    return paths;
}

std::string backupCanonicalPath(const std::string& path)
{
    std::error_code error;
    // An empty result stands for "no such item" in both callers; the error_code overloads report
    // failures without throwing.
    if (path.empty() || !std::filesystem::exists(path, error))
        return {};
    auto canonical = std::filesystem::canonical(path, error);
    return error ? std::string() : canonical.string();
}

} // namespace

bool BackupExclusion::setExcludedFromBackup(const std::string& path, bool excluded)
{
    const std::string key = backupCanonicalPath(path);
    if (key.empty())
        return false;
    backupExcludedPaths().withLock([&](auto& paths) {
        if (excluded)
            paths.insert(key);
        else
            paths.erase(key);
    });
    return true;
}

bool BackupExclusion::isExcludedFromBackup(const std::string& path)
{
    const std::string key = backupCanonicalPath(path);
    // An item that no longer exists reads as not excluded.
    return !key.empty() && backupExcludedPaths().withLock([&](const auto& paths) { return paths.count(key) != 0; });
}

} // namespace platform

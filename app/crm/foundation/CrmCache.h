#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/foundation/Json.h"

// The CRM's object cache "crmCache": a memory part and a disk part under the
// user's data folder (Library/crmCache). Values that must survive restarts
// (JSON) go to both parts; loaded interface files go to the memory part only.
// Callers pass scoped keys (crmUserScopedKey); on disk each entry is a file
// named by a digest of its key, so no user id or environment title appears
// in a file name. The memory part is emptied at the system's memory warning;
// the disk part stays. Any thread.
class CrmCache {
public:
    static CrmCache& shared();

    CrmCache(const CrmCache&) = delete;
    CrmCache& operator=(const CrmCache&) = delete;

    void setValue(const std::string& key, const Json& value);
    // The value under the key from memory, else from disk; absent (see
    // isAbsent) for no entry or one that cannot be read back.
    Json value(const std::string& key);

    // Objects of the memory part only (the interface files).
    void setMemoryObject(const std::string& key, std::shared_ptr<void> object);
    std::shared_ptr<void> memoryObject(const std::string& key) const;

    // Empties the memory part (what a memory warning does); disk stays.
    void removeAllMemoryObjects();
    // The disk file of a key (for tests of the file naming).
    std::string diskPathForKey(const std::string& key) const;

    static constexpr const char* kName = "crmCache";

private:
    CrmCache();
    ~CrmCache();

    mutable std::mutex mutex_;
    std::unordered_map<std::string, Json> values_;
    std::unordered_map<std::string, std::shared_ptr<void>> objects_;
};

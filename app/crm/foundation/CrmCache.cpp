/*
 * Keeps JSON values in a map and in one file per key, and other objects in a map alone. A write
 * goes to memory and then to disk; a read tries memory first and puts what it finds on disk back
 * into memory. The mutex guards the two maps only, and file work is done outside it so that slow
 * disk access does not hold up other threads.
 */
#include "crm/foundation/CrmCache.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/StringMD5.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/MemoryWarningNotification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Sandbox.h"

namespace {

std::string crmCacheFolder()
{
    return platform::Sandbox::library() + "/" + CrmCache::kName;
}

} // namespace

CrmCache::CrmCache()
{
    // Everything in memory can be read again from disk or loaded again, so
    // under memory pressure all of it goes.
    platform::NotificationCenter::defaultCenter().addObserver(this,
        platform::kApplicationDidReceiveMemoryWarningNotification, [this](const platform::Notification&) {
            removeAllMemoryObjects();
        });
}

// The observer's callback captures `this`, so it must be gone before the object is.
CrmCache::~CrmCache()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

CrmCache& CrmCache::shared()
{
    static CrmCache cache;
    return cache;
}

std::string CrmCache::diskPathForKey(const std::string& key) const
{
    // If no digest can be made, such keys share the file "entry.json"; the key check in value()
    // keeps one from being answered with another's entry.
    auto digest = stringFromMD5(key);
    return crmCacheFolder() + "/" + digest.value_or("entry") + ".json";
}

void CrmCache::setValue(const std::string& key, const Json& value)
{
    // An absent value neither replaces nor deletes an earlier entry.
    if (isAbsent(value))
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        values_[key] = value;
    }
    // The key goes into the file too, so an entry is only ever read back
    // under the key it was stored with.
    const Json entry { { "key", key }, { "value", value } };
    // Mode 0600 lets only the owner read the file. The outcome of the write is not reported: the
    // value is in memory by then.
    if (platform::Sandbox::createPrivateDirectories(crmCacheFolder()))
        platform::AtomicFile::write(diskPathForKey(key), jsonStringFromObject(entry), 0600);
}

Json CrmCache::value(const std::string& key)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = values_.find(key);
        if (it != values_.end())
            return it->second;
    }
    auto text = platform::AtomicFile::read(diskPathForKey(key));
    if (!text)
        return jsonAbsent();
    // Parsing without exceptions turns broken text into a discarded value, which is no object, so
    // a damaged file counts as no entry.
    Json entry = Json::parse(*text, nullptr, false);
    if (!entry.is_object() || jsonStringAtPath(entry, "key") != key || !entry.contains("value"))
        return jsonAbsent();
    Json value = entry["value"];
    std::lock_guard<std::mutex> lock(mutex_);
    values_[key] = value;
    return value;
}

void CrmCache::setMemoryObject(const std::string& key, std::shared_ptr<void> object)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Null is never stored, so a null from memoryObject means that the key has no entry.
    if (object)
        objects_[key] = std::move(object);
}

std::shared_ptr<void> CrmCache::memoryObject(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = objects_.find(key);
    return it == objects_.end() ? nullptr : it->second;
}

void CrmCache::removeAllMemoryObjects()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Drops only the cache's own references; an object a caller still holds lives on.
    objects_.clear();
    values_.clear();
}

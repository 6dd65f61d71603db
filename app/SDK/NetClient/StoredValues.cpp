#include "SDK/NetClient/StoredValues.h"

#include "store/LocalCache.h"

void setCachedValue(const std::string& key, const std::optional<std::string>& value)
{
    // The store takes the value first.
    LocalCache::instance().storeValueForKey(value, key);
}

std::optional<std::string> cachedValue(const std::string& key, const std::optional<std::string>& defaultValue)
{
    return LocalCache::instance().getValueForKey(key, defaultValue);
}

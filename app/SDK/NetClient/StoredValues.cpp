#include "SDK/NetClient/StoredValues.h"

#include <memory>
#include <mutex>

namespace {

std::mutex backendMutex;
std::shared_ptr<const StoredValuesBackend> backend;

std::shared_ptr<const StoredValuesBackend> currentBackend()
{
    std::lock_guard lock(backendMutex);
    return backend;
}

} // namespace

void setStoredValuesBackend(StoredValuesBackend b)
{
    auto shared = std::make_shared<const StoredValuesBackend>(std::move(b));
    std::lock_guard lock(backendMutex);
    backend = std::move(shared);
}

void setCachedValue(const std::string& key, const std::optional<std::string>& value)
{
    if (auto b = currentBackend(); b && b->store)
        b->store(key, value);
}

std::optional<std::string> cachedValue(const std::string& key, const std::optional<std::string>& defaultValue)
{
    if (auto b = currentBackend(); b && b->read)
        return b->read(key, defaultValue);
    return defaultValue;
}

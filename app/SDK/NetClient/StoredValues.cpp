#include "SDK/NetClient/StoredValues.h"

#include "platform/foundation/Guarded.h"

#include <memory>

namespace {

// The backend is called on a copy taken under the lock, never while holding it.
platform::Guarded<std::shared_ptr<const StoredValuesBackend>> backend;

std::shared_ptr<const StoredValuesBackend> currentBackend()
{
    return backend.get();
}

} // namespace

void setStoredValuesBackend(StoredValuesBackend b)
{
    backend.set(std::make_shared<const StoredValuesBackend>(std::move(b)));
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

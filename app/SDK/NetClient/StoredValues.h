#pragma once
#include <functional>
#include <optional>
#include <string>

// Small per-user values in the local store's key/value table: they belong to
// the signed-in user in the current organisation and server environment.
// With no database open a write is dropped and a read gives the default. Any
// thread.

// Value under the key; no value stores "".
void setCachedValue(const std::string& key, const std::optional<std::string>& value);
// The stored text, else the default.
std::optional<std::string> cachedValue(const std::string& key,
                                       const std::optional<std::string>& defaultValue = std::nullopt);

// The local store sits above the client and plugs its key/value table in
// when it is made; until then values behave as with no database open.
struct StoredValuesBackend {
    std::function<void(const std::string& key, const std::optional<std::string>& value)> store;
    std::function<std::optional<std::string>(const std::string& key, const std::optional<std::string>& defaultValue)>
        read;
};
void setStoredValuesBackend(StoredValuesBackend backend);

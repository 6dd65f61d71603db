#pragma once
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

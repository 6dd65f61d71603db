#pragma once
#include "platform/foundation/Json.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Small per-user values in the local store's key/value tables: they belong to
// the signed-in user in the current organisation and server environment.
// With no database open a write is dropped and a read gives the default. Any
// thread.

// Value under the key; no value stores "".
void setCachedValue(const std::string& key, const std::optional<std::string>& value);
// The stored text, else the default.
std::optional<std::string> cachedValue(const std::string& key,
                                       const std::optional<std::string>& defaultValue = std::nullopt);
// The same in the project module's own table.
void setCachedProjectValue(const std::string& key, const std::optional<std::string>& value);
std::optional<std::string> cachedProjectValue(const std::string& key,
                                              const std::optional<std::string>& defaultValue = std::nullopt);
// The value's JSON text under the key of the project table, the text made
// and written on the store's own queue: the caller (the main thread, with a
// large reply) neither writes the text nor waits for the database. No value
// or an absent one stores "". A read issued after the call sees the value;
// the value is only read, never changed, while it waits.
void setCachedProjectJsonLater(const std::string& key, std::shared_ptr<const Json> value);
// Kept as decimal text; a stored empty text reads as 0, no value as the default.
void setCachedInt(const std::string& key, std::int32_t value);
std::int32_t cachedInt(const std::string& key, std::int32_t defaultValue);

// Device-wide values in the standard user defaults, kept across sign-ins.
// A write goes to disk at once.
void setUserDefault(const std::string& key, const Json& value);
// The value, else the default (null for none).
Json userDefault(const std::string& key, const Json& defaultValue);

// The address an update notice opens: the download address the version check
// stored (kAppDownloadUrlKey), when it is a plain http(s) address; else the store for the store
// edition and the in-house download page for every other.
std::string appUpdateDownloadUrl();
constexpr const char* kInHouseDownloadPage = "https://dl.quorbel.com/beta/";
// True for an http or https address with a host and nothing a browser would
// read differently from us (control bytes, spaces, backslashes,
// angle brackets, double quotes). Addresses
// from the server go through this before anything opens them.
bool isPlainWebAddress(const std::string& url);

// Size in MiB of the files beneath the folder (the user's caches folder when
// none or empty), at any depth, anything under "URLCACHE" left out.
float cachesSizeInMB(const std::optional<std::string>& folder = std::nullopt);
constexpr float kLocalCacheLimitMB = 500;
// Clears the local caches once they reach the limit.
void purgeLocalCacheIfLarge();
// Clears the image caches once for each app version.
void clearImageCachesOnUpgrade();
constexpr const char* kAppVersionForUpgradeKey = "kAppVersionForUpgrade";

// The local store sits above the client and plugs its key/value tables and
// cache clearing in when it is made; until then values behave as with no
// database open and clearing does nothing.
struct StoredValuesBackend {
    std::function<void(const std::string& key, const std::optional<std::string>& value)> store;
    std::function<std::optional<std::string>(const std::string& key, const std::optional<std::string>& defaultValue)>
        read;
    std::function<void(const std::string& key, const std::optional<std::string>& value)> storeProject;
    std::function<std::optional<std::string>(const std::string& key, const std::optional<std::string>& defaultValue)>
        readProject;
    std::function<void()> clearLocalCache;
    std::function<void()> clearImageCaches;
    std::function<void(const std::string& key, std::shared_ptr<const Json> value)> storeProjectJsonLater;
};
void setStoredValuesBackend(StoredValuesBackend backend);

/*
 * Keeps small values in two places: per-user ones go through a replaceable set of functions, the
 * backend, and device-wide ones go straight to the standard user defaults. Each backend function
 * is tested before its call, so an absent backend or an unset function means a dropped write or
 * the default. The cache upkeep uses the same backend for clearing, deciding by folder size or by
 * a version remembered in the user defaults. The address check guards the stored update address
 * before it is handed out.
 */
#include "SDK/NetClient/StoredValues.h"

#include "SDK/NetClient/QRBSkinManager.h"
#include "SDK/NetClient/QZUser.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Guarded.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/foundation/UserDefaults.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>

namespace {

// The backend is called on a copy taken under the lock, never while holding it.
platform::Guarded<std::shared_ptr<const StoredValuesBackend>> backend;

// The returned shared pointer keeps the backend alive for the whole call, even if another thread
// replaces it meanwhile.
std::shared_ptr<const StoredValuesBackend> currentBackend()
{
    return backend.get();
}

// The integer value of a stored text the way the product reads one: leading
// spaces, a sign and the digits that follow; anything else ends it.
std::int32_t storedValuesLeadingInt(const std::string& text)
{
    // Traced: " -12ab" skips the space, notes the sign, reads 12 and stops at "a", giving -12.
    // Text without leading digits gives 0.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Stopping here keeps the 64-bit value from overflowing on long digit runs. The bound is
        // one above INT32_MAX so that "-2147483648" is still read exactly; larger numbers are
        // clamped below.
        if (value > std::int64_t(INT32_MAX) + 1)
            break;
    }
    value = negative ? -value : value;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return std::int32_t(value);
}

} // namespace

void setStoredValuesBackend(StoredValuesBackend b)
{
    // The new set replaces the old one as a whole, so a reader sees either all old functions or
    // all new ones.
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

void setCachedProjectValue(const std::string& key, const std::optional<std::string>& value)
{
    if (auto b = currentBackend(); b && b->storeProject)
        b->storeProject(key, value);
}

void setCachedProjectJsonLater(const std::string& key, std::shared_ptr<const Json> value)
{
    if (auto b = currentBackend(); b && b->storeProjectJsonLater)
        b->storeProjectJsonLater(key, std::move(value));
}

std::optional<std::string> cachedProjectValue(const std::string& key, const std::optional<std::string>& defaultValue)
{
    if (auto b = currentBackend(); b && b->readProject)
        return b->readProject(key, defaultValue);
    return defaultValue;
}

void setCachedInt(const std::string& key, std::int32_t value)
{
    setCachedValue(key, std::to_string(value));
}

std::int32_t cachedInt(const std::string& key, std::int32_t defaultValue)
{
    // Read without a default, so that a missing value can be told from stored text. Text that is
    // not a number gives 0, not defaultValue.
    auto text = cachedValue(key);
    return text ? storedValuesLeadingInt(*text) : defaultValue;
}

void setUserDefault(const std::string& key, const Json& value)
{
    auto& defaults = platform::UserDefaults::standard();
    defaults.setObject(value, key);
    defaults.synchronize();
}

Json userDefault(const std::string& key, const Json& defaultValue)
{
    // A stored null counts as no value.
    Json value = platform::UserDefaults::standard().objectForKey(key);
    return value.is_null() ? defaultValue : value;
}

// Bytes are compared as unsigned, so those of non-ASCII characters, 0x80 and above, are not
// mistaken for control characters and pass.
bool isPlainWebAddress(const std::string& url)
{
    auto scheme = platform::UrlOpener::schemeOf(url);
    if (!scheme || (*scheme != "http" && *scheme != "https"))
        return false;
    // Angle brackets and double quotes end an address in HTML and in the
    // texts a browser takes links from; a web address never holds them
    // unencoded.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f || c == '\\' || c == '<' || c == '>' || c == '"')
            return false;
    // A host must follow: "https:" alone or "https:///x" goes nowhere.
    const std::string rest = url.substr(scheme->size() + 1);
    // The rest starts after the scheme's colon: "//host/x" passes, while "//?q" fails because no
    // host stands before the query. The size test comes first so that rest[2] exists.
    return rest.size() > 2 && rest.compare(0, 2, "//") == 0 && rest[2] != '/' && rest[2] != '?' && rest[2] != '#';
}

std::string appUpdateDownloadUrl()
{
    // The version check stores what the server sent; it is opened only when
    // it is a web address, never a script or a local file.
    if (auto stored = platform::UserDefaults::standard().stringForKey(kAppDownloadUrlKey);
        stored && !stored->empty() && isPlainWebAddress(*stored))
        return *stored;
    // The store edition gets only the store's scheme, with no page named.
    if (QRBSkinManager::shareInstance().isAppStoreVersion())
        return "itms-apps://";
    return kInHouseDownloadPage;
}

float cachesSizeInMB(const std::optional<std::string>& folder)
{
    namespace fs = std::filesystem;
    const fs::path root = folder && !folder->empty() ? fs::path(*folder) : fs::path(platform::Sandbox::caches());
    float total = 0;
    std::error_code ec;
    // Errors are reported in ec instead of thrown. A folder that cannot be opened gives 0, and an
    // error during the walk ends it with the total so far.
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path relative = it->path().lexically_relative(root);
        // Only the first part below the root is compared, so a folder named "URLCACHE" deeper down
        // is counted.
        if (!relative.empty() && *relative.begin() == "URLCACHE") {
            // Without this the walk would still enter the folder and visit everything in it just
            // to skip it.
            if (it->is_directory(ec))
                it.disable_recursion_pending();
            continue;
        }
        // Folders are walked into; only the bytes of files count.
        std::error_code sizeError;
        // A link is tested for first because is_regular_file follows it and would count the
        // target's bytes. The separate error code lets a file that vanishes during the walk be
        // passed over without ending the loop.
        if (!it->is_symlink(sizeError) && it->is_regular_file(sizeError)) {
            // On failure file_size returns the largest possible number, so the error must be
            // checked before adding.
            const std::uintmax_t bytes = it->file_size(sizeError);
            if (!sizeError)
                total += float(bytes) / 1024 / 1024;
        }
    }
    return total;
}

void purgeLocalCacheIfLarge()
{
    // The size is measured anew at each call by walking the whole caches folder on the calling
    // thread.
    if (cachesSizeInMB() < kLocalCacheLimitMB)
        return;
    if (auto b = currentBackend(); b && b->clearLocalCache)
        b->clearLocalCache();
}

void clearImageCachesOnUpgrade()
{
    const Json running = platform::Bundle::main().objectForInfoDictionaryKey("CFBundleShortVersionString");
    // A missing version becomes "", which is compared and stored like any other, so the caches are
    // not cleared at every start.
    const std::string version = running.is_string() ? running.get<std::string>() : std::string();
    auto& defaults = platform::UserDefaults::standard();
    // With no version stored yet, as on a first run, the caches are cleared too.
    if (auto stored = defaults.stringForKey(kAppVersionForUpgradeKey); stored && *stored == version)
        return;
    if (auto b = currentBackend(); b && b->clearImageCaches)
        b->clearImageCaches();
    // The version is recorded whether or not a backend did the clearing, so the backend must be
    // plugged in before this is called, or the clearing for this version is passed over.
    defaults.setString(version, kAppVersionForUpgradeKey);
    defaults.synchronize();
}

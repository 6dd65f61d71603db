/*
 * Keeps pictures in two layers: decoded images in memory, bounded by a pixel total, and files in a
 * cache folder, aged by their modification date. A lookup by URL tries memory first, then the
 * local source of a bundle or documents address, which it offers to both layers, and last the
 * cache file. Disk writes go through writeFile, which ends in noteWritten so that remembered
 * misses stay true. The memory layer, the local-copy records, the remembered misses and the failed
 * downloads each sit behind a lock of their own.
 */
#include "store/ImageCache.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/categories/StringAdditions.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/Image.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBundleScheme = "bundle://";
constexpr std::string_view kDocumentsScheme = "documents://";

// Ages are reckoned on the main loop's clock, so files are dated by it too.
double now()
{
    return platform::RunLoop::main().now();
}

// Seconds since the system clock's epoch, or nothing when the date cannot be read, as for a file
// that does not exist.
std::optional<double> modificationDate(const std::string& path)
{
    std::error_code ec;
    auto time = fs::last_write_time(path, ec);
    if (ec)
        return std::nullopt;
    auto sys = std::chrono::file_clock::to_sys(time);
    return std::chrono::duration<double>(sys.time_since_epoch()).count();
}

void setModificationDate(const fs::path& path, double seconds)
{
    auto sys = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds)));
    // The error is dropped: a file whose date cannot be set keeps the one it has.
    std::error_code ec;
    fs::last_write_time(path, std::chrono::file_clock::from_sys(sys), ec);
}

// An empty file gives an empty string; nothing is returned only when opening or reading fails.
std::optional<std::string> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (in.bad())
        return std::nullopt;
    return bytes;
}

bool isRegularFile(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The path of a bundle picture by name, found as the app's own picture
// lookup finds it: the bundle holds most pictures only as "name@3x.png" and
// "name@2x.png" (the generated ones in the bundle's fallback folder), so the
// scaled files come first, then the plain one; a name without a type is a
// PNG, else a JPEG, else a file of exactly that name.
std::optional<std::string> bundlePath(std::string_view name)
{
    if (name.empty() || name.find('\0') != std::string_view::npos)
        return std::nullopt;
    auto& bundle = platform::Bundle::main();
    const std::string text(name);
    const auto slash = text.rfind('/');
    const auto dot = text.rfind('.');
    // The dot counts as a type only after the last slash and with text behind it: "a.b/pic" and
    // "pic." are both untyped, "a/pic.png" has the type "png".
    const bool typed = dot != std::string::npos && (slash == std::string::npos || dot > slash) && dot + 1 < text.size();
    const std::string base = typed ? text.substr(0, dot) : text;
    std::vector<std::string> types;
    if (typed)
        types = { text.substr(dot + 1) };
    else
        types = { "png", "jpg" };
    for (const auto& type : types)
        for (const char* suffix : { "@3x", "@2x", "" })
            if (auto path = bundle.pathForResource(base + suffix, type); path && isRegularFile(*path))
                return path;
    if (auto path = bundle.pathForResource(text, ""); path && isRegularFile(*path))
        return path;
    return std::nullopt;
}

struct Registry {
    std::map<std::string, std::shared_ptr<ImageCache>> named;
    std::shared_ptr<ImageCache> shared;
};

platform::Guarded<Registry>& registry()
{
    static platform::Guarded<Registry> caches;
    return caches;
}

} // namespace

// --- Class operations ---

ImageCache& ImageCache::sharedCache()
{
    // The reference stays valid while the registry or a handle holds the cache; code that may run
    // across setSharedCache or resetForTesting should hold the handle instead.
    return *sharedCacheHandle();
}

std::shared_ptr<ImageCache> ImageCache::sharedCacheHandle()
{
    // Check and creation happen under one lock, so two threads asking first at the same time get
    // the same cache.
    return registry().withLock([](Registry& caches) {
        if (!caches.shared)
            caches.shared = std::make_shared<ImageCache>();
        return caches.shared;
    });
}

void ImageCache::setSharedCache(std::shared_ptr<ImageCache> cache)
{
    // Setting null empties the slot, and the next sharedCacheHandle call creates a new cache.
    registry().set(&Registry::shared, std::move(cache));
}

std::shared_ptr<ImageCache> ImageCache::cacheWithName(const std::string& name)
{
    return registry().withLock([&](Registry& caches) {
        // operator[] leaves a null entry for a new name, which the next lines fill before the lock
        // is released.
        auto& cache = caches.named[name];
        if (!cache)
            cache = std::make_shared<ImageCache>(name);
        return cache;
    });
}

void ImageCache::resetForTesting()
{
    registry().withLock([](Registry& caches) { caches = Registry {}; });
}

void ImageCache::removeExpiredImages()
{
    // The handles are copied out so that the registry is not locked during the slow folder walks,
    // and each cache stays alive until its walk is done.
    auto caches = registry().withLock([](const Registry& all) {
        std::vector<std::shared_ptr<ImageCache>> named;
        for (const auto& [name, cache] : all.named)
            named.push_back(cache);
        return named;
    });
    for (auto& cache : caches)
        cache->expireImagesFromDisk(kDefaultExpiry);
}

std::string ImageCache::cachePathWithName(const std::string& name)
{
    auto caches = platform::Sandbox::caches();
    createPathIfNecessary(caches);
    auto path = caches + "/" + name;
    createPathIfNecessary(path);
    return path;
}

// Tells whether the directory exists afterwards, judged by looking again and not by the creating
// call.
bool ImageCache::createPathIfNecessary(const std::string& path)
{
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return true;
    platform::Sandbox::createPrivateDirectories(path);
    return fs::is_directory(path, ec);
}

ImageCache::ImageCache(std::string name)
    : name_(std::move(name))
    , cachePath_(cachePathWithName(name_))
{
}

// --- Keys and paths ---

std::string ImageCache::keyForURL(std::string_view url)
{
    // A picture shown asks for the keys of its address at every size it
    // may be cached in, and again at each row that shows it: each address is
    // hashed once, the keys kept for the process, from any thread.
    struct StringHash {
        using is_transparent = void;
        // With the transparent equality this lets find() take the string_view as it is, without
        // building a string for each lookup.
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    using Keys = std::unordered_map<std::string, std::string, StringHash, std::equal_to<>>;
    // Allocated and never freed, so threads still running while the process exits can go on using
    // it.
    static auto& keys = *new platform::Guarded<Keys>();
    if (auto known = keys.withLock([&](const Keys& held) -> std::optional<std::string> {
            const auto it = held.find(url);
            return it != held.end() ? std::optional<std::string>(it->second) : std::nullopt;
        }))
        return std::move(*known);
    // Hashed outside the lock: two threads may both hash a new address, but they get the same key
    // and emplace keeps the first entry.
    std::string key = md5Hash(url);
    // Bounded: a long session's addresses start afresh rather than pile up.
    constexpr std::size_t kMostKeys = 4096;
    keys.withLock([&](Keys& held) {
        if (held.size() >= kMostKeys)
            held.clear();
        held.emplace(std::string(url), key);
    });
    return key;
}

std::string ImageCache::cachePathForKey(const std::string& key) const
{
    return cachePath_ + "/" + key;
}

std::string ImageCache::cachePathForURL(std::string_view url) const
{
    return cachePathForKey(keyForURL(url));
}

// --- Reading ---

ImageCache::ImagePtr ImageCache::imageForURL(std::string_view url)
{
    return imageForURLExpiresTimestamp(url, std::numeric_limits<double>::infinity());
}

// A picture held in memory is returned whatever its age. The timestamp is written only when the
// picture comes from the cache file, so the caller must set a starting value.
ImageCache::ImagePtr ImageCache::imageForURLExpiresTimestamp(std::string_view url, double expires, double* timestamp)
{
    auto key = keyForURL(url);
    if (auto held = memory_.withLock([&](const Memory& memory) {
            auto it = memory.images.find(key);
            return it != memory.images.end() ? it->second : nullptr;
        }))
        return held;
    if (const auto source = localPathForURL(url)) {
        auto local = isBundleURL(url) ? keptBundlePicture(*source) : platform::Image::fromFile(*source);
        // A local source that is missing or does not decode falls through to the copy cached under
        // the same key, if it is young enough.
        if (local) {
            storeLocalImage(local, key, *source);
            return local;
        }
    }
    return imageForKey(key, expires, timestamp);
}

// Write time in raw clock ticks plus size: enough to notice a changed file without reading its
// bytes. Nothing is returned if either cannot be read.
std::optional<ImageCache::FileStamp> ImageCache::stampOf(const std::string& path)
{
    std::error_code ec;
    const auto written = fs::last_write_time(path, ec);
    if (ec)
        return std::nullopt;
    const auto size = fs::file_size(path, ec);
    if (ec)
        return std::nullopt;
    return FileStamp { static_cast<std::int64_t>(written.time_since_epoch().count()), size };
}

std::optional<std::string> ImageCache::localPathForURL(std::string_view url) const
{
    if (isBundleURL(url))
        return bundlePath(url.substr(kBundleScheme.size()));
    if (isDocumentsURL(url)) {
        auto path = pathForDocumentsResource(url.substr(kDocumentsScheme.size()));
        if (!path.empty() && isRegularFile(path))
            return path;
    }
    return std::nullopt;
}

// Copies a local picture into the cache folder as PNG, but skips encoding and writing when neither
// the source nor the earlier copy has changed since the record was made.
void ImageCache::storeLocalImage(const ImagePtr& image, const std::string& key, const std::string& source)
{
    if (!disableDiskCache_) {
        // Held while the file is looked at and written, so that a write of
        // other bytes under the key (which forgets the copy) comes wholly
        // before or after.
        localCopies_.withLock([&](std::unordered_map<std::string, LocalCopy>& copies) {
            const auto path = cachePathForKey(key);
            const auto sourceStamp = stampOf(source);
            if (auto it = copies.find(key); it != copies.end()) {
                const LocalCopy& copy = it->second;
                // All must hold: the same source path, an unchanged source, and a copy on disk
                // that is still the one recorded. A copy that was removed, invalidated or
                // overwritten has another stamp or none, and is written again.
                if (sourceStamp && copy.source == source && copy.sourceStamp == *sourceStamp
                    && stampOf(path) == copy.copyStamp) {
                    // The copy is dated as new so that it ages from its last use. That changes its
                    // stamp, so the record must take the renewed one or the next call would find a
                    // mismatch.
                    setModificationDate(path, now());
                    if (auto renewed = stampOf(path)) {
                        it->second.copyStamp = *renewed;
                        noteWritten(key);
                        // Leaves only the lambda; the picture is still offered to the memory layer
                        // below.
                        return;
                    }
                }
                // The record goes before the write, so a failed write leaves none claiming a good
                // copy.
                copies.erase(it);
            }
            // writeFile is called directly because storeDataForKey takes the localCopies_ lock,
            // which is already held here, and would drop the record.
            if (!writeFile(image->pngData(), key) || !sourceStamp)
                return;
            if (auto written = stampOf(path)) {
                // Bounded: documents pictures are many over a long session.
                constexpr std::size_t kMostCopies = 4096;
                if (copies.size() >= kMostCopies)
                    copies.clear();
                copies[key] = { source, *sourceStamp, *written };
            }
        });
    }
    if (!disableImageCache_)
        cacheImage(image, key, false);
}

// Reads the cache file on each call and does not put the picture into memory. A file exactly as
// old as expires still counts; with 300 allowed, one aged 301 seconds gives null.
ImageCache::ImagePtr ImageCache::imageForKey(const std::string& key, double expires, double* timestamp)
{
    auto path = cachePathForKey(key);
    auto date = modificationDate(path);
    if (!date || !isRegularFile(path) || now() - *date > expires)
        return nullptr;
    if (timestamp)
        *timestamp = *date;
    return platform::Image::fromFile(path);
}

// Answers without decoding and without regard to age. Misses are remembered so that repeated
// questions about an absent picture need no disk access.
bool ImageCache::hasImageForURL(std::string_view url)
{
    auto key = keyForURL(url);
    if (memory_.withLock([&](const Memory& memory) { return memory.images.count(key) > 0; }))
        return true;
    std::uint64_t writes = 0;
    if (absentOnDisk_.withLock([&](const Absent& absent) {
            // The write count is taken together with the miss test, before the disk is looked at,
            // for comparison afterwards.
            writes = absent.writes;
            return absent.keys.count(key) > 0;
        }))
        return false;
    if (isRegularFile(cachePathForKey(key)))
        return true;
    // Bounded: a long session's misses start afresh rather than pile up.
    constexpr std::size_t kMostAbsentKeys = 20000;
    absentOnDisk_.withLock([&](Absent& absent) {
        // A write finished since the count was taken, so the miss may be out of date. For example,
        // the count was 5 before the disk check and a store made it 6: recording the key now would
        // hide the new file.
        if (absent.writes != writes)
            return;
        if (absent.keys.size() >= kMostAbsentKeys)
            absent.keys.clear();
        absent.keys.insert(std::move(key));
    });
    return false;
}

// Must follow the step that puts the file in place. It withdraws a miss already recorded, and the
// raised count stops a lookup still under way from recording one.
void ImageCache::noteWritten(const std::string& key)
{
    absentOnDisk_.withLock([&](Absent& absent) {
        ++absent.writes;
        absent.keys.erase(key);
    });
}

void ImageCache::setCachePath(std::string path)
{
    cachePath_ = std::move(path);
    // Copy records and misses describe the old folder and would be wrong for the new one. The
    // raised count also discards a miss still being looked up there; pictures in memory stay.
    localCopies_.set({});
    absentOnDisk_.withLock([](Absent& absent) {
        ++absent.writes;
        absent.keys.clear();
    });
}

// Asks the disk only, with the same age limit as imageForKey: an age equal to expires passes.
bool ImageCache::hasImageForKey(const std::string& key, double expires) const
{
    auto path = cachePathForKey(key);
    auto date = modificationDate(path);
    return date && isRegularFile(path) && now() - *date <= expires;
}

// Gives the encoded bytes as they lie on disk; neither the memory layer nor the age of the file
// plays a part.
std::optional<std::string> ImageCache::imageDataForURL(std::string_view url) const
{
    if (isBundleURL(url))
        return loadImageDataFromBundle(url);
    if (isDocumentsURL(url))
        return loadImageDataFromDocuments(url);
    return loadImageDataForURL(url);
}

std::optional<std::string> ImageCache::loadImageDataForURL(std::string_view url) const
{
    return loadImageDataForKey(keyForURL(url));
}

std::optional<std::string> ImageCache::loadImageDataForKey(const std::string& key) const
{
    auto path = cachePathForKey(key);
    return isRegularFile(path) ? readFile(path) : std::nullopt;
}

// --- Writing ---

void ImageCache::storeImageForURL(const ImagePtr& image, std::string_view url)
{
    storeImageForKey(image, keyForURL(url));
}

void ImageCache::storeImageForKey(const ImagePtr& image, const std::string& key)
{
    // A null picture stores nothing and leaves what is already under the key.
    if (!image)
        return;
    storeDataForKey(image->pngData(), key);
    if (!disableImageCache_)
        cacheImage(image, key, false);
}

void ImageCache::storeDataForURL(std::string_view data, std::string_view url)
{
    storeDataForKey(data, keyForURL(url));
}

void ImageCache::storeDataForKey(std::string_view data, const std::string& key)
{
    if (disableDiskCache_)
        return;
    // Other bytes now lie under the key, so the record of a local copy no longer holds. After a
    // failed write the old file is still there and the record stays.
    if (writeFile(data, key))
        localCopies_.withLock([&](std::unordered_map<std::string, LocalCopy>& copies) { copies.erase(key); });
}

bool ImageCache::writeFile(std::string_view data, const std::string& key)
{
    createPathIfNecessary(cachePath_);
    auto path = cachePathForKey(key);
    // Written beside and renamed, so a reader never decodes half a file.
    auto temporary = path + ".tmp" + std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id()));
    {
        platform::Sandbox::createPrivateFile(temporary);
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        if (!out.good()) {
            std::error_code ec;
            fs::remove(temporary, ec);
            return false;
        }
    }
    // Dated before the rename, so the file never appears under its final name with another date.
    setModificationDate(temporary, now());
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return false;
    }
    noteWritten(key);
    return true;
}

void ImageCache::asyncStoreDataForURL(std::string data, std::string_view url)
{
    // The key is computed before the thread starts, because the url view may not outlive this
    // call.
    asyncStoreDataForKey(std::move(data), keyForURL(url));
}

void ImageCache::asyncStoreDataForKey(std::string data, const std::string& key)
{
    // No data: nothing to write (an empty file would read as a broken picture).
    if (data.empty())
        return;
    // The thread owns its data and key but holds only a plain pointer to the cache, so the cache
    // must outlive it.
    platform::startBackgroundThread([this, data = std::move(data), key] { storeDataForKey(data, key); });
}

// --- Removing and ageing ---

void ImageCache::forget(Memory& memory, const std::string& key)
{
    auto it = memory.images.find(key);
    if (it == memory.images.end())
        return;
    // The min keeps the unsigned total from wrapping below zero.
    memory.totalPixelCount -= std::min(memory.totalPixelCount, pixelCountOf(*it->second));
    memory.images.erase(it);
    std::erase(memory.sortedKeys, key);
}

void ImageCache::removeURL(std::string_view url, bool fromDisk)
{
    auto key = keyForURL(url);
    memory_.withLock([&](Memory& memory) { forget(memory, key); });
    if (fromDisk)
        removeKey(key);
}

void ImageCache::removeKey(const std::string& key)
{
    std::error_code ec;
    // A missing file is no error. The remembered misses need no change, since a removal cannot
    // make one of them false.
    fs::remove(cachePathForKey(key), ec);
}

void ImageCache::removeAll(bool fromDisk)
{
    // A fresh Memory resets the pictures, their order and the pixel total together.
    memory_.set(Memory {});
    if (fromDisk) {
        std::error_code ec;
        fs::remove_all(cachePath_, ec);
        createPathIfNecessary(cachePath_);
    }
}

void ImageCache::invalidateURL(std::string_view url)
{
    invalidateKey(keyForURL(url));
}

void ImageCache::invalidateKey(const std::string& key)
{
    auto path = cachePathForKey(key);
    // The file stays and is only made older. With an invalidationAge_ of 600, a lookup allowing
    // 300 seconds misses it, while imageForURL, which sets no limit, still reads it from disk.
    if (isRegularFile(path))
        setModificationDate(path, now() - invalidationAge_);
}

void ImageCache::invalidateAll()
{
    const double date = now() - invalidationAge_;
    std::error_code ec;
    // The error-code forms end the walk at the first failure instead of throwing, so a missing
    // folder simply means nothing to do.
    for (fs::recursive_directory_iterator it(cachePath_, ec), end; !ec && it != end; it.increment(ec))
        setModificationDate(it->path(), date);
}

void ImageCache::expireImagesFromDisk(double age)
{
    const double limit = now() - age;
    // Paths are collected first and removed after the walk, so that the iterator never steps
    // through a folder that is changing under it.
    std::vector<fs::path> expired;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(cachePath_, ec), end; !ec && it != end; it.increment(ec))
        if (auto date = modificationDate(it->path().string()); date && *date < limit)
            expired.push_back(it->path());
    for (auto& path : expired) {
        std::error_code removeError;
        // An entry already removed along with its parent directory is no error.
        fs::remove_all(path, removeError);
    }
}

// --- Local schemes ---

bool ImageCache::isBundleURL(std::string_view url)
{
    return url.starts_with(kBundleScheme);
}

// Turns a bare picture name into a bundle address. Empty text and anything that already has a
// scheme give nothing.
std::optional<std::string> ImageCache::bundleURLForImageName(std::string_view url)
{
    if (url.empty() || url.find("://") != std::string_view::npos)
        return std::nullopt;
    for (std::string_view variant : { "/big", "/mid", "/small", "/mini" })
        if (url.size() > variant.size() && url.ends_with(variant)) {
            url.remove_suffix(variant.size());
            break;
        }
    return std::string(kBundleScheme) + std::string(url);
}

bool ImageCache::isNetworkURL(std::string_view url)
{
    auto startsWithNoCase = [&](std::string_view prefix) {
        if (url.size() < prefix.size())
            return false;
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i])
                return false;
        return true;
    };
    return startsWithNoCase("http://") || startsWithNoCase("https://");
}

bool ImageCache::mayDownloadURL(std::string_view url) const
{
    const std::string key(url);
    return failedDownloads_.withLock([&](const auto& failed) {
        auto it = failed.find(key);
        // An address without a recorded failure may always be tried; otherwise the pause must have
        // run out.
        return it == failed.end() || now() >= it->second.retryAt;
    });
}

void ImageCache::downloadFailedForURL(std::string_view url)
{
    const double at = now();
    failedDownloads_.withLock([&](auto& failed) {
        auto& entry = failed[std::string(url)];
        // Failures of downloads that started before the pause ended count once.
        if (at < entry.retryAt)
            return;
        // The pause doubles with each counted failure until the longest delay caps it: one, two,
        // then four times kFirstRetryDelay. Limiting the exponent to 16 keeps the power small
        // however many failures add up.
        const double pause = std::min(kLongestRetryDelay, kFirstRetryDelay * std::pow(2.0, std::min(entry.failures, 16)));
        ++entry.failures;
        entry.retryAt = at + pause;
    });
}

void ImageCache::forgetFailedDownloadOfURL(std::string_view url)
{
    // With the entry gone, a later failure starts again from the shortest pause.
    failedDownloads_.withLock([&](auto& failed) { failed.erase(std::string(url)); });
}

bool ImageCache::isDocumentsURL(std::string_view url)
{
    return url.starts_with(kDocumentsScheme);
}

bool ImageCache::imageExistsFromBundle(std::string_view url) const
{
    return isBundleURL(url) && bundlePath(url.substr(kBundleScheme.size()));
}

bool ImageCache::imageExistsFromDocuments(std::string_view url) const
{
    if (!isDocumentsURL(url))
        return false;
    const auto path = pathForDocumentsResource(url.substr(kDocumentsScheme.size()));
    return !path.empty() && isRegularFile(path);
}

ImageCache::ImagePtr ImageCache::loadImageFromBundle(std::string_view url) const
{
    auto path = isBundleURL(url) ? bundlePath(url.substr(kBundleScheme.size())) : std::nullopt;
    return path ? keptBundlePicture(*path) : nullptr;
}

ImageCache::ImagePtr ImageCache::loadImageFromDocuments(std::string_view url) const
{
    if (!imageExistsFromDocuments(url))
        return nullptr;
    const auto path = pathForDocumentsResource(url.substr(kDocumentsScheme.size()));
    // The path is resolved a second time after the existence check, and the folder may have
    // changed in between, so an empty result is tested here too.
    return path.empty() ? nullptr : platform::Image::fromFile(path);
}

std::optional<std::string> ImageCache::loadImageDataFromBundle(std::string_view url) const
{
    auto path = isBundleURL(url) ? bundlePath(url.substr(kBundleScheme.size())) : std::nullopt;
    return path ? readFile(*path) : std::nullopt;
}

std::optional<std::string> ImageCache::loadImageDataFromDocuments(std::string_view url) const
{
    if (!imageExistsFromDocuments(url))
        return std::nullopt;
    const auto path = pathForDocumentsResource(url.substr(kDocumentsScheme.size()));
    return path.empty() ? std::nullopt : readFile(path);
}

std::string ImageCache::pathForDocumentsResource(std::string_view relativePath)
{
    // The text comes from a URL that may come from content: it names a file
    // inside Documents or nothing, as bundle names stay inside the bundle.
    if (relativePath.empty() || relativePath.find('\0') != std::string_view::npos)
        return "";
    const fs::path relative { std::string(relativePath) };
    if (relative.has_root_path())
        return "";
    // Any ".." step is refused, even one that would stay inside, such as "a/../b.png".
    for (const auto& step : relative) {
        if (step == "..")
            return "";
    }
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(platform::Sandbox::documents(), ec);
    if (ec)
        return "";
    // A link inside the folder may still lead out of it.
    const fs::path real = fs::weakly_canonical(root / relative, ec);
    if (ec)
        return "";
    // With the root /D, /D/a/b.png gives "a/b.png" and passes, a link resolving to /E/x gives
    // "../E/x" and is refused, and the root itself gives "." and is refused.
    const fs::path inside = real.lexically_relative(root);
    if (inside.empty() || *inside.begin() == ".." || inside == ".")
        return "";
    return real.string();
}

// --- Memory layer ---

std::uint64_t ImageCache::pixelCountOf(const platform::Image& image)
{
    auto size = image.size();
    // Multiplied as doubles and cut to a whole number; a picture with no area counts as 0.
    double pixels = size.width * size.height;
    return pixels > 0 ? static_cast<std::uint64_t>(pixels) : 0;
}

// Puts a picture into the memory layer. With force it is taken even if that layer is switched off
// or the picture reaches kMaxCachedImagePixels.
void ImageCache::cacheImage(const ImagePtr& image, const std::string& key, bool force)
{
    if (!image || (!force && disableImageCache_))
        return;
    auto pixels = pixelCountOf(*image);
    if (!force && pixels >= kMaxCachedImagePixels)
        return;
    const auto maxPixelCount = maxPixelCount_;
    memory_.withLock([&](Memory& memory) {
        // A key stored again replaces its picture and takes the newest place,
        // so the total always matches what is held.
        forget(memory, key);
        memory.totalPixelCount += pixels;
        // A limit of 0 means none here. The new picture is counted but not yet in the order, so it
        // cannot be evicted itself: with a limit of 100, A of 40 and B of 50 held and 30 added,
        // the total of 120 drops to 80 once A goes.
        if (maxPixelCount != 0 && memory.totalPixelCount > maxPixelCount)
            expire(memory, maxPixelCount);
        memory.sortedKeys.push_back(key);
        memory.images[key] = image;
    });
}

void ImageCache::expireImagesFromMemory()
{
    const auto maxPixelCount = maxPixelCount_;
    memory_.withLock([maxPixelCount](Memory& memory) { expire(memory, maxPixelCount); });
}

// Drops pictures from the oldest stored until the total fits or none are left. Reading a picture
// does not renew its place. The caller holds the memory lock.
void ImageCache::expire(Memory& memory, std::uint64_t maxPixelCount)
{
    while (!memory.sortedKeys.empty()) {
        auto key = memory.sortedKeys.front();
        memory.sortedKeys.pop_front();
        if (auto it = memory.images.find(key); it != memory.images.end()) {
            memory.totalPixelCount -= std::min(memory.totalPixelCount, pixelCountOf(*it->second));
            memory.images.erase(it);
        }
        // Tested after each removal, so a call removes at least one picture if there are any, even
        // when the total already fits.
        if (memory.totalPixelCount <= maxPixelCount)
            break;
    }
}

std::uint64_t ImageCache::totalPixelCount() const
{
    return memory_.get(&Memory::totalPixelCount);
}

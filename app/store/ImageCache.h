#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/foundation/Guarded.h"

namespace platform {
class Image;
}

// Pictures that screens show by URL: one file per picture in a folder of the
// caches directory, aged by the files' modification dates on the main loop's
// clock, and an optional memory layer bounded by a pixel budget (off until a
// caller turns it on). "bundle://name" reads a picture of the app's bundle and
// "documents://relative/path" a file under the documents folder, through the
// same calls as remote ones.
//
// The key of a URL is the lower-case MD5 of its UTF-8 bytes; the file
// download cache names its files with the same key. Never reports an error: a
// missing or undecodable file gives nothing.
class ImageCache {
public:
    using ImagePtr = std::shared_ptr<platform::Image>;

    // The process-wide cache "imagecache" (not in the registry).
    static ImageCache& sharedCache();
    // The same cache, held: work that goes on off the main thread keeps it
    // alive even if the cache is replaced meanwhile.
    static std::shared_ptr<ImageCache> sharedCacheHandle();
    static void setSharedCache(std::shared_ptr<ImageCache> cache);
    // The registry's cache of that name, created on first use.
    static std::shared_ptr<ImageCache> cacheWithName(const std::string& name);
    // Drops files older than 7 days from every cache of the registry.
    static void removeExpiredImages();
    // Forgets the shared and named caches, whose folders were fixed in the
    // sandbox of an earlier test.
    static void resetForTesting();
    // Caches directory + name, created when missing.
    static std::string cachePathWithName(const std::string& name);
    static bool createPathIfNecessary(const std::string& path);

    explicit ImageCache(std::string name = "imagecache");
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    // --- Keys and paths ---
    static std::string keyForURL(std::string_view url);
    std::string cachePathForKey(const std::string& key) const;
    std::string cachePathForURL(std::string_view url) const;

    // --- Reading ---
    // Never expires on disk.
    ImagePtr imageForURL(std::string_view url);
    // A file older than `expires` seconds counts as absent; `timestamp`
    // receives the file's date (seconds since 1970). Memory hits ignore both.
    ImagePtr imageForURLExpiresTimestamp(std::string_view url, double expires, double* timestamp = nullptr);
    ImagePtr imageForKey(const std::string& key, double expires, double* timestamp = nullptr);
    bool hasImageForURL(std::string_view url);
    // A file exactly `expires` seconds old still counts.
    bool hasImageForKey(const std::string& key, double expires) const;
    std::optional<std::string> imageDataForURL(std::string_view url) const;
    std::optional<std::string> loadImageDataForURL(std::string_view url) const;
    std::optional<std::string> loadImageDataForKey(const std::string& key) const;

    // --- Writing ---
    // As PNG on disk, and in memory when the memory layer is on.
    void storeImageForURL(const ImagePtr& image, std::string_view url);
    void storeImageForKey(const ImagePtr& image, const std::string& key);
    void storeDataForURL(std::string_view data, std::string_view url);
    void storeDataForKey(std::string_view data, const std::string& key);
    // The same write on a thread of its own; the caller does not wait.
    void asyncStoreDataForURL(std::string data, std::string_view url);
    void asyncStoreDataForKey(std::string data, const std::string& key);

    // --- Removing and ageing ---
    void removeURL(std::string_view url, bool fromDisk);
    // The file only; memory is left alone.
    void removeKey(const std::string& key);
    // Empties memory; with `fromDisk` also the folder (which stays, empty).
    void removeAll(bool fromDisk);
    // Dates the file back by invalidationAge.
    void invalidateURL(std::string_view url);
    void invalidateKey(const std::string& key);
    void invalidateAll();
    void expireImagesFromDisk(double age);

    // --- Local schemes ---
    static bool isBundleURL(std::string_view url);
    static bool isDocumentsURL(std::string_view url);
    bool imageExistsFromBundle(std::string_view url) const;
    bool imageExistsFromDocuments(std::string_view url) const;
    ImagePtr loadImageFromBundle(std::string_view url) const;
    ImagePtr loadImageFromDocuments(std::string_view url) const;
    std::optional<std::string> loadImageDataFromBundle(std::string_view url) const;
    std::optional<std::string> loadImageDataFromDocuments(std::string_view url) const;
    // A text with no scheme where a URL is expected names a picture of the
    // app's bundle (a profile without avatar carries "man100.png"), with a
    // size variant ("/small") after it or not: its "bundle://" URL, which is
    // drawn from the bundle and never asked of the network. Nothing for ""
    // or a URL with a scheme.
    static std::optional<std::string> bundleURLForImageName(std::string_view url);
    // Only http and https addresses go to the network.
    static bool isNetworkURL(std::string_view url);
    // The file under Documents that the relative path names, links resolved;
    // "" when it would lie outside (a root, a ".." step, a NUL, a link
    // leading out).
    static std::string pathForDocumentsResource(std::string_view relativePath);

    // --- Memory layer ---
    // Keeps the image under the key; without `force` only while the layer is
    // on and the image is under 1,048,576 pixels. Evicts oldest-stored first
    // when the total passes the budget.
    void cacheImage(const ImagePtr& image, const std::string& key, bool force);
    void expireImagesFromMemory();
    std::uint64_t totalPixelCount() const;

    // --- Failed downloads ---
    // A download that failed is not tried again before a pause that doubles
    // with each failure in a row, on the main loop's clock; a success, or a
    // user asking again, forgets the failures. Any thread.
    bool mayDownloadURL(std::string_view url) const;
    void downloadFailedForURL(std::string_view url);
    void forgetFailedDownloadOfURL(std::string_view url);
    static constexpr double kFirstRetryDelay = 5;
    static constexpr double kLongestRetryDelay = 600;

    // --- Settings ---
    const std::string& name() const { return name_; }
    const std::string& cachePath() const { return cachePath_; }
    void setCachePath(std::string path);
    std::uint64_t maxPixelCount() const { return maxPixelCount_; }
    void setMaxPixelCount(std::uint64_t v) { maxPixelCount_ = v; }
    double invalidationAge() const { return invalidationAge_; }
    void setInvalidationAge(double v) { invalidationAge_ = v; }
    bool disableDiskCache() const { return disableDiskCache_; }
    void setDisableDiskCache(bool v) { disableDiskCache_ = v; }
    bool disableImageCache() const { return disableImageCache_; }
    void setDisableImageCache(bool v) { disableImageCache_ = v; }

    static constexpr std::uint64_t kMaxCachedImagePixels = 1048576;
    static constexpr double kDefaultExpiry = 604800;

private:
    static std::uint64_t pixelCountOf(const platform::Image& image);
    // The memory layer: the pictures, their keys oldest-stored first, and
    // the pixels they hold together.
    struct Memory {
        std::unordered_map<std::string, ImagePtr> images;
        std::deque<std::string> sortedKeys;
        std::uint64_t totalPixelCount = 0;
    };
    static void forget(Memory& memory, const std::string& key);
    struct FailedDownload {
        int failures = 0;
        double retryAt = 0;
    };
    platform::Guarded<std::unordered_map<std::string, FailedDownload>> failedDownloads_;
    static void expire(Memory& memory, std::uint64_t maxPixelCount);

    std::string name_;
    std::string cachePath_;
    platform::Guarded<Memory> memory_;
    // Keys a look at the folder found no file for, so that a list asking
    // again for pictures it has never had does not look at the disk for each
    // row again. A write through the cache takes its key out; the writes
    // counter keeps a look that raced a write from recording its key.
    struct Absent {
        std::unordered_set<std::string> keys;
        std::uint64_t writes = 0;
    };
    platform::Guarded<Absent> absentOnDisk_;
    void noteWritten(const std::string& key);
    // Writes the bytes as the file of the key; false when nothing was written.
    bool writeFile(std::string_view data, const std::string& key);

    // A local picture ("bundle://", "documents://") read through the cache
    // is written under its key each time, so that the key's file stands for
    // it. Screens ask for the same few (a profile's default avatar) at every
    // opening; encoding the picture again to write the same bytes cost more
    // than drawing the screen. What was written is remembered: while neither
    // the local file nor the one under the key has changed since, a read
    // only renews the key's file's date, as a write would.
    struct FileStamp {
        std::int64_t written = 0;
        std::uintmax_t size = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static std::optional<FileStamp> stampOf(const std::string& path);
    struct LocalCopy {
        std::string source;
        FileStamp sourceStamp;
        FileStamp copyStamp;
    };
    platform::Guarded<std::unordered_map<std::string, LocalCopy>> localCopies_;
    // The file a local address names: the bundle's picture or the one under
    // Documents; nothing for any other address or a file not there.
    std::optional<std::string> localPathForURL(std::string_view url) const;
    // The local picture read from `source`, stored under the key.
    void storeLocalImage(const ImagePtr& image, const std::string& key, const std::string& source);
    std::uint64_t maxPixelCount_ = kMaxCachedImagePixels;
    double invalidationAge_ = kDefaultExpiry;
    bool disableDiskCache_ = false;
    bool disableImageCache_ = true;
};

#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Guarded.h"
#include "store/CachingTaskObj.h"

namespace platform {
class Image;
}

// The download cache of chat voice messages and files ("imCache" in the
// documents folder), each file named by the image cache's key of its URL.
//
// A small queue fetches what is missing: at most kMaxCachingDownloads at once,
// the most recently requested file first, one task per file. Every requester
// of a file is told once, on the main thread, when it has been handled; it
// asks the task isOK() to tell a download from a failure. Callable from any
// thread; nothing here is tied to the databases being open.
class LocalCacheFileCache {
public:
    // Makes sure the file gets into the cache. The completion (may be empty)
    // gets the task when the file was already there, the URL is empty, or its
    // download ended.
    void CacheFileWithUrl(const std::string& url, std::int64_t length, CachingTaskObj::Completion onOK);
    // The cached file's path when a file of exactly `length` bytes is there.
    std::optional<std::string> GetCacheFilePath(const std::string& url, std::int64_t length) const;
    // Copies a local file into the cache under the URL, so that its sender
    // never downloads it again. A file already cached there stays.
    void CacheLocalFileForUrl(const std::string& localPath, const std::string& url);
    // Stores the picture in the shared image cache under the URL.
    void CacheLocalImageForUrl(const std::shared_ptr<platform::Image>& image, const std::string& url);
    // Forgets every requester of the URL's queued task; the download goes on.
    void CancelCachingBlock(const std::string& url);

    // --- The queue ---
    // Queues the task as the newest; a task already queued for the same file
    // moves there and takes over the task's requesters.
    void _CacheTaskObj(const std::shared_ptr<CachingTaskObj>& task);
    // Starts queued downloads, newest first, while slots are free.
    void checkAndStartCachingTask();
    // Starts the task's download when a slot is free and it is not running.
    void DownloadCacheFile(const std::shared_ptr<CachingTaskObj>& task);

    static constexpr int kMaxCachingDownloads = 4;

protected:
    LocalCacheFileCache() = default;
    ~LocalCacheFileCache() = default;

private:
    // The cache folder, "/", the URL's key: never outside the folder, whatever
    // the URL holds.
    static std::string cacheFilePathForUrl(const std::string& url);
    // The queue, the running count and the tasks' queue state; never held
    // while a requester's completion runs or the client is called.
    struct Queue {
        // Oldest first; a task stays until its download ended.
        std::vector<std::shared_ptr<CachingTaskObj>> allCachingFiles;
        int nDownloadThreadCount = 0;
    };
    // Under the lock: takes a slot for the task, false when none is free or
    // it already runs.
    static bool claimDownloadSlot(Queue& queue, CachingTaskObj& task);
    void startDownload(const std::shared_ptr<CachingTaskObj>& task);
    void downloadEnded(const std::shared_ptr<CachingTaskObj>& task);

    platform::Guarded<Queue> caching_;
};

#include "store/LocalCache.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/categories/PerformBlockAfterDelay.h"
#include "platform/foundation/RunLoop.h"
#include "store/ImageCache.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

std::string LocalCacheFileCache::cacheFilePathForUrl(const std::string& url)
{
    // The key is a hex digest, so no URL can name a path of its own here.
    return chatImageCacheDirectory() + "/" + ImageCache::keyForURL(url);
}

void LocalCacheFileCache::CacheFileWithUrl(const std::string& url, std::int64_t length,
                                           CachingTaskObj::Completion onOK)
{
    auto task = std::make_shared<CachingTaskObj>(url, ImageCache::keyForURL(url), cacheFilePathForUrl(url), length);
    if (!task->isOK(true) && !url.empty()) {
        task->addOnDownloadOK(std::move(onOK));
        _CacheTaskObj(task);
        return;
    }
    // Also for an empty URL with nothing cached: the requester finds isOK()
    // false and decides what to tell the user.
    if (onOK)
        performBlockOnMainThreadWaitUntilDone([onOK = std::move(onOK), task] { onOK(task); }, false);
}

std::optional<std::string> LocalCacheFileCache::GetCacheFilePath(const std::string& url, std::int64_t length) const
{
    auto path = cacheFilePathForUrl(url);
    if (localFileExists(path) && localFileSize(path) == length)
        return path;
    return std::nullopt;
}

void LocalCacheFileCache::CacheLocalFileForUrl(const std::string& localPath, const std::string& url)
{
    if (localPath.empty())
        return;
    std::error_code error;
    // No overwrite: a file already cached under the URL stays. The copy
    // takes the mode of a file that may come from anywhere: the cache's own
    // copy is the user's alone.
    const auto cached = cacheFilePathForUrl(url);
    if (fs::copy_file(localPath, cached, fs::copy_options::none, error))
        fs::permissions(cached, fs::perms::owner_read | fs::perms::owner_write, error);
}

void LocalCacheFileCache::CacheLocalImageForUrl(const std::shared_ptr<platform::Image>& image, const std::string& url)
{
    if (image)
        ImageCache::sharedCache().storeImageForURL(image, url);
}

void LocalCacheFileCache::CancelCachingBlock(const std::string& url)
{
    const auto key = ImageCache::keyForURL(url);
    caching_.withLock([&](Queue& queue) {
        auto& tasks = queue.allCachingFiles;
        auto it = std::find_if(tasks.begin(), tasks.end(), [&](const auto& queued) { return queued->key() == key; });
        if (it != tasks.end())
            (*it)->clearOnDownloadOK();
    });
}

void LocalCacheFileCache::_CacheTaskObj(const std::shared_ptr<CachingTaskObj>& task)
{
    if (!task)
        return;
    caching_.withLock([&](Queue& queue) {
        auto& tasks = queue.allCachingFiles;
        auto toQueue = task;
        auto it = std::find_if(tasks.begin(), tasks.end(), [&](const auto& queued) { return *queued == *task; });
        if (it != tasks.end()) {
            // One task per file; an earlier requester keeps waiting beside the
            // new one.
            toQueue = *it;
            if (toQueue != task)
                for (auto& completion : task->takeOnDownloadOK())
                    toQueue->addOnDownloadOK(std::move(completion));
            tasks.erase(it);
        }
        tasks.push_back(toQueue);
    });
    checkAndStartCachingTask();
}

bool LocalCacheFileCache::claimDownloadSlot(Queue& queue, CachingTaskObj& task)
{
    if (task.bDownloading() || queue.nDownloadThreadCount >= kMaxCachingDownloads)
        return false;
    ++queue.nDownloadThreadCount;
    task.setBDownloading(true);
    return true;
}

void LocalCacheFileCache::checkAndStartCachingTask()
{
    const auto starting = caching_.withLock([](Queue& queue) {
        std::vector<std::shared_ptr<CachingTaskObj>> claimed;
        if (queue.nDownloadThreadCount >= kMaxCachingDownloads)
            return claimed;
        // Newest first. One pass stops at three running downloads; the fourth
        // slot of a fuller queue is taken by the next pass.
        for (auto it = queue.allCachingFiles.rbegin(); it != queue.allCachingFiles.rend(); ++it) {
            if ((*it)->bDownloading())
                continue;
            if (claimDownloadSlot(queue, **it))
                claimed.push_back(*it);
            if (queue.nDownloadThreadCount >= kMaxCachingDownloads - 1)
                break;
        }
        return claimed;
    });
    // The client is called outside the lock, in the order the slots were taken.
    for (const auto& task : starting)
        startDownload(task);
}

void LocalCacheFileCache::DownloadCacheFile(const std::shared_ptr<CachingTaskObj>& task)
{
    if (!task)
        return;
    if (!caching_.withLock([&](Queue& queue) { return claimDownloadSlot(queue, *task); }))
        return;
    startDownload(task);
}

void LocalCacheFileCache::startDownload(const std::shared_ptr<CachingTaskObj>& task)
{
    // The HTTP client lives on the main thread; requests may come from any.
    auto start = [this, task] {
        // The size the message gives: a reply cut short never becomes the
        // cached file.
        QZClient::instance().downloadFileWithOption(Json(), task->url(), task->localPath(),
            [this, task](bool) { downloadEnded(task); }, nullptr, task->length());
    };
    if (platform::RunLoop::isMainThread())
        start();
    else
        performBlockOnMainThreadWaitUntilDone(std::move(start), false);
}

void LocalCacheFileCache::downloadEnded(const std::shared_ptr<CachingTaskObj>& task)
{
    const auto requesters = caching_.withLock([&](Queue& queue) {
        // The task leaves the queue before anyone is told: a requester that
        // asks again from its completion queues a new task, and is heard.
        auto taken = task->takeOnDownloadOK();
        task->setBDownloading(false);
        --queue.nDownloadThreadCount;
        auto it = std::find(queue.allCachingFiles.begin(), queue.allCachingFiles.end(), task);
        if (it != queue.allCachingFiles.end())
            queue.allCachingFiles.erase(it);
        return taken;
    });
    for (const auto& completion : requesters)
        completion(task);
    checkAndStartCachingTask();
}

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
    // No overwrite: a file already cached under the URL stays.
    fs::copy_file(localPath, cacheFilePathForUrl(url), fs::copy_options::none, error);
}

void LocalCacheFileCache::CacheLocalImageForUrl(const std::shared_ptr<platform::Image>& image, const std::string& url)
{
    if (image)
        ImageCache::sharedCache().storeImageForURL(image, url);
}

void LocalCacheFileCache::CancelCachingBlock(const std::string& url)
{
    const auto key = ImageCache::keyForURL(url);
    std::lock_guard lock(cachingLock_);
    auto it = std::find_if(allCachingFiles_.begin(), allCachingFiles_.end(),
        [&](const auto& queued) { return queued->key() == key; });
    if (it != allCachingFiles_.end())
        (*it)->clearOnDownloadOK();
}

void LocalCacheFileCache::_CacheTaskObj(const std::shared_ptr<CachingTaskObj>& task)
{
    if (!task)
        return;
    {
        std::lock_guard lock(cachingLock_);
        auto toQueue = task;
        auto it = std::find_if(allCachingFiles_.begin(), allCachingFiles_.end(),
            [&](const auto& queued) { return *queued == *task; });
        if (it != allCachingFiles_.end()) {
            // One task per file; an earlier requester keeps waiting beside the
            // new one.
            toQueue = *it;
            if (toQueue != task)
                for (auto& completion : task->takeOnDownloadOK())
                    toQueue->addOnDownloadOK(std::move(completion));
            allCachingFiles_.erase(it);
        }
        allCachingFiles_.push_back(toQueue);
    }
    checkAndStartCachingTask();
}

bool LocalCacheFileCache::claimDownloadSlot(CachingTaskObj& task)
{
    if (task.bDownloading() || nDownloadThreadCount_ >= kMaxCachingDownloads)
        return false;
    ++nDownloadThreadCount_;
    task.setBDownloading(true);
    return true;
}

void LocalCacheFileCache::checkAndStartCachingTask()
{
    std::vector<std::shared_ptr<CachingTaskObj>> starting;
    {
        std::lock_guard lock(cachingLock_);
        if (nDownloadThreadCount_ >= kMaxCachingDownloads)
            return;
        // Newest first. One pass stops at three running downloads; the fourth
        // slot of a fuller queue is taken by the next pass.
        for (auto it = allCachingFiles_.rbegin(); it != allCachingFiles_.rend(); ++it) {
            if ((*it)->bDownloading())
                continue;
            if (claimDownloadSlot(**it))
                starting.push_back(*it);
            if (nDownloadThreadCount_ >= kMaxCachingDownloads - 1)
                break;
        }
    }
    // The client is called outside the lock, in the order the slots were taken.
    for (const auto& task : starting)
        startDownload(task);
}

void LocalCacheFileCache::DownloadCacheFile(const std::shared_ptr<CachingTaskObj>& task)
{
    if (!task)
        return;
    {
        std::lock_guard lock(cachingLock_);
        if (!claimDownloadSlot(*task))
            return;
    }
    startDownload(task);
}

void LocalCacheFileCache::startDownload(const std::shared_ptr<CachingTaskObj>& task)
{
    // The HTTP client lives on the main thread; requests may come from any.
    auto start = [this, task] {
        QZClient::instance().downloadFileWithOption(Json(), task->url(), task->localPath(),
            [this, task](bool) { downloadEnded(task); }, nullptr);
    };
    if (platform::RunLoop::isMainThread())
        start();
    else
        performBlockOnMainThreadWaitUntilDone(std::move(start), false);
}

void LocalCacheFileCache::downloadEnded(const std::shared_ptr<CachingTaskObj>& task)
{
    std::vector<CachingTaskObj::Completion> requesters;
    {
        std::lock_guard lock(cachingLock_);
        // The task leaves the queue before anyone is told: a requester that
        // asks again from its completion queues a new task, and is heard.
        requesters = task->takeOnDownloadOK();
        task->setBDownloading(false);
        --nDownloadThreadCount_;
        auto it = std::find(allCachingFiles_.begin(), allCachingFiles_.end(), task);
        if (it != allCachingFiles_.end())
            allCachingFiles_.erase(it);
    }
    for (const auto& completion : requesters)
        completion(task);
    checkAndStartCachingTask();
}

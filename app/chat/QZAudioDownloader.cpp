/*
 * Answers a player's request for a voice file from the local cache, or has the cache fetch it and
 * passes the result to the delegate. Each request gets a number that is kept per URL until it is
 * answered, and a late answer is compared with that number before the delegate hears of it.
 */
#include "chat/QZAudioDownloader.h"

#include "store/LocalCache.h"

std::shared_ptr<QZAudioDownloader> QZAudioDownloader::create()
{
    return std::shared_ptr<QZAudioDownloader>(new QZAudioDownloader());
}

void QZAudioDownloader::downloadWithUrl(const std::string& url, std::int64_t length)
{
    // Two calls for one URL might get numbers 4 and 5; when the answer to 4 arrives, latest_ holds
    // 5, so it is dropped and the entry stays for 5.
    const std::uint64_t request = ++requests_;
    latest_[url] = request;
    if (const auto path = localFilePathForUrl(url, length)) {
        // Removing the entry first silences an older request still under way for this URL, and
        // lets the listener start a new download from its callback.
        latest_.erase(url);
        if (auto listener = delegate.lock())
            listener->audioDownloaderDownloadFinishedWithLocalPath(*path);
        return;
    }
    std::weak_ptr<QZAudioDownloader> weak = weak_from_this();
    // The file cache tells every requester of a file; of this downloader's
    // requests only the latest of the URL is reported.
    auto current = [weak, url, request]() -> std::shared_ptr<QZAudioDownloader> {
        auto self = weak.lock();
        if (!self)
            return nullptr;
        const auto it = self->latest_.find(url);
        if (it == self->latest_.end() || it->second != request)
            return nullptr;
        self->latest_.erase(it);
        return self;
    };
    downloadFileOfUrl(url, length,
        [current](const std::string& path) {
            if (auto self = current())
                if (auto listener = self->delegate.lock())
                    listener->audioDownloaderDownloadFinishedWithLocalPath(path);
        },
        [current] {
            if (auto self = current())
                if (auto listener = self->delegate.lock())
                    listener->audioDownloaderDownloadFailed();
        });
}

std::optional<std::string> QZAudioDownloader::localFilePathForUrl(const std::string& url, std::int64_t length) const
{
    return LocalCache::instance().GetCacheFilePath(url, length);
}

void QZAudioDownloader::downloadFileOfUrl(const std::string& url, std::int64_t length,
    std::function<void(const std::string&)> success, std::function<void()> failure)
{
    LocalCache::instance().CacheFileWithUrl(url, length,
        [success = std::move(success), failure = std::move(failure)](const std::shared_ptr<CachingTaskObj>& task) {
            // A null task counts as a failure, and an empty callback is skipped.
            if (task && task->isOK(false)) {
                if (success)
                    success(task->localPath());
            } else if (failure) {
                failure();
            }
        });
}

#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

// Hears where a voice file lies, or that none can be had.
class QZAudioDownloaderDelegate {
public:
    virtual ~QZAudioDownloaderDelegate() = default;
    virtual void audioDownloaderDownloadFinishedWithLocalPath(const std::string& localPath) = 0;
    virtual void audioDownloaderDownloadFailed() = 0;
};

// Fetches a voice message's file for a player through the chat store's file
// cache, which names, keeps and downloads the files; the downloader keeps
// nothing but the latest request of each URL. Reports go to the delegate on
// the main thread; a freed downloader reports nothing. Main thread.
class QZAudioDownloader : public std::enable_shared_from_this<QZAudioDownloader> {
public:
    static std::shared_ptr<QZAudioDownloader> create();
    QZAudioDownloader(const QZAudioDownloader&) = delete;
    QZAudioDownloader& operator=(const QZAudioDownloader&) = delete;

    // A file cached with exactly `length` bytes is reported before the call
    // returns; otherwise the cache's answer is, later. A later call for the
    // same URL takes this one's place: only it is reported.
    void downloadWithUrl(const std::string& url, std::int64_t length);

    // The cached file of the URL when it has exactly `length` bytes.
    std::optional<std::string> localFilePathForUrl(const std::string& url, std::int64_t length) const;
    // Asks the file cache for the file: success with its path when a
    // non-empty file came, else failure.
    void downloadFileOfUrl(const std::string& url, std::int64_t length, std::function<void(const std::string&)> success,
                           std::function<void()> failure);

    std::weak_ptr<QZAudioDownloaderDelegate> delegate;

private:
    QZAudioDownloader() = default;

    // The latest request of each URL.
    std::map<std::string, std::uint64_t> latest_;
    std::uint64_t requests_ = 0;
};

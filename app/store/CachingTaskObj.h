#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One file of the download cache on its way into "imCache": the remote URL,
// the file's place in the cache and everyone waiting for it. Requesters get
// the task back in their completion and tell success from failure with
// isOK().
//
// The URL, key, path and expected size never change. The waiting requesters
// and the downloading mark belong to the store's download queue and are only
// touched under its lock.
class CachingTaskObj {
public:
    using Completion = std::function<void(const std::shared_ptr<CachingTaskObj>&)>;

    CachingTaskObj(std::string url, std::string key, std::string localPath, std::int64_t length);
    CachingTaskObj(const CachingTaskObj&) = delete;
    CachingTaskObj& operator=(const CachingTaskObj&) = delete;

    const std::string& url() const { return url_; }
    // The image cache's key of the URL: 32 lower-case hex digits.
    const std::string& key() const { return key_; }
    // The cache folder, "/", the key.
    const std::string& localPath() const { return localPath_; }
    // Bytes expected; 0 or less when unknown.
    std::int64_t length() const { return length_; }

    // A non-empty file is at localPath; with checkSize and a known length,
    // it also has exactly that size.
    static bool isCacheOK(const CachingTaskObj& task, bool checkSize);
    bool isOK(bool checkSize) const { return isCacheOK(*this, checkSize); }

    // Two tasks for one key are one file.
    bool operator==(const CachingTaskObj& other) const { return key_ == other.key_; }

    // --- Queue state (under the store's lock) ---
    bool bDownloading() const { return bDownloading_; }
    void setBDownloading(bool downloading) { bDownloading_ = downloading; }
    // Another requester waits for the file (an empty completion adds none).
    void addOnDownloadOK(Completion completion);
    void clearOnDownloadOK() { onDownloadOK_.clear(); }
    // The waiting requesters in the order they asked; forgets them, so each
    // is called once.
    std::vector<Completion> takeOnDownloadOK();

private:
    const std::string url_;
    const std::string key_;
    const std::string localPath_;
    const std::int64_t length_ = 0;
    std::vector<Completion> onDownloadOK_;
    bool bDownloading_ = false;
};

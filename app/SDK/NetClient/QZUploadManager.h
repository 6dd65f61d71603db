#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace platform {
class HttpOperation;
}

// The chunked uploads under way, by file name, so one can be cancelled. Safe
// from any thread: every operation holds one recursive lock.
class QZUploadManager {
public:
    static QZUploadManager& instance();

    QZUploadManager() = default;
    QZUploadManager(const QZUploadManager&) = delete;
    QZUploadManager& operator=(const QZUploadManager&) = delete;

    // Registers the chunk in flight (nullptr: a placeholder before the first
    // chunk) and clears an earlier cancel of the name.
    void addUpload(const std::string& name, std::shared_ptr<platform::HttpOperation> request);
    void finishUpload(const std::string& name);
    // Marks the name cancelled and cancels its chunk in flight.
    void cancelUpload(const std::string& name);
    bool isUploadCanceled(const std::string& name) const;

private:
    mutable std::recursive_mutex cond_;
    std::map<std::string, std::shared_ptr<platform::HttpOperation>> name2request_;
    std::set<std::string> nameStopSet_;
};

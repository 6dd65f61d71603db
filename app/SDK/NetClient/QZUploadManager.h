#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/foundation/Guarded.h"

namespace platform {
class HttpOperation;
}

// The chunked uploads under way, by file name, so one can be cancelled. Safe
// from any thread: every operation is one critical section, and a request is
// cancelled or let go only after the lock is.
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
    struct Uploads {
        std::map<std::string, std::shared_ptr<platform::HttpOperation>> name2request;
        std::set<std::string> nameStopSet;
    };
    platform::Guarded<Uploads> uploads_;
};

/*
 * Keeps two records per upload name under one lock, the request in flight and a cancel mark; the
 * mark outlasts its request until the name is added again or finished.
 */
#include "SDK/NetClient/QZUploadManager.h"

#include "platform/net/HttpOperation.h"

#include <utility>

QZUploadManager& QZUploadManager::instance()
{
    static QZUploadManager manager;
    return manager;
}

void QZUploadManager::addUpload(const std::string& name, std::shared_ptr<platform::HttpOperation> request)
{
    // A request replaced or finished is let go here, after the lock.
    auto replaced = uploads_.withLock([&](Uploads& uploads) {
        // A cancel made between two chunks is lost here unless the caller asks isUploadCanceled
        // first.
        uploads.nameStopSet.erase(name);
        return std::exchange(uploads.name2request[name], std::move(request));
    });
}

void QZUploadManager::finishUpload(const std::string& name)
{
    auto finished = uploads_.withLock([&](Uploads& uploads) {
        uploads.nameStopSet.erase(name);
        // Moves the entry out whole, so its request outlives the lock; an unknown name gives an
        // empty handle.
        return uploads.name2request.extract(name);
    });
}

void QZUploadManager::cancelUpload(const std::string& name)
{
    auto request = uploads_.withLock([&](Uploads& uploads) {
        // Marked even with no request registered, so a cancel before the first chunk still shows.
        uploads.nameStopSet.insert(name);
        auto it = uploads.name2request.find(name);
        return it != uploads.name2request.end() ? it->second : nullptr;
    });
    // Null for an unknown name or a placeholder; otherwise this own reference keeps the request
    // alive if finishUpload drops the entry meanwhile.
    if (request)
        request->cancel();
}

bool QZUploadManager::isUploadCanceled(const std::string& name) const
{
    return uploads_.withLock([&](const Uploads& uploads) { return uploads.nameStopSet.count(name) > 0; });
}

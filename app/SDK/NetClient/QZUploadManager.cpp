#include "SDK/NetClient/QZUploadManager.h"

#include "platform/net/HttpOperation.h"

QZUploadManager& QZUploadManager::instance()
{
    static QZUploadManager manager;
    return manager;
}

void QZUploadManager::addUpload(const std::string& name, std::shared_ptr<platform::HttpOperation> request)
{
    std::lock_guard lock(cond_);
    name2request_[name] = std::move(request);
    nameStopSet_.erase(name);
}

void QZUploadManager::finishUpload(const std::string& name)
{
    std::lock_guard lock(cond_);
    name2request_.erase(name);
    nameStopSet_.erase(name);
}

void QZUploadManager::cancelUpload(const std::string& name)
{
    std::shared_ptr<platform::HttpOperation> request;
    {
        std::lock_guard lock(cond_);
        nameStopSet_.insert(name);
        auto it = name2request_.find(name);
        if (it != name2request_.end())
            request = it->second;
    }
    if (request)
        request->cancel();
}

bool QZUploadManager::isUploadCanceled(const std::string& name) const
{
    std::lock_guard lock(cond_);
    return nameStopSet_.count(name) > 0;
}

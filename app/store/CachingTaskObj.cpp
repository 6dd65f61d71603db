/*
 * Judges a cached file by its presence and size, and holds the waiting completions until the queue
 * takes them.
 */
#include "store/CachingTaskObj.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"

CachingTaskObj::CachingTaskObj(std::string url, std::string key, std::string localPath, std::int64_t length)
    : url_(std::move(url))
    , key_(std::move(key))
    , localPath_(std::move(localPath))
    , length_(length)
{
}

bool CachingTaskObj::isCacheOK(const CachingTaskObj& task, bool checkSize)
{
    if (!localFileExists(task.localPath()))
        return false;
    const auto size = localFileSize(task.localPath());
    if (size <= 0)
        return false;
    // With 500 bytes expected, a 499-byte file fails when checkSize is set and passes when it is
    // not.
    return !checkSize || task.length() <= 0 || size == task.length();
}

void CachingTaskObj::addOnDownloadOK(Completion completion)
{
    if (completion)
        onDownloadOK_.push_back(std::move(completion));
}

std::vector<CachingTaskObj::Completion> CachingTaskObj::takeOnDownloadOK()
{
    return std::exchange(onDownloadOK_, {});
}

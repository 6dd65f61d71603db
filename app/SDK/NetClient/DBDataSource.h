#pragma once
#include <optional>
#include <string>

#include "files/UploadTask.h"

// Where chunked uploads keep their resumable state between chunks and across
// restarts, keyed by file name. The local store implements it.
class DBDataSource {
public:
    virtual ~DBDataSource() = default;

    virtual std::optional<UploadTask> getUploadStatus(const std::string& fileName) = 0;
    // Stores or replaces the state of that name.
    virtual void saveUpload(const std::string& fileName, const UploadTask& task) = 0;
    virtual void removeUploadStatus(const std::string& fileName) = 0;
};

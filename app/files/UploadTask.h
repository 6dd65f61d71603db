#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"

// The resumable state of one chunked file upload. The uploader keeps it in the
// local store between chunks (as the dictionary form below, keyed by file
// name), so an interrupted upload continues at the first byte the server has
// not acknowledged yet.
class UploadTask {
public:
    // A new record is empty: numbers 0, texts "", flags off, dates absent.

    // A record from its stored dictionary. Missing texts read as "", missing
    // flags as paused, not running and not finished (a state that claimed to
    // be finished would end its upload without an answer); a value that is
    // no dictionary reads like an empty one.
    static UploadTask UploadTaskWithDic(const Json& dict);
    // The stored dictionary; absent texts and dates are left out.
    static Json DicFromUploadTask(const UploadTask& task);

    // Bytes per second of the last chunk: the nominal chunk size over the time
    // from its start to its reply; 0 when that time is not positive.
    std::int64_t speed() const;

    std::int64_t sentCount() const { return sentCount_; }
    void setSentCount(std::int64_t v) { sentCount_ = v; }
    std::int64_t index() const { return index_; }
    void setIndex(std::int64_t v) { index_ = v; }
    std::int64_t chunkSize() const { return chunkSize_; }
    void setChunkSize(std::int64_t v) { chunkSize_ = v; }
    std::int64_t fileSize() const { return fileSize_; }
    void setFileSize(std::int64_t v) { fileSize_ = v; }
    // A stamp of the file's last change when the upload started (compared,
    // never shown): a resumed upload trusts the stored state only while the
    // file keeps its size and this stamp.
    std::int64_t fileModifiedTime() const { return fileModifiedTime_; }
    void setFileModifiedTime(std::int64_t v) { fileModifiedTime_ = v; }
    const std::string& fileLocalPath() const { return fileLocalPath_; }
    void setFileLocalPath(std::string v) { fileLocalPath_ = std::move(v); }
    const std::string& fileRemotePath() const { return fileRemotePath_; }
    void setFileRemotePath(std::string v) { fileRemotePath_ = std::move(v); }
    const std::string& fileName() const { return fileName_; }
    void setFileName(std::string v) { fileName_ = std::move(v); }
    const std::string& fileId() const { return fileId_; }
    void setFileId(std::string v) { fileId_ = std::move(v); }
    bool isFinished() const { return isFinished_; }
    void setIsFinished(bool v) { isFinished_ = v; }
    bool isRun() const { return isRun_; }
    void setIsRun(bool v) { isRun_ = v; }
    bool isPause() const { return isPause_; }
    void setIsPause(bool v) { isPause_ = v; }
    // Seconds since 1970; absent until set.
    std::optional<double> uploadDate() const { return uploadDate_; }
    void setUploadDate(std::optional<double> v) { uploadDate_ = v; }
    std::optional<double> uploadCompleteDate() const { return uploadCompleteDate_; }
    void setUploadCompleteDate(std::optional<double> v) { uploadCompleteDate_ = v; }

private:
    std::int64_t sentCount_ = 0;
    std::int64_t index_ = 0;
    std::int64_t chunkSize_ = 0;
    std::int64_t fileSize_ = 0;
    std::int64_t fileModifiedTime_ = 0;
    std::string fileLocalPath_;
    std::string fileRemotePath_;
    std::string fileName_;
    std::string fileId_;
    bool isFinished_ = false;
    bool isRun_ = false;
    bool isPause_ = false;
    std::optional<double> uploadDate_;
    std::optional<double> uploadCompleteDate_;
};

#pragma once
#include <string>

#include "SDK/NetClient/QZModel.h"
#include "platform/foundation/Json.h"

// One transfer of a picked photo or video into a net-disk folder. The upload
// manager keeps these in the store's net-disk table so its lists survive a
// restart. Two records are the same transfer when their record ids match.
class NetDiskModel : public QZModel {
public:
    // A new transfer: a fresh record id, every other text "", numbers 0,
    // flags off.
    NetDiskModel();
    // From a stored row keyed by column names: texts as texts, "percent" and
    // "uploadSpeed" as numbers, the four flags as booleans. A missing record
    // id stays "".
    explicit NetDiskModel(const Json& dict);

    bool operator==(const NetDiskModel& other) const { return recodeId_ == other.recodeId_; }

    const std::string& recodeId() const { return recodeId_; }
    void setRecodeId(std::string v) { recodeId_ = std::move(v); }
    const std::string& fileId() const { return fileId_; }
    void setFileId(std::string v) { fileId_ = std::move(v); }
    const std::string& fileName() const { return fileName_; }
    void setFileName(std::string v) { fileName_ = std::move(v); }
    const std::string& fileSize() const { return fileSize_; }
    void setFileSize(std::string v) { fileSize_ = std::move(v); }
    const std::string& fileUrl() const { return fileUrl_; }
    void setFileUrl(std::string v) { fileUrl_ = std::move(v); }
    const std::string& createdAt() const { return createdAt_; }
    void setCreatedAt(std::string v) { createdAt_ = std::move(v); }
    const std::string& fileType() const { return fileType_; }
    void setFileType(std::string v) { fileType_ = std::move(v); }
    const std::string& folderId() const { return folderId_; }
    void setFolderId(std::string v) { folderId_ = std::move(v); }
    float uploadSpeed() const { return uploadSpeed_; }
    void setUploadSpeed(float v) { uploadSpeed_ = v; }
    float percent() const { return percent_; }
    void setPercent(float v) { percent_ = v; }
    bool isUpload() const { return isUpload_; }
    void setIsUpload(bool v) { isUpload_ = v; }
    bool isRefresh() const { return isRefresh_; }
    void setIsRefresh(bool v) { isRefresh_ = v; }
    bool isPasue() const { return isPasue_; }
    void setIsPasue(bool v) { isPasue_ = v; }
    bool is4GNetWork() const { return is4GNetWork_; }
    void setIs4GNetWork(bool v) { is4GNetWork_ = v; }
    // Issued in this process; never stored.
    bool isUploading() const { return isUploading_; }
    void setIsUploading(bool v) { isUploading_ = v; }

private:
    std::string recodeId_;
    std::string fileId_;
    std::string fileName_;
    std::string fileSize_;
    std::string fileUrl_;
    std::string createdAt_;
    std::string fileType_;
    std::string folderId_;
    float uploadSpeed_ = 0;
    float percent_ = 0;
    bool isUpload_ = false;
    bool isRefresh_ = false;
    bool isPasue_ = false;
    bool is4GNetWork_ = false;
    bool isUploading_ = false;
};

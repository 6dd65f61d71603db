#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/FileItems.h"
#include "platform/foundation/Json.h"

class WorkFile;

// A file or folder of the net disk and the document centre, and the file part
// of every attachment the app sends. Built from a file-metadata object, a
// net-disk file or folder item, or a WorkFile; writes the file-metadata object.
class OAFileCenterFile {
public:
    OAFileCenterFile() = default;
    // Copies the WorkFile's id, name, length and display time; not a folder.
    explicit OAFileCenterFile(const WorkFile& workFile);

    // A file from a file-metadata object ("id", "name", "type", "version",
    // "length", "createdAt" in milliseconds, "creatorId"); nothing without an
    // id. Never a folder.
    static std::shared_ptr<OAFileCenterFile> instanceFromDict(const Json& dict);
    // instanceFromDict per element, skipping non-dictionaries and files without
    // id; nothing at all (not an empty list) for an empty or absent array.
    static std::optional<std::vector<std::shared_ptr<OAFileCenterFile>>> instancesFromArray(const Json& array);
    // Net-disk list items: a file ("id", "name", "length", "createdAt",
    // "version", "downloadTimes", "creatorId"), a folder ("id", "name",
    // "createdOrUpdatedAt", "creatorId", "type" "2" for a personal folder).
    static std::shared_ptr<OAFileCenterFile> initFromNetDiskFiles(const Json& item);
    static std::shared_ptr<OAFileCenterFile> initFromNetDiskFolders(const Json& item);
    // Always a list; non-dictionaries skipped.
    static std::vector<std::shared_ptr<OAFileCenterFile>> instancesFromNetDiskFiles(const Json& array);
    static std::vector<std::shared_ptr<OAFileCenterFile>> instancesFromNetDiskFolders(const Json& array);
    // File-metadata objects of files and records (a record gives its file).
    static Json toDicts(const std::vector<FileItem>& items);
    // Folders first, then by name without regard to case; stable.
    static void sortFilesByName(std::vector<std::shared_ptr<OAFileCenterFile>>& files);

    // The file-metadata object, and its compact JSON text.
    Json dict() const;
    std::string jsonText() const;
    // A WorkFile of the name, URL, id and size, knowing whether it is cached.
    std::shared_ptr<WorkFile> getWorkFile() const;
    // The icon image name: personal folder, folder, else by the file's type.
    std::string getIconImageName() const;
    // The fields a copy carries: all but the display time, the personal-folder
    // flag and the stored URL.
    std::shared_ptr<OAFileCenterFile> copy() const;
    const std::string& description() const { return fileName_; }

    const std::string& fileID() const { return fileID_; }
    void setFileID(std::string v) { fileID_ = std::move(v); }
    const std::string& fileName() const { return fileName_; }
    void setFileName(std::string v) { fileName_ = std::move(v); }
    const std::string& fileType() const { return fileType_; }
    void setFileType(std::string v) { fileType_ = std::move(v); }
    std::int64_t fileSize() const { return fileSize_; }
    void setFileSize(std::int64_t v) { fileSize_ = v; }
    const std::string& fileVersion() const { return fileVersion_; }
    void setFileVersion(std::string v) { fileVersion_ = std::move(v); }
    // Seconds since 1970.
    std::optional<double> fileCreatedTime() const { return fileCreatedTime_; }
    void setFileCreatedTime(std::optional<double> v) { fileCreatedTime_ = v; }
    const std::string& time() const { return time_; }
    void setTime(std::string v) { time_ = std::move(v); }
    const std::string& downloadTimes() const { return downloadTimes_; }
    void setDownloadTimes(std::string v) { downloadTimes_ = std::move(v); }
    const std::string& creatorId() const { return creatorId_; }
    void setCreatorId(std::string v) { creatorId_ = std::move(v); }
    bool isFolder() const { return isFolder_; }
    void setIsFolder(bool v) { isFolder_ = v; }
    bool isPersonalFolder() const { return isPersonalFolder_; }
    void setIsPersonalFolder(bool v) { isPersonalFolder_ = v; }
    // The server's resource URL of the id; the stored URL only without an id.
    std::string fileUrl() const;
    void setFileUrl(std::string v) { fileUrl_ = std::move(v); }

private:
    std::string fileID_;
    std::string fileName_;
    std::string fileType_;
    std::int64_t fileSize_ = 0;
    std::string fileVersion_;
    std::optional<double> fileCreatedTime_;
    std::string time_;
    std::string downloadTimes_;
    std::string creatorId_;
    bool isFolder_ = false;
    bool isPersonalFolder_ = false;
    std::string fileUrl_;
};

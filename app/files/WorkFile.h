#pragma once
#include <cstdint>
#include <string>

#include "SDK/NetClient/QZModel.h"
#include "platform/foundation/Json.h"

// An attachment as it arrives inside a server reply (post, comment, report,
// task, approval, chat message, favourite). Its extension and type code come
// from the file name.
class WorkFile : public QZModel {
public:
    // Type codes; the extension table in typeFromString decides.
    enum : std::int32_t {
        kDoc = 0, kXls = 1, kPdf = 2, kPhoto = 3, kPpt = 4, kRtf = 5, kUnknown = 6, kZip = 7,
        kRar = 8, kTxt = 9, kPages = 10, kNumbers = 11, kKeynote = 12, kFolder = 13,
    };

    WorkFile() = default;
    // Reads "name", "imageUrl", "url", "id", "description" and "length", each
    // only when it is a text ("length" as a JSON number reads 0).
    explicit WorkFile(const Json& dict);

    // The lower-case extension's type code; kUnknown for every other text.
    static std::int32_t typeFromString(const std::string& lowerCaseExtension);
    // The icon image name of the attachment's type; "" outside 0..13.
    static std::string getIconFilePath(const WorkFile& file);

    // Where the downloaded copy lies: the file cache folder, then "<id>.<ext>"
    // as one file name (cacheFileNameForId): never outside the folder, and
    // never the file of another id.
    std::string cachePath() const;
    // A file or folder is at cachePath().
    bool hasCached() const;

    const std::string& name() const { return name_; }
    void setName(std::string v);  // also derives postFix and type
    const std::string& imageUrlStr() const { return imageUrlStr_; }
    void setImageUrlStr(std::string v) { imageUrlStr_ = std::move(v); }
    const std::string& urlStr() const { return urlStr_; }
    void setUrlStr(std::string v) { urlStr_ = std::move(v); }
    const std::string& fileId() const { return fileId_; }
    void setFileId(std::string v) { fileId_ = std::move(v); }
    std::int32_t type() const { return type_; }
    void setType(std::int32_t v) { type_ = v; }
    const std::string& descriptionStr() const { return descriptionStr_; }
    void setDescriptionStr(std::string v) { descriptionStr_ = std::move(v); }
    std::int64_t length() const { return length_; }
    void setLength(std::int64_t v) { length_ = v; }
    bool isCache() const { return isCache_; }
    void setIsCache(bool v) { isCache_ = v; }
    const std::string& postFix() const { return postFix_; }
    const std::string& time() const { return time_; }
    void setTime(std::string v) { time_ = std::move(v); }
    // The dictionary the attachment was built from (null for a new one).
    const Json& rawDict() const;

private:
    std::string name_;
    std::string imageUrlStr_;
    std::string urlStr_;
    std::string fileId_;
    std::int32_t type_ = kUnknown;
    std::string descriptionStr_;
    std::int64_t length_ = 0;
    bool isCache_ = false;
    std::string postFix_;
    std::string time_;
    Json rawDict_;
};

#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

class OAFileCenterFile;
class OAFileCenterRecordScope;

// A file as shared in a carrier (chat message, report, task, announcement,
// share, outdoor check-in, calendar event), with the carrier's receivers. The
// record id orders records: a higher id is a newer record.
class OAFileCenterRecord {
public:
    // Carrier kinds.
    static constexpr std::int64_t kCarrierMessage = 0;
    static constexpr std::int64_t kCarrierEvent = 107;

    OAFileCenterRecord() = default;
    // From a record object: "id" (missing 0, null -1), "carrierId",
    // "carrierType", "createdByMe" (0 means the user's own, as does a missing
    // key), "createdAt" in milliseconds, "commentUsername", "fileMetaDataDTO"
    // (an object) and "scopeList" (an array). Anything else reads as empty.
    explicit OAFileCenterRecord(const Json& dict);
    virtual ~OAFileCenterRecord() = default;

    // One record per dictionary element; nothing at all for an empty or
    // absent array.
    static std::optional<std::vector<std::shared_ptr<OAFileCenterRecord>>> instancesFromArray(const Json& array);
    // "消息", "汇报", "任务", "公告", "分享", "外勤", "日程"; "??" for others.
    static std::string carrierTypeDescriptionFor(std::int64_t carrierType);

    // The record object, and its compact JSON text (what the store keeps).
    Json dict() const;
    std::string jsonText() const;
    // Where the file came from, for the row under its name.
    virtual std::string formatSourceDescription() const;
    std::string carrierTypeDescription() const { return carrierTypeDescriptionFor(carrierType_); }
    // "[" scope JSON texts joined by "," "]".
    std::string scropesJSON() const;
    // A plain record (also of a thread record) with the same id, carrier,
    // flag, time and scope objects, and a copy of the file; the comment user
    // is not carried.
    std::shared_ptr<OAFileCenterRecord> copy() const;

    std::int64_t Id() const { return Id_; }
    void setId(std::int64_t v) { Id_ = v; }
    const std::shared_ptr<OAFileCenterFile>& file() const { return file_; }
    void setFile(std::shared_ptr<OAFileCenterFile> v) { file_ = std::move(v); }
    const std::string& carrierID() const { return carrierID_; }
    void setCarrierID(std::string v) { carrierID_ = std::move(v); }
    std::int64_t carrierType() const { return carrierType_; }
    void setCarrierType(std::int64_t v) { carrierType_ = v; }
    // Seconds since 1970.
    std::optional<double> createdTime() const { return createdTime_; }
    void setCreatedTime(std::optional<double> v) { createdTime_ = v; }
    bool createdByMe() const { return createdByMe_; }
    void setCreatedByMe(bool v) { createdByMe_ = v; }
    const std::vector<std::shared_ptr<OAFileCenterRecordScope>>& scopes() const { return scopes_; }
    void setScopes(std::vector<std::shared_ptr<OAFileCenterRecordScope>> v) { scopes_ = std::move(v); }
    const std::string& commentUsername() const { return commentUsername_; }
    void setCommentUsername(std::string v) { commentUsername_ = std::move(v); }

protected:
    // One record per object of a non-empty array, made by the given maker;
    // nothing for anything else.
    using Maker = std::shared_ptr<OAFileCenterRecord> (*)(const Json& dict);
    static std::optional<std::vector<std::shared_ptr<OAFileCenterRecord>>> recordsFromArray(const Json& array, Maker make);

private:
    std::int64_t Id_ = 0;
    std::shared_ptr<OAFileCenterFile> file_;
    std::string carrierID_;
    std::int64_t carrierType_ = 0;
    std::optional<double> createdTime_;
    bool createdByMe_ = false;
    std::vector<std::shared_ptr<OAFileCenterRecordScope>> scopes_;
    std::string commentUsername_;
};

#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Json.h"

namespace platform {
class Image;
}
class MsgContent;
class Status;
class WorkFile;
using StatusPtr = std::shared_ptr<Status>;

// One chat message, received or sent, in a one-to-one chat, a chat group or a
// department chat. Ids and codes are texts; `created_at` is milliseconds since
// 1970 as text. A plain value: the store, the send pipeline and the screens
// hand it around as StatusPtr, and one message is never changed on two
// threads at once.
class Status {
public:
    // Send states (`syncStatus`).
    static constexpr int kSyncNotSet = 0;
    static constexpr int kSyncSending = 1;
    static constexpr int kSyncSent = 2;
    static constexpr int kSyncFailed = 3;

    // An empty message: empty content dictionary, send state 0.
    Status();

    // --- Building ---
    // From a server message object (push, sync, history). Missing members take
    // their defaults; a message without "createdAt" gets the current time and
    // is reported by id. nullptr only for a value that is not an object.
    static StatusPtr statusWithJsonDictionary(const Json& dictionary);
    // The messages of an array in order, leaving out those whose id is empty.
    static std::vector<StatusPtr> fromItems(const Json& array);
    // Carries ids, times, texts, the content and the send state; the local
    // extras (played, msgContent, tmSend, progress, labels, jsonToSend,
    // bExistOnLocal) start at their defaults.
    StatusPtr copy() const;
    // The JSON form: "id", "createdAt", "content", "contentType", "uuid",
    // "name", "unread", "sourceId", "targetId", "title", "sourceType",
    // "targetType", every one a text.
    Json proxyForJson() const;
    // The archived form: the JSON form plus "syncStatus" as an integer.
    Json encodeWithCoder() const;
    // Reads the archived form back; nullptr for a value that is not an object.
    static StatusPtr initWithCoder(const Json& coder);

    // --- Content and publishing ---
    // When msgContent is there, content becomes its built JSON text.
    void updateContentFromSend();
    // Records an upload's result in msgContent (made from content when
    // missing) and rebuilds content.
    void UpdateResInfo(const std::string& mediaId, std::int64_t length);
    void UpdateResInfo(const std::string& mediaId, std::int64_t length, const std::string& fileUrl,
                       const std::string& fileType);
    // uuid becomes statusId; jsonToSend becomes the "messages/add" wrapper.
    void updateJsonToSend();

    // --- Queries ---
    // The preview text; "" where a text message has no text.
    std::string getText() const;
    std::string getResUrl() const;
    std::string getResId() const;
    // 0 "/small", 1 "/mid", 2 "/big", anything else the bare address; "" when
    // the message has no picture address.
    std::string getImgUrl(int sizeCode) const;
    // The picture being sent, else one saved on this device under a
    // client-made id (which then becomes msgContent), else nullptr.
    std::shared_ptr<platform::Image> getImage();
    std::int64_t getWidth();
    std::int64_t getHeight();
    std::string getImgLength() const;
    std::string getDocName() const;
    std::string getDocSize() const;
    std::string getLength() const;
    std::string getAudioType() const;
    double getDuration() const;
    // The attached file as an attachment model (name, address, id, size).
    std::shared_ptr<WorkFile> getWorkFile() const;
    const std::string& getUUID() const { return uuid_; }
    // The conversation the message belongs to.
    std::string getChatId() const;
    // Image name of the default avatar.
    std::string getDefaultLogo() const;

    bool isText() const { return contentType_ == "0"; }
    bool isImage() const { return contentType_ == "1"; }
    bool isAudio() const { return contentType_ == "2"; }
    bool isDocument() const { return contentType_ == "4"; }
    bool isGroup() const { return targetType_ == "1" || targetType_ == "11"; }
    bool isUserType() const { return targetType_ == "2"; }
    bool isTargetType(const std::string& type) const { return targetType_ == type; }
    // A client-made id (longer than 20 characters): not yet acknowledged.
    bool isFromLocal() const;
    bool isFromMe() const;
    bool isSendOK() const { return syncStatus_ == kSyncSent; }

    // Starts caching the file of a voice message; nothing for other kinds.
    void CacheResource() const;

    // Ascending by creation time (its integer part); equal times keep their
    // order, null entries go last.
    static std::vector<StatusPtr> sortByCreatedAt(std::vector<StatusPtr> messages);

    // Same statusId.
    bool operator==(const Status& other) const { return statusId_ == other.statusId_; }

    // --- Fields ---
    const std::string& statusId() const { return statusId_; }
    void setStatusId(std::string v) { statusId_ = std::move(v); }
    const std::string& created_at() const { return created_at_; }
    void setCreated_at(std::string v) { created_at_ = std::move(v); }
    const std::string& contentType() const { return contentType_; }
    void setContentType(std::string v) { contentType_ = std::move(v); }
    const std::string& content() const { return content_; }
    // Also parses the text into contentDict.
    void setContent(std::string v);
    // The parsed content; absent (isAbsent) when content is not a JSON object
    // or array.
    const Json& contentDict() const { return contentDict_; }
    void setContentDict(Json v) { contentDict_ = std::move(v); }
    const std::string& unread() const { return unread_; }
    void setUnread(std::string v) { unread_ = std::move(v); }
    const std::string& sourceId() const { return sourceId_; }
    void setSourceId(std::string v) { sourceId_ = std::move(v); }
    const std::string& sourceType() const { return sourceType_; }
    void setSourceType(std::string v) { sourceType_ = std::move(v); }
    const std::string& targetId() const { return targetId_; }
    void setTargetId(std::string v) { targetId_ = std::move(v); }
    const std::string& targetType() const { return targetType_; }
    void setTargetType(std::string v) { targetType_ = std::move(v); }
    const std::string& title() const { return title_; }
    void setTitle(std::string v) { title_ = std::move(v); }
    const std::string& username() const { return username_; }
    void setUsername(std::string v) { username_ = std::move(v); }
    const std::string& uuid() const { return uuid_; }
    void setUuid(std::string v) { uuid_ = std::move(v); }
    int syncStatus() const { return syncStatus_; }
    void setSyncStatus(int v) { syncStatus_ = v; }
    int played() const { return played_; }
    void setPlayed(int v) { played_ = v; }
    const std::shared_ptr<MsgContent>& msgContent() const { return msgContent_; }
    void setMsgContent(std::shared_ptr<MsgContent> v) { msgContent_ = std::move(v); }
    // Seconds since 1970 of the last hand-over to the sender.
    std::optional<double> tmSend() const { return tmSend_; }
    void setTmSend(std::optional<double> v) { tmSend_ = v; }
    float fPercent() const { return fPercent_; }
    void setFPercent(float v) { fPercent_ = v; }
    bool isShowDateLabel() const { return isShowDateLabel_; }
    void setIsShowDateLabel(bool v) { isShowDateLabel_ = v; }
    // Voice play state: 0 idle, 1 loading, 2 playing.
    int nPlayStatus() const { return nPlayStatus_; }
    void setNPlayStatus(int v) { nPlayStatus_ = v; }
    const std::string& jsonToSend() const { return jsonToSend_; }
    void setJsonToSend(std::string v) { jsonToSend_ = std::move(v); }
    bool bExistOnLocal() const { return bExistOnLocal_; }
    void setBExistOnLocal(bool v) { bExistOnLocal_ = v; }

private:
    // The typed content an upload result is recorded in, read from content.
    std::shared_ptr<MsgContent> contentForUpload() const;

    std::string statusId_;
    std::string created_at_;
    std::string contentType_;
    std::string content_;
    Json contentDict_;
    std::string unread_;
    std::string sourceId_;
    std::string sourceType_;
    std::string targetId_;
    std::string targetType_;
    std::string title_;
    std::string username_;
    std::string uuid_;
    int syncStatus_ = kSyncNotSet;
    int played_ = 0;
    std::shared_ptr<MsgContent> msgContent_;
    std::optional<double> tmSend_;
    float fPercent_ = 0;
    bool isShowDateLabel_ = false;
    int nPlayStatus_ = 0;
    std::string jsonToSend_;
    bool bExistOnLocal_ = false;
};

// Sender name of a message whose server object names nobody.
constexpr const char* kDefaultSenderName = "同事";

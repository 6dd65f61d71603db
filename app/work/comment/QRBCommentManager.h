#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"

class QZComments;
class QZGetTextAndFileAndPhotoViewController;

// The comment client of every work object (posts, reports, announcements,
// shares, tasks, events...): the cached comment list first, then the
// server's; the cache kept in step when a comment goes; and the comment
// composer set up for a new comment or a reply, sending it on send. Main
// thread; no state of its own.
class QRBCommentManager {
public:
    using DoneBlock = std::function<void(const Json& data, const std::optional<std::string>& message,
                                         const std::optional<std::string>& status)>;
    using SendBeginBlock = std::function<void(const std::shared_ptr<QZComments>& comment)>;
    using SendFinishBlock = std::function<void(const std::shared_ptr<QZComments>& comment, const Json& data,
                                               const std::optional<std::string>& message,
                                               const std::optional<std::string>& status)>;

    static constexpr const char* kHintText = "请输入评论内容";
    static constexpr const char* kNoNetwork = "当前网络不可用!";
    static constexpr const char* kBadParameters = "本地参数验证失败";
    static constexpr const char* kNothingToSend = "没有填写内容";
    static constexpr const char* kSent = "发送成功";
    // Where a comment is POSTed unless the object's kind has its own path.
    static constexpr const char* kCommentsApi = "comments";

    // The cache entry of an object's comments: objects of different kinds
    // may share an id, so the kind is part of the key. Every screen that
    // caches a comment list (the post-detail screens too) goes through it.
    static std::string commentCacheKey(const std::string& objectType, const std::string& objectId);

    // The cached list at once (when there is one), then the server's; the
    // done block may run twice. Nothing without an id and a kind.
    static void queryCommentsWithObjectId(const std::string& objectId, const std::string& objectType, DoneBlock done);
    static std::optional<Json> loadLocalCommentInfo(const std::string& objectId, const std::string& objectType);
    static void saveLocalCommentInfo(const std::string& objectId, const std::string& objectType, const std::string& json);
    // The cached list without the comment, stored again when it held it.
    static std::optional<Json> deleteFromLocalCacheWithCommentOfId(const std::string& commentId,
                                                                   const std::string& objectId,
                                                                   const std::string& objectType);

    // --- The composer ---
    static std::shared_ptr<QZGetTextAndFileAndPhotoViewController> commentToReport(
        const std::string& objectId, const std::string& objectType, std::int64_t inputMode, SendBeginBlock begin,
        SendFinishBlock finish);
    static std::shared_ptr<QZGetTextAndFileAndPhotoViewController> commentToComment(
        const std::shared_ptr<QZComments>& comment, const std::string& objectId, const std::string& objectType,
        std::int64_t inputMode, SendBeginBlock begin, SendFinishBlock finish);
    // Nothing (and a message) without network or without an id and a kind.
    // The comment goes to `postApi`.
    static std::shared_ptr<QZGetTextAndFileAndPhotoViewController> commentToCommentOfId(
        const std::optional<std::string>& commentId, const std::optional<std::string>& commentCreatedById,
        const std::string& objectId, const std::string& objectType, std::int64_t inputMode, SendBeginBlock begin,
        SendFinishBlock finish, const std::string& postApi = kCommentsApi);
    // The content members of a comment request; nothing when there is
    // nothing to send. The hint text is never sent as the content.
    static std::optional<Json> getCommentParamForGetTextStuffViewController(
        const QZGetTextAndFileAndPhotoViewController& composer);
};

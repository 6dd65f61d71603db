/*
 * Builds chat messages from server JSON or a stored record, answers questions about their content,
 * and prepares them for sending. The content lives twice, as the text content_ and as its parsed
 * form contentDict_; setContent refreshes both, and most content queries read the parsed form.
 * While media is uploaded, msgContent_ is an editable third form, written back to the text by
 * updateContentFromSend. The request text is a snapshot: updateJsonToSend has to run after the
 * last change to the content, or the old content is what it holds.
 */
#include "chat/Status.h"

#include <algorithm>
#include <cstdio>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/categories/StringToNumber.h"
#include "chat/MsgContent.h"
#include "chat/MsgStoreHook.h"
#include "contacts/QPAddressBookUser.h"
#include "files/WorkFile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/Image.h"

namespace {

// A member as text: its default when missing or null, else its description
// (a number as its decimal text).
std::string memberText(const Json& dict, const char* key, const std::string& fallback)
{
    const auto it = dict.find(key);
    // A key that is present but null counts as missing, so callers get the default for both. An
    // empty string is a value and is returned as it is.
    if (it == dict.end() || it->is_null())
        return fallback;
    return jsonDescription(*it);
}

std::string millisecondsText(double milliseconds)
{
    // "%f" writes plain digits with six decimals and no exponent, so 1700000000000 becomes
    // "1700000000000.000000". The text is cut off if it would not fit the buffer.
    char text[64];
    std::snprintf(text, sizeof text, "%f", milliseconds);
    return text;
}

// The directory's name of a company user; "" for an unknown one.
std::string senderFullName(const std::string& userId)
{
    return QPAddressBookUser::getUserWithId(userId)->fullName();
}

} // namespace

// Starts with an empty object, so lookups on a message whose content was never set find no members
// instead of meeting a null value.
Status::Status() : contentDict_(Json::object()) { }

// --- Building ---

StatusPtr Status::statusWithJsonDictionary(const Json& dictionary)
{
    // Anything but a JSON object yields null, so callers must check the result, as fromItems does.
    if (!isDictionary(dictionary))
        return nullptr;
    auto msg = std::make_shared<Status>();
    // A missing id becomes "0", not "". Only an id the server sends as an empty string stays
    // empty.
    msg->statusId_ = memberText(dictionary, "id", "0");
    msg->title_ = memberText(dictionary, "title", "[TITLE]");
    msg->created_at_ = memberText(dictionary, "createdAt", "");
    msg->contentType_ = memberText(dictionary, "contentType", "0");
    msg->uuid_ = memberText(dictionary, "uuid", "");
    msg->setContent(memberText(dictionary, "content", ""));
    msg->username_ = memberText(dictionary, "name", kDefaultSenderName);
    msg->sourceId_ = memberText(dictionary, "sourceId", "0");
    msg->targetId_ = memberText(dictionary, "targetId", "0");
    msg->sourceType_ = memberText(dictionary, "sourceType", "2");
    msg->targetType_ = memberText(dictionary, "targetType", "2");

    // Has to come before the played_ choice below, which reads created_at_ as a number. A message
    // without a time is dated by this device's clock.
    if (msg->created_at_.empty()) {
        // The server's fault is reported by the message id alone: the content
        // is the users' conversation and never leaves it as a report.
        sendFeedback("Wrong: message created_at from server is nil: " +
                     jsonStringFromObject(Json { { "id", msg->statusId_ } }));
        msg->created_at_ = millisecondsText(platform::RunLoop::main().now() * 1000);
    }

    // The directory's name replaces the "name" member read above. Since a missing sourceType
    // defaults to "2", such messages take this path too.
    if (msg->sourceType_ == "2")
        msg->username_ = senderFullName(msg->sourceId_);

    // Messages from before this device first ran the app never show as unheard.
    if (msg->sourceId_.empty() || QZUser::isCurrentUser(msg->sourceId_))
        msg->played_ = 1;
    else
        msg->played_ = doubleValue(msg->created_at_) < MsgStoreHook::firstRunTime() ? 1 : 0;

    // What comes from the server has already been delivered, so it starts as sent.
    msg->syncStatus_ = kSyncSent;
    return msg;
}

// Keeps the order of the array and does not remove duplicates. Input that is not an array gives an
// empty list.
std::vector<StatusPtr> Status::fromItems(const Json& array)
{
    std::vector<StatusPtr> messages;
    if (!isArray(array))
        return messages;
    messages.reserve(array.size());
    for (const auto& item : array) {
        auto msg = statusWithJsonDictionary(item);
        // Drops entries that are not objects and those whose id is explicitly empty. An entry with
        // no id at all passes, because it was given "0".
        if (msg && !msg->statusId_.empty())
            messages.push_back(std::move(msg));
    }
    return messages;
}

// The parsed content is copied along with the text, so the pair stays in step without parsing
// again. msgContent_ and jsonToSend_ are not carried over: the copy's first UpdateResInfo rebuilds
// the former from content_, and updateJsonToSend must run to fill the latter.
StatusPtr Status::copy() const
{
    auto msg = std::make_shared<Status>();
    msg->statusId_ = statusId_;
    msg->created_at_ = created_at_;
    msg->content_ = content_;
    msg->contentType_ = contentType_;
    msg->uuid_ = uuid_;
    msg->username_ = username_;
    msg->unread_ = unread_;
    msg->sourceId_ = sourceId_;
    msg->targetId_ = targetId_;
    msg->title_ = title_;
    msg->sourceType_ = sourceType_;
    msg->targetType_ = targetType_;
    msg->contentDict_ = contentDict_;
    msg->syncStatus_ = syncStatus_;
    return msg;
}

Json Status::proxyForJson() const
{
    return Json {
        { "id", statusId_ },
        { "createdAt", created_at_ },
        { "content", content_ },
        { "contentType", contentType_ },
        { "uuid", uuid_ },
        { "name", username_ },
        { "unread", unread_ },
        { "sourceId", sourceId_ },
        { "targetId", targetId_ },
        { "title", title_ },
        { "sourceType", sourceType_ },
        { "targetType", targetType_ },
    };
}

// Adds the sync state on top of proxyForJson, which leaves it out. initWithCoder reads the same
// keys back, so a key renamed in one place must be renamed in the other.
Json Status::encodeWithCoder() const
{
    Json coder = proxyForJson();
    coder["syncStatus"] = syncStatus_;
    return coder;
}

// Restores a stored record without the defaults, the directory lookup or the missing-time report
// that statusWithJsonDictionary applies. The name and sync state are those that were stored.
StatusPtr Status::initWithCoder(const Json& coder)
{
    if (!isDictionary(coder))
        return nullptr;
    auto msg = std::make_shared<Status>();
    msg->statusId_ = jsonStringAtPath(coder, "id");
    msg->created_at_ = jsonStringAtPath(coder, "createdAt");
    msg->setContent(jsonStringAtPath(coder, "content"));
    msg->contentType_ = jsonStringAtPath(coder, "contentType");
    msg->uuid_ = jsonStringAtPath(coder, "uuid");
    msg->username_ = jsonStringAtPath(coder, "name");
    msg->unread_ = jsonStringAtPath(coder, "unread");
    msg->sourceId_ = jsonStringAtPath(coder, "sourceId");
    msg->targetId_ = jsonStringAtPath(coder, "targetId");
    msg->title_ = jsonStringAtPath(coder, "title");
    msg->sourceType_ = jsonStringAtPath(coder, "sourceType");
    msg->targetType_ = jsonStringAtPath(coder, "targetType");
    const auto state = jsonIntegerAtPath(coder, "syncStatus", kSyncNotSet);
    // A stored number outside the known states falls back to kSyncNotSet, and the range is checked
    // before narrowing to int, so a huge value cannot wrap into a valid state.
    msg->syncStatus_ = state >= kSyncNotSet && state <= kSyncFailed ? static_cast<int>(state) : kSyncNotSet;
    return msg;
}

// --- Content and publishing ---

void Status::setContent(std::string v)
{
    // The text is stored first and then parsed from the member, since v has been moved from by
    // then.
    content_ = std::move(v);
    contentDict_ = dictionaryWithJsonString(content_);
}

void Status::updateContentFromSend()
{
    // Without an editable form there is nothing newer than content_, so a received message keeps
    // its text untouched.
    if (msgContent_)
        setContent(msgContent_->buildContent());
}

void Status::UpdateResInfo(const std::string& mediaId, std::int64_t length)
{
    // The editable form is built from content_ only the first time; later calls keep changing the
    // same object, so earlier edits survive.
    if (!msgContent_)
        msgContent_ = contentForUpload();
    msgContent_->setMediaId(mediaId);
    msgContent_->setLength(length);
    updateContentFromSend();
}

void Status::UpdateResInfo(const std::string& mediaId, std::int64_t length, const std::string& fileUrl,
                           const std::string& fileType)
{
    // Works as the shorter overload does, but also records the address and file type, which that
    // one leaves as they were.
    if (!msgContent_)
        msgContent_ = contentForUpload();
    msgContent_->setMediaId(mediaId);
    msgContent_->setLength(length);
    msgContent_->setUrl(fileUrl);
    msgContent_->setFileType(fileType);
    updateContentFromSend();
}

std::shared_ptr<MsgContent> Status::contentForUpload() const
{
    auto content = MsgContent::msgContentFromJson(content_);
    // The general reader's result is kept unless the message is a document that it did not
    // recognise as a file and whose parsed content is an object to read from.
    if (!isDocument() || content->contentType() == MsgContent::File || !isDictionary(contentDict_))
        return content;
    // A file that was uploaded before carries the reported file type in
    // "type", which the general reader takes for no kind at all; reading it
    // as a text would lose the file's name and address on the next upload.
    content = std::make_shared<MsgContent>();
    content->setContentType(MsgContent::File);
    content->setLength(integerValue(jsonStringAtPath(contentDict_, "length")));
    content->setFileName(jsonStringAtPath(contentDict_, "name"));
    content->setMediaId(jsonStringAtPath(contentDict_, "id"));
    content->setUrl(jsonStringAtPath(contentDict_, "url"));
    // Only a real file type is passed on: "pdf" is set, while "4" or an empty type leaves the new
    // content's file type unset.
    const std::string type = jsonStringAtPath(contentDict_, "type");
    if (!type.empty() && type != "4")
        content->setFileType(type);
    return content;
}

void Status::updateJsonToSend()
{
    // The message's own id goes out as the uuid, replacing any uuid held before.
    uuid_ = statusId_;
    const QZUser& user = QZUser::currentUser();
    // The message content goes in as text, so it ends up as a JSON string inside the outer JSON
    // rather than as a nested object. A user without an organization sends an empty tenantId.
    const Json content {
        { "userid", user.userId() },
        { "targetId", targetId_ },
        { "targetType", targetType_ },
        { "content", content_ },
        { "contentType", contentType_ },
        { "uuid", uuid_ },
        { "sourceId", sourceId_ },
        { "sourceType", sourceType_ },
        { "tenantId", user.organizationId().value_or("") },
    };
    jsonToSend_ = jsonStringFromObject(Json { { "action", "messages/add" }, { "content", content } });
}

// --- Queries ---

std::string Status::getText() const
{
    if (isImage())
        return "[图片]";
    if (isDocument())
        return "[文件]" + getDocName();
    if (isAudio())
        return "[语音]";
    if (isText())
        return jsonStringAtPath(contentDict_, "text");
    // An unknown kind still shows its "text" member if it has one; the notice to update the app
    // appears only when there is none.
    if (isDictionary(contentDict_)) {
        const auto it = contentDict_.find("text");
        if (it != contentDict_.end() && !it->is_null())
            return jsonDescription(*it);
    }
    return "[不支持此类型的消息，请更新客户端]";
}

std::string Status::getResUrl() const
{
    // The id wins over the stored "url", so the address is built afresh whenever an id is known.
    const std::string resId = getResId();
    if (!resId.empty())
        return resourceUrl(resId);
    return jsonStringAtPath(contentDict_, "url");
}

std::string Status::getResId() const
{
    return jsonStringAtPath(contentDict_, "id");
}

std::string Status::getImgUrl(int sizeCode) const
{
    std::string base = getResUrl();
    if (base.empty())
        base = jsonStringAtPath(contentDict_, "imageUrl");
    // Returning here keeps an unknown address empty; otherwise a caller would get a bare "/small"
    // that looks like an address.
    if (base.empty())
        return "";
    // Code 1 turns an address X into "X/mid". Codes outside 0 to 2 give the address without a
    // suffix.
    switch (sizeCode) {
    case 0: return base + "/small";
    case 1: return base + "/mid";
    case 2: return base + "/big";
    default: return base;
    }
}

std::shared_ptr<platform::Image> Status::getImage()
{
    // Only a client-made id (a 36-character uuid) has a picture saved on
    // this device; the file name is confined to the picture folder there.
    if (platform::utf16Length(statusId_) > 30 && !(msgContent_ && msgContent_->image())) {
        // The loaded picture is kept in msgContent_, so later calls skip the disk. When none is
        // found nothing is remembered, and the next call tries again.
        if (auto image = loadChatImage(statusId_))
            msgContent_ = MsgContent::imageMsgContent(image);
    }
    return msgContent_ ? msgContent_->image() : nullptr;
}

std::int64_t Status::getWidth()
{
    // The size of the actual picture goes before the one stated in the content. This may load the
    // picture from disk, which is why the method is not const.
    if (auto image = getImage())
        return static_cast<std::int64_t>(image->size().width);
    return integerValue(jsonStringAtPath(contentDict_, "width"));
}

std::int64_t Status::getHeight()
{
    if (auto image = getImage())
        return static_cast<std::int64_t>(image->size().height);
    return integerValue(jsonStringAtPath(contentDict_, "height"));
}

std::string Status::getImgLength() const
{
    // A length of 0 in the editable form counts as not known yet, and the stored content is asked
    // instead.
    if (msgContent_ && msgContent_->length() != 0)
        return std::to_string(msgContent_->length());
    if (isAbsent(contentDict_))
        return "0";
    return jsonStringAtPath(contentDict_, "length");
}

std::string Status::getDocName() const { return jsonStringAtPath(contentDict_, "name"); }
std::string Status::getDocSize() const { return jsonStringAtPath(contentDict_, "length"); }
std::string Status::getLength() const { return jsonStringAtPath(contentDict_, "length"); }
std::string Status::getAudioType() const { return jsonStringAtPath(contentDict_, "audioType"); }
double Status::getDuration() const { return jsonDoubleAtPath(contentDict_, "duration", 0); }

std::shared_ptr<WorkFile> Status::getWorkFile() const
{
    return std::make_shared<WorkFile>(Json {
        { "name", getDocName() }, { "url", getResUrl() }, { "id", getResId() }, { "length", getDocSize() } });
}

std::string Status::getChatId() const
{
    // A one-to-one message to me belongs to the sender's conversation.
    const std::string me = QZUser::currentUser().userId();
    // With me as "9", a message from "5" to "9" gives "5", and my answer from "9" to "5" also
    // gives "5", so both sides share one conversation. The check for an empty user id stops an
    // empty target from matching when no user is known.
    if (!me.empty() && targetId_ == me)
        return sourceId_;
    return targetId_;
}

std::string Status::getDefaultLogo() const
{
    return targetType_ == "7" ? "plus_icon_assistant" : "man100";
}

bool Status::isFromLocal() const
{
    // Judged by length alone: a 36-character uuid made on the client passes, an id of 20
    // characters or fewer does not.
    return platform::utf16Length(statusId_) > 20;
}

bool Status::isFromMe() const
{
    return QZUser::isCurrentUser(sourceId_);
}

void Status::CacheResource() const
{
    if (!isAudio())
        return;
    MsgStoreHook::cacheFile(getResUrl(), longLongValue(getLength()));
}

std::vector<StatusPtr> Status::sortByCreatedAt(std::vector<StatusPtr> messages)
{
    // Times are read once; null entries have no time and go last.
    std::vector<std::pair<long long, StatusPtr>> keyed;
    keyed.reserve(messages.size());
    std::vector<StatusPtr> nulls;
    for (auto& msg : messages) {
        // Reading the time and moving the pointer in one call is sound: std::move is only a cast,
        // and the pointer is taken inside emplace_back, after the time was read.
        if (msg)
            keyed.emplace_back(longLongValue(msg->created_at_), std::move(msg));
        else
            nulls.push_back(nullptr);
    }
    // Times compare as numbers, so "9" comes before "10", which as text would be the other way
    // round. The stable sort keeps messages with equal times in the order they came.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<StatusPtr> sorted;
    sorted.reserve(keyed.size() + nulls.size());
    for (auto& entry : keyed)
        sorted.push_back(std::move(entry.second));
    sorted.insert(sorted.end(), nulls.begin(), nulls.end());
    return sorted;
}

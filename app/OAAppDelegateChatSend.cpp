// The chat send pipeline: what the user sends becomes a stored message that
// is uploaded where it carries media, published, and kept moving until the
// server acknowledges it or it is given up as failed.
#include "OAAppDelegate.h"

#include <cstdio>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "ChatUnreadBadges.h"
#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/DeviceIdentifier.h"
#include "SDK/categories/PerformBlockAfterDelay.h"
#include "SDK/categories/StringToNumber.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/mqtt/MosquittoClient.h"
#include "chat/MsgContent.h"
#include "chat/Status.h"
#include "chat/Thread.h"
#include "contacts/Contact.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"
#include "files/OAFileCenterFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AlertController.h"
#include "shell/QZPlaceholderViewController.h"
#include "store/ChatStoreHook.h"
#include "store/ImageCache.h"
#include "store/LocalCache.h"

namespace chatsend {

using StatusPtr = std::shared_ptr<Status>;
using ThreadPtr = std::shared_ptr<Thread>;

// Messages in flight, by id: being uploaded, or published and waiting for
// their fallback. The send queue leaves them alone, so that an
// acknowledgement or an echo of another message, which runs the queue, does
// not publish them a second time. Main thread only.
struct Flight {
    bool uploading = false;
    // Main loop clock.
    double since = 0;
};
struct State {
    std::unordered_map<std::string, Flight> inFlight;
    // When each unacknowledged message was first published or its upload
    // first tried (main loop clock).
    std::unordered_map<std::string, double> firstPublishedAt;
};
State& state()
{
    static State s;
    return s;
}

double nowSeconds()
{
    return platform::RunLoop::main().now();
}

std::string fallbackKey(const std::string& msgId)
{
    return "chatSend.ackFallback." + msgId;
}

// The ids this device makes: a 36-character uuid. Only these name local
// files; a server's id never becomes part of a path.
bool isUuidForm(const std::string& id)
{
    if (id.size() != 36)
        return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

std::string voicePathOf(const std::string& msgId)
{
    return chatImageCacheDirectory() + "/" + msgId + ".mp3";
}

StatusPtr newOutgoing(const ThreadPtr& thread, const char* contentType, std::shared_ptr<MsgContent> content,
    std::string username, int played, std::string id = getUniqueStrByUUID())
{
    auto& user = QZUser::currentUser();
    auto msg = std::make_shared<Status>();
    msg->setStatusId(std::move(id));
    char created[64];
    std::snprintf(created, sizeof created, "%f", nowSeconds() * 1000);
    msg->setCreated_at(created);
    msg->setSourceId(user.userId());
    msg->setSourceType("2");
    msg->setTargetId(thread->targetId());
    msg->setTargetType(thread->targetType());
    msg->setSyncStatus(Status::kSyncSending);
    msg->setTmSend(nowSeconds());
    msg->setContentType(contentType);
    msg->setMsgContent(std::move(content));
    msg->setUsername(std::move(username));
    msg->setPlayed(played);
    msg->updateContentFromSend();
    return msg;
}

bool canSendTo(const ThreadPtr& thread)
{
    return thread && !thread->targetId().empty() && !thread->targetType().empty();
}

// The acknowledgement entry without a server id: the room looks the message
// up 3 s later and resends it while it is still unacknowledged.
void reportNotDelivered(const std::string& msgId)
{
    if (auto& ack = ChatStoreHook::shared().onReceiveMsgACK; ack && !msgId.empty())
        ack(msgId, "", "");
}

void markFailed(const StatusPtr& stored)
{
    auto& store = LocalCache::instance();
    stored->setSyncStatus(Status::kSyncFailed);
    store.updateMessageById(stored);
    const std::string chatId = stored->getChatId();
    store.updateChatLastMsgById(chatId);
    store.notifyChatChanged(chatId);
    store.notifyMsgsChanged();
    // What waited behind it goes on without it; on a later turn, as this may
    // run inside a walk of the conversation's queue.
    platform::RunLoop::main().post([chatId] { LocalCache::instance().sendWaitingMsgs(chatId); });
}

// Connected and subscribed: a publish can be acknowledged.
bool channelUp()
{
    auto self = OAAppDelegate::currentAppDelegate();
    auto* client = self ? self->getMosquittoClient() : nullptr;
    return client && client->isConnected() && self->isMqttSubscribed();
}

void askForConnection()
{
    auto self = OAAppDelegate::currentAppDelegate();
    auto* client = self ? self->getMosquittoClient() : nullptr;
    if (self && (!client || !client->isConnected()))
        self->makeMqttConnect();
}

bool publishedHere(const std::string& msgId)
{
    const auto& flights = state().inFlight;
    const auto it = flights.find(msgId);
    return it != flights.end() && !it->second.uploading;
}

// Every older message of the conversation that is still sending has been
// published on this connection: one published now reaches the server after
// them (one connection keeps its order).
bool olderOnesPublishedHere(const std::string& msgId)
{
    for (const auto& older : LocalCache::instance().olderSendingMsgIds(msgId))
        if (!publishedHere(older))
            return false;
    return true;
}

void ackFallback(const std::string& msgId)
{
    auto& s = state();
    s.inFlight.erase(msgId);
    auto stored = LocalCache::instance().queryMsgById(msgId);
    if (!stored || stored->isSendOK()) {
        // Acknowledged meanwhile (renamed to its server id) or deleted.
        s.firstPublishedAt.erase(msgId);
        return;
    }
    const auto first = s.firstPublishedAt.find(msgId);
    // Failed meanwhile (the store's sweep): it waits for "重发".
    if (stored->syncStatus() == Status::kSyncFailed) {
        if (first != s.firstPublishedAt.end())
            s.firstPublishedAt.erase(first);
        return;
    }
    if (first != s.firstPublishedAt.end() && nowSeconds() - first->second >= OAAppDelegate::kSendingTimeout) {
        s.firstPublishedAt.erase(first);
        markFailed(stored);
        return;
    }
    reportNotDelivered(msgId);
}

int64_t uploadedLength(const Json& data)
{
    return longLongValue(jsonStringAtPath(data, "length"));
}

// The reply of a finished upload names the stored file by "id" and "length".
bool isUploaded(const Json& data, const std::optional<std::string>& message)
{
    return !message && !jsonStringAtPath(data, "id").empty() && !jsonStringAtPath(data, "length").empty();
}

// Whether the upload may go on with the message: it is still stored (the
// user may have deleted it meanwhile).
bool stillStored(const std::string& msgId)
{
    return LocalCache::instance().queryMsgById(msgId) != nullptr;
}

void beginUpload(const std::string& msgId)
{
    auto& s = state();
    s.inFlight[msgId] = { true, nowSeconds() };
    s.firstPublishedAt.emplace(msgId, nowSeconds());
}

// A failed upload goes the way of a missing acknowledgement, tried again 3 s
// later, until the message has been on its way for 300 s: then it is failed
// and waits for "重发" (offline, uploads fail at once and would go on every
// 3 s for ever).
void uploadFailed(const std::string& msgId)
{
    auto& s = state();
    auto stored = LocalCache::instance().queryMsgById(msgId);
    if (!stored || stored->syncStatus() == Status::kSyncFailed)
        return;
    const auto first = s.firstPublishedAt.find(msgId);
    if (first != s.firstPublishedAt.end() && nowSeconds() - first->second >= OAAppDelegate::kSendingTimeout) {
        s.firstPublishedAt.erase(first);
        markFailed(stored);
        return;
    }
    reportNotDelivered(msgId);
}

void endUpload(const std::string& msgId)
{
    auto& flights = state().inFlight;
    if (auto it = flights.find(msgId); it != flights.end() && it->second.uploading)
        flights.erase(it);
}

void uploadImage(const StatusPtr& msg, const std::shared_ptr<platform::Image>& image)
{
    const std::string msgId = msg->statusId();
    beginUpload(msgId);
    uploadLocalFile(chatImageCachePath(msgId), "image/jpeg",
        [msg, msgId, image](const Json& data, const std::optional<std::string>& message,
            const std::optional<std::string>&) {
            endUpload(msgId);
            if (!stillStored(msgId)) {
                removeChatImage(msgId);
                return;
            }
            if (!isUploaded(data, message)) {
                uploadFailed(msgId);
                return;
            }
            const std::string mediaId = jsonStringAtPath(data, "id");
            const std::string url = resourceUrl(mediaId);
            msg->UpdateResInfo(mediaId, uploadedLength(data), url, jsonStringAtPath(data, "type"));
            LocalCache::instance().updateMessageById(msg);
            if (image) {
                performBlockOnBackground([image, url, cache = ImageCache::sharedCacheHandle()] {
                    cache->storeImageForURL(image, url);
                    cache->storeImageForURL(OAAppDelegate::scaleChatImage(image), url + "/mid");
                });
            }
            removeChatImage(msgId);
            OAAppDelegate::mqtt_sendMessage(msg);
        },
        [msg](float fraction, float) {
            if (auto& update = OAAppDelegate::chatRoomUpdateMsgPercent)
                update(msg, fraction);
        });
}

// Voice recordings and shared files: uploaded, recorded in the message, the
// local file handed to the file cache under its new address, published.
void uploadFile(const StatusPtr& msg, const std::string& path, const std::string& contentType, bool withFileInfo)
{
    const std::string msgId = msg->statusId();
    beginUpload(msgId);
    uploadLocalFile(path, contentType,
        [msg, msgId, path, withFileInfo](const Json& data, const std::optional<std::string>& message,
            const std::optional<std::string>&) {
            endUpload(msgId);
            if (!stillStored(msgId))
                return;
            if (!isUploaded(data, message)) {
                uploadFailed(msgId);
                return;
            }
            const std::string mediaId = jsonStringAtPath(data, "id");
            const std::string url = resourceUrl(mediaId);
            if (withFileInfo)
                msg->UpdateResInfo(mediaId, uploadedLength(data), url, jsonStringAtPath(data, "type"));
            else
                msg->UpdateResInfo(mediaId, uploadedLength(data));
            auto& store = LocalCache::instance();
            store.updateMessageById(msg);
            store.CacheLocalFileForUrl(path, url);
            OAAppDelegate::mqtt_sendMessage(msg);
        },
        nullptr);
}

// A shared file's content keeps its local path as "url" until it is
// uploaded: such a message is never published as it is.
std::string localPathOfSharedFile(const Status& msg)
{
    if (!msg.getResId().empty())
        return {};
    const std::string url = jsonStringAtPath(msg.contentDict(), "url");
    return url.empty() || url.find("://") != std::string::npos ? std::string() : url;
}

bool isSharedFileNotUploaded(const Status& msg)
{
    return msg.isDocument() && msg.getResId().empty();
}

// Whether resendNow has anything to publish or upload for the message.
bool hasSomethingToSend(const Status& msg)
{
    const std::string& msgId = msg.statusId();
    if (msg.isText())
        return true;
    if (msg.isDocument()) {
        if (!isSharedFileNotUploaded(msg))
            return true;
        const std::string path = localPathOfSharedFile(msg);
        return !path.empty() && localFileExists(path);
    }
    if (msg.isImage())
        return !msg.getImgUrl(3).empty() || (isUuidForm(msgId) && localFileExists(chatImageCachePath(msgId)));
    if (msg.isAudio())
        return !msg.getResUrl().empty() || (isUuidForm(msgId) && localFileExists(voicePathOf(msgId)));
    return false;
}

void resendNow(const StatusPtr& msg)
{
    const std::string msgId = msg->statusId();
    if (msg->isText()) {
        OAAppDelegate::mqtt_sendMessage(msg);
    } else if (msg->isDocument()) {
        if (!isSharedFileNotUploaded(*msg)) {
            OAAppDelegate::mqtt_sendMessage(msg);
            return;
        }
        const std::string path = localPathOfSharedFile(*msg);
        if (!path.empty() && localFileExists(path))
            OAAppDelegate::sendShareFileMsg(path, 0, msg, nullptr);
    } else if (msg->isImage()) {
        if (!msg->getImgUrl(3).empty()) {
            OAAppDelegate::mqtt_sendMessage(msg);
        } else if (!isUuidForm(msgId)) {
            return;
        } else if (localFileExists(chatImageCachePath(msgId))) {
            OAAppDelegate::sendImageMsg(nullptr, msg, nullptr, true);
        } else {
            auto& store = LocalCache::instance();
            store.removeMessageById(msgId);
            store.updateChatLastMsgById(msg->getChatId());
            store.notifyChatChanged(msg->getChatId());
        }
    } else if (msg->isAudio()) {
        if (!msg->getResUrl().empty())
            OAAppDelegate::mqtt_sendMessage(msg);
        else if (isUuidForm(msgId) && localFileExists(voicePathOf(msgId)))
            OAAppDelegate::sendAudioMsg(voicePathOf(msgId), 0, msg, nullptr);
    }
}

// The target type a forward or a file goes to a contact with; "" when none.
std::string targetTypeForForward(const std::string& targetId)
{
    if (ContactLookup::getUserWithId(targetId))
        return "2";
    if (ContactLookup::getChatGroupWithId(targetId))
        return "1";
    if (auto department = ContactLookup::getDepartWithId(targetId)) {
        const std::string me = QZUser::currentUser().userId();
        for (const auto& member : department->members())
            if (!me.empty() && member == me)
                return "11";
    }
    return {};
}

} // namespace chatsend

using namespace chatsend;

std::shared_ptr<Status> OAAppDelegate::sendTextMsg(const std::string& text, const std::shared_ptr<Thread>& thread)
{
    if (!canSendTo(thread))
        return nullptr;
    auto msg = newOutgoing(thread, "0", MsgContent::textMsgContent(text), QZUser::currentUser().fullname(), 0);
    LocalCache::instance().insertStatusMsgs({ msg });
    mqtt_sendMessage(msg);
    return msg;
}

std::shared_ptr<Status> OAAppDelegate::sendDocMsg(const OAFileCenterFile& file, const std::shared_ptr<Thread>& thread)
{
    if (!canSendTo(thread))
        return nullptr;
    auto msg = newOutgoing(thread, "4", MsgContent::fileMsgContent(file), QZUser::currentUser().fullname(), 0);
    LocalCache::instance().insertStatusMsgs({ msg });
    mqtt_sendMessage(msg);
    return msg;
}

std::shared_ptr<Status> OAAppDelegate::sendDocMsgToContact(const OAFileCenterFile& file, const Contact& contact)
{
    // Every member of what is published must be there, the target type too:
    // a contact of another kind has none.
    const char* targetType = nullptr;
    switch (contact.contactType()) {
    case Contact::kTypeUser: targetType = "2"; break;
    case Contact::kTypeDepartment: targetType = "11"; break;
    case Contact::kTypeChatGroup: targetType = "1"; break;
    default: return nullptr;
    }
    auto thread = std::make_shared<Thread>();
    thread->setTargetId(contact.cid());
    thread->setTargetType(targetType);
    return sendDocMsg(file, thread);
}

std::shared_ptr<Status> OAAppDelegate::sendImageMsg(const std::shared_ptr<platform::Image>& image,
    const std::shared_ptr<Status>& repost, const std::shared_ptr<Thread>& thread, bool startNow)
{
    auto& store = LocalCache::instance();
    if (repost) {
        const std::string msgId = repost->statusId();
        if (!isUuidForm(msgId))
            return nullptr;
        auto picture = platform::Image::fromFile(chatImageCachePath(msgId));
        repost->setSyncStatus(Status::kSyncSending);
        if (!repost->msgContent())
            repost->setMsgContent(MsgContent::msgContentFromJson(repost->content()));
        if (picture && repost->msgContent()->contentType() == MsgContent::Picture)
            repost->msgContent()->setImage(picture);
        store.updateMessageById(repost);
        if (startNow)
            uploadImage(repost, picture);
        return nullptr;
    }
    if (!image || !canSendTo(thread))
        return nullptr;
    auto msg = newOutgoing(thread, "1", MsgContent::imageMsgContent(image), "我", 0);
    saveChatImage(msg->statusId(), *image);
    store.insertStatusMsgs({ msg });
    if (startNow)
        uploadImage(msg, image);
    return msg;
}

std::shared_ptr<Status> OAAppDelegate::sendAudioMsg(const std::string& path, double duration,
    const std::shared_ptr<Status>& repost, const std::shared_ptr<Thread>& thread)
{
    auto& store = LocalCache::instance();
    if (repost) {
        repost->setSyncStatus(Status::kSyncSending);
        store.updateMessageById(repost);
        uploadFile(repost, path, "audio/mpeg3", false);
        return nullptr;
    }
    const std::string msgId = fileBaseName(path);
    // The recording is named after a new uuid, which becomes the message id.
    if (!isUuidForm(msgId) || !canSendTo(thread))
        return nullptr;
    auto msg = newOutgoing(thread, "2", MsgContent::audioMsgContent(duration), "我", 1, msgId);
    store.insertStatusMsgs({ msg });
    uploadFile(msg, path, "audio/mpeg3", false);
    return msg;
}

std::shared_ptr<Status> OAAppDelegate::sendShareFileMsg(const std::string& path, double,
    const std::shared_ptr<Status>& repost, const std::shared_ptr<Thread>& thread)
{
    auto& store = LocalCache::instance();
    const std::string contentType = mimeTypeOfFile(path).value_or("application/octet-stream");
    if (repost) {
        repost->setSyncStatus(Status::kSyncSending);
        store.updateMessageById(repost);
        uploadFile(repost, path, contentType, true);
        return nullptr;
    }
    if (!canSendTo(thread))
        return nullptr;
    OAFileCenterFile file;
    file.setFileID("");
    file.setFileSize(0);
    file.setFileName(fileNameFromPath(path));
    file.setFileUrl(path);
    auto msg = newOutgoing(thread, "4", MsgContent::fileMsgContent(file), "我", 1);
    store.insertStatusMsgs({ msg });
    uploadFile(msg, path, contentType, true);
    return msg;
}

void OAAppDelegate::mqtt_sendMessage(const std::shared_ptr<Status>& msg)
{
    if (!msg)
        return;
    // A shared file not uploaded yet carries its local path: never published.
    if (isSharedFileNotUploaded(*msg))
        return;
    msg->updateJsonToSend();
    if (!channelUp()) {
        // It waits in state 1 for the send queue after the next subscription.
        askForConnection();
    } else if (olderOnesPublishedHere(msg->statusId())) {
        if (auto self = currentAppDelegate())
            self->mqtt_sendMessage2(msg->jsonToSend(), msg->statusId());
    }
    // Otherwise it waits for the send queue, which the acknowledgement of
    // the older one (or its failure) runs.
    LocalCache::instance().notifyChatChanged(msg->getChatId());
}

void OAAppDelegate::mqtt_sendMessage2(const std::string& json, const std::string& msgId)
{
    if (!mosquittoClient_ || !mosquittoClient_->isConnected()) {
        // The message waits in state 1 for the send queue after the next
        // subscription.
        makeMqttConnect();
        return;
    }
    if (!msgId.empty()) {
        auto& s = state();
        s.inFlight[msgId] = { false, nowSeconds() };
        s.firstPublishedAt.emplace(msgId, nowSeconds());
        // One fallback per message: a new publish moves it on.
        platform::RunLoop::main().schedule(fallbackKey(msgId), kAckFallbackDelay, [msgId] { ackFallback(msgId); });
    }
    mosquittoClient_->publishString(json, ServerEnvironment::instance().msgTopic(),
        msgId.empty() ? std::nullopt : std::optional<std::string>(msgId));
}

bool OAAppDelegate::isMsgInFlight(const std::string& msgId)
{
    auto& flights = state().inFlight;
    const auto it = flights.find(msgId);
    if (it == flights.end())
        return false;
    // An upload whose completion never came (a refused chunk ends it
    // silently) no longer holds the message back once the store has given
    // up on it.
    if (it->second.uploading && nowSeconds() - it->second.since >= kSendingTimeout) {
        flights.erase(it);
        return false;
    }
    return true;
}

void OAAppDelegate::resendMsg(const std::shared_ptr<Status>& msg)
{
    if (!msg || isMsgInFlight(msg->statusId()))
        return;
    const std::string msgId = msg->statusId();
    // The stored state decides: a sent message needs nothing, a failed one
    // waits for "重发".
    auto& store = LocalCache::instance();
    const auto stored = store.queryMsgById(msgId);
    if (!stored || stored->syncStatus() == Status::kSyncSent || stored->syncStatus() == Status::kSyncFailed)
        return;
    // Its turn comes when the older ones are on their way (their upload,
    // too, goes first).
    if (!olderOnesPublishedHere(msgId)) {
        askForConnection();
        return;
    }
    const bool sendable = hasSomethingToSend(*stored);
    resendNow(msg);
    if (sendable)
        return;
    // Its local file is gone and there is nothing to send: failed, it no
    // longer holds up the messages sent after it.
    if (const auto again = store.queryMsgById(msgId); again && again->syncStatus() == Status::kSyncSending)
        markFailed(again);
}

void OAAppDelegate::chatChannelLost()
{
    auto& flights = state().inFlight;
    // Uploads go over HTTP and carry on; a publish on the lost connection
    // may never have reached the broker.
    for (auto it = flights.begin(); it != flights.end();)
        it = it->second.uploading ? std::next(it) : flights.erase(it);
}

void OAAppDelegate::chatChannelSubscribed()
{
    chatChannelLost();
    LocalCache::instance().sendAllMsgs();
}

void OAAppDelegate::resendMsgByUser(const std::shared_ptr<Status>& msg)
{
    if (!msg)
        return;
    const std::string msgId = msg->statusId();
    auto& flights = state().inFlight;
    if (auto it = flights.find(msgId); it != flights.end() && it->second.uploading && isMsgInFlight(msgId))
        return;
    auto& store = LocalCache::instance();
    const auto stored = store.queryMsgById(msgId);
    if (!stored || stored->isSendOK())
        return;
    // A new start: another 300 s before it is given up again.
    state().firstPublishedAt.erase(msgId);
    if (stored->syncStatus() == Status::kSyncFailed && hasSomethingToSend(*stored)) {
        // Back in the conversation's queue: behind an older message not yet
        // published here it can only wait, and the queue hands on only
        // messages still sending. Its send time restarts too, or the store's
        // sweep would fail it again at once.
        msg->setSyncStatus(Status::kSyncSending);
        msg->setTmSend(nowSeconds());
        store.updateMessageById(msg);
        const std::string chatId = msg->getChatId();
        store.updateChatLastMsgById(chatId);
        store.notifyChatChanged(chatId);
        store.notifyMsgsChanged();
    }
    resendNow(msg);
}

std::vector<std::string> OAAppDelegate::fowardMsg(const std::shared_ptr<Status>& msg,
    const std::vector<std::string>& targetIds)
{
    std::vector<std::string> notSent;
    if (!msg)
        return targetIds;
    auto& store = LocalCache::instance();
    for (const auto& targetId : targetIds) {
        const std::string targetType = targetId.empty() ? std::string() : targetTypeForForward(targetId);
        if (targetType.empty()) {
            notSent.push_back(targetId);
            continue;
        }
        auto copy = std::make_shared<Status>();
        copy->setStatusId(getUniqueStrByUUID());
        char created[64];
        std::snprintf(created, sizeof created, "%f", nowSeconds() * 1000);
        copy->setCreated_at(created);
        copy->setTitle(msg->title());
        copy->setContentType(msg->contentType());
        copy->setContent(msg->content());
        copy->setSourceId(QZUser::currentUser().userId());
        copy->setUsername("我");
        copy->setSourceType("2");
        copy->setTargetId(targetId);
        copy->setTargetType(targetType);
        copy->setSyncStatus(Status::kSyncSending);
        copy->setTmSend(nowSeconds());
        store.insertStatusMsgs({ copy });
        mqtt_sendMessage(copy);
        store.makeChatVisible(targetId);
        store.updateChatLastMsgById(targetId);
    }
    return notSent;
}

void OAAppDelegate::selectContactToSendFile(const std::shared_ptr<OAFileCenterFile>& file, std::function<void()> success)
{
    if (!file)
        return;
    ContactPickerRequest request;
    request.title = "选择联系人";
    request.selMulti = false;
    request.selGroup = true;
    request.needFavorite = false;
    request.completion = [file, success](const std::vector<std::string>& users,
                             const std::vector<std::string>& departments, const std::vector<std::string>& groups) {
        std::vector<std::string> ids = users;
        ids.insert(ids.end(), departments.begin(), departments.end());
        ids.insert(ids.end(), groups.begin(), groups.end());
        if (ids.size() != 1)
            return;
        Contact contact;
        contact.setCid(ids[0]);
        if (auto user = ContactLookup::getUserWithId(ids[0])) {
            contact.setContactType(Contact::kTypeUser);
            contact.setFullname(user->fullName());
        } else if (auto group = ContactLookup::getChatGroupWithId(ids[0])) {
            contact.setContactType(Contact::kTypeChatGroup);
            contact.setFullname(group->title());
        } else if (auto department = ContactLookup::getDepartWithId(ids[0])) {
            contact.setContactType(Contact::kTypeDepartment);
            contact.setFullname(department->fullName());
        } else {
            return;
        }
        auto alert = platform::AlertController::create("", "确定发送给“" + contact.fullname() + "”?",
            platform::AlertControllerStyle::Alert);
        alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
        alert->addAction(platform::AlertAction::create("确定", platform::AlertActionStyle::Default,
            [file, contact, success](platform::AlertAction&) {
                if (!sendDocMsgToContact(*file, contact))
                    return;
                LocalCache::instance().makeChatVisible(contact.cid());
                AlertBox::showMessage("已经发送给" + contact.fullname(), 2);
                if (success)
                    success();
            }));
        if (auto top = topMostViewController())
            top->presentViewController(alert, true);
    };
    openViewController(QZPlaceholderViewController::screenOrPlaceholder(kContactBookViewController, request, "选择联系人"));
}

std::shared_ptr<platform::Image> OAAppDelegate::scaleChatImage(const std::shared_ptr<platform::Image>& image)
{
    if (!image)
        return nullptr;
    const auto size = image->size();
    if (size.width <= kChatImageMidSide && size.height <= kChatImageMidSide)
        return image;
    const float factor = static_cast<float>(kChatImageMidSide) / static_cast<float>(std::max(size.width, size.height));
    return image->scaledTo({ size.width * factor, size.height * factor });
}

void OAAppDelegate::installChatSendPipeline()
{
    auto& chat = ChatStoreHook::shared();
    // The store hands on only messages still sending (a conversation's
    // waiting ones, oldest first), and the pipeline reports only those to the
    // room's acknowledgement entry: a failed message arriving here is one the
    // user asked to send again ("重发").
    auto resend = [](const std::shared_ptr<Status>& msg) {
        const auto stored = msg ? LocalCache::instance().queryMsgById(msg->statusId()) : nullptr;
        if (stored && stored->syncStatus() == Status::kSyncFailed)
            resendMsgByUser(msg);
        else
            resendMsg(msg);
    };
    chat.resendMsg = [resend](const std::shared_ptr<Status>& msg) {
        // The store calls from its own threads too.
        if (platform::RunLoop::isMainThread())
            resend(msg);
        else
            platform::RunLoop::main().post([resend, msg] { resend(msg); });
    };
    chat.refreshChatUnreadBadges = [] {
        if (platform::RunLoop::isMainThread())
            refreshChatUnreadBadges();
        else
            platform::RunLoop::main().post([] { refreshChatUnreadBadges(); });
    };
    sendShareFile = [](const std::string& path, double duration, const std::shared_ptr<Thread>& thread) {
        sendShareFileMsg(path, duration, nullptr, thread);
    };
}

// Chat messages and conversations as sync, history and pushes bring them, and
// the content text inside a message, read the way the chat screens and the
// store read them.
#include "FuzzTarget.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "chat/MsgContent.h"
#include "chat/Status.h"
#include "chat/Thread.h"

namespace {

void readMessage(Status& msg)
{
    msg.getText();
    for (int size = 0; size < 4; ++size)
        msg.getImgUrl(size);
    msg.getImgLength();
    msg.getDocName();
    msg.getDocSize();
    msg.getAudioType();
    msg.getDuration();
    msg.getWorkFile();
    msg.getChatId();
    msg.getWidth();
    msg.getHeight();
    msg.isFromLocal();

    const StatusPtr archived = Status::initWithCoder(msg.encodeWithCoder());
    fuzzCheck(archived && archived->statusId() == msg.statusId() && archived->content() == msg.content()
            && archived->created_at() == msg.created_at() && archived->syncStatus() == msg.syncStatus(),
        "an archived message reads back the same");

    const std::string built = MsgContent::msgContentFromJson(msg.content())->buildContent();
    fuzzCheck(MsgContent::msgContentFromJson(built)->buildContent() == built,
        "a rebuilt content text rebuilds the same");

    // What the send pipeline does with a message after an upload.
    const StatusPtr sent = msg.copy();
    sent->UpdateResInfo("media-id", 12, "http://api.quorbel.com/files/x", "pdf");
    sent->updateJsonToSend();
}

void fuzzChat(std::string_view data)
{
    const Json value = dictionaryWithJsonString(data);

    std::vector<StatusPtr> messages = Status::fromItems(value);
    if (StatusPtr msg = Status::statusWithJsonDictionary(value))
        messages.push_back(msg);
    // The input as the content text of a message of every kind.
    for (const char* type : { "0", "1", "2", "4", "9" }) {
        auto msg = std::make_shared<Status>();
        msg->setContentType(type);
        msg->setContent(std::string(data));
        messages.push_back(msg);
    }
    for (const auto& msg : messages)
        readMessage(*msg);
    Status::sortByCreatedAt(messages);

    std::vector<ThreadPtr> threads = Thread::fromRawItems(value);
    threads.push_back(Thread::threadWithJsonDictionary(value));
    threads.push_back(Thread::threadWithContactDictionary(value));
    threads.erase(std::remove(threads.begin(), threads.end(), nullptr), threads.end());
    for (const auto& thread : threads) {
        thread->updateFormattedString();
        thread->getDefaultIcon();
        thread->isOwned();
        Thread::qrb_isValid(thread->copy());
    }
    Thread::sortThreadByUpdate(threads);
}

[[maybe_unused]] const bool registeredChat = registerFuzzTarget("chat", fuzzChat);

} // namespace

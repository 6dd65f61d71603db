#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/PullRefreshTableView.h"
#include "app/shell/AppDelegateFixture.h"
#include "app/shell/BrokerPeer.h"
#include "chat/ChatScreens.h"
#include "chat/QZChatRoom.h"
#include "chat/Status.h"
#include "chat/Thread.h"
#include "platform/ui/testing/ScreenDriver.h"

namespace chatroomtest {

constexpr const char* kMe = "1001";
constexpr const char* kMyTopic = "u/1001";
constexpr const char* kColleague = "2002";
constexpr const char* kGroup = "3003";
constexpr const char* kOtherGroup = "3004";
// Seeded messages are one minute apart from here on.
constexpr std::int64_t kFirstMs = 1772400000000;

// A chat message as the server sends it (history, pushes).
inline Json serverMessage(const std::string& id, const std::string& chatId, const std::string& sender, std::int64_t createdMs,
                          const std::string& text = "收到", const std::string& uuid = "")
{
    Json content = { { "text", text }, { "type", "0" } };
    Json msg = { { "id", id }, { "createdAt", std::to_string(createdMs) }, { "contentType", "0" },
        { "content", content.dump() }, { "sourceId", sender }, { "sourceType", "2" }, { "targetId", chatId },
        { "targetType", "1" } };
    if (!uuid.empty())
        msg["uuid"] = uuid;
    return msg;
}

// User 1001 signed in through the launch, the chat registered, the API at a
// fake service, MQTT at a real broker with a server peer on it; rooms are
// opened over the chat tab as the app opens them. Whatever the room hands to
// the resend is recorded.
class ChatRoomTest : public apptest::AppDelegateTest {
protected:
    void SetUp() override
    {
        AppDelegateTest::SetUp();
        if (HasFatalFailure())
            return;
        registerChatScreens();
        storeUser(kMe, "2001", "tok-1001");
        launch();
        ASSERT_TRUE(testsupport::runUntil([&] { return root() == delegate->rootNavigationController(); }));
        if (overlayGone)
            overlayGone();
        driver = std::make_unique<platform::testing::ScreenDriver>(delegate->window());
        driver->settle();
        clock.advance(OAAppDelegate::kMqttConnectDelay);
        ASSERT_TRUE(testsupport::runUntil([&] { return delegate->isMqttSubscribed(); }));
        peer = std::make_unique<BrokerPeer>(broker);
        ASSERT_TRUE(testsupport::runUntil([&] { return peer->isConnected(); }));
        ChatStoreHook::shared().resendMsg = [this](const std::shared_ptr<Status>& msg) {
            resent.push_back(msg ? msg->statusId() : std::string());
        };
    }
    void TearDown() override
    {
        if (auto room = QZChatRoom::openChatRoom())
            room->backButtonPressed();
        driver.reset();
        peer.reset();
        AlertBox::removeBoxes();
        auto& chat = ChatStoreHook::shared();
        chat.onReceiveMsgACK = nullptr;
        chat.resendMsg = nullptr;
        PushHooks::shared().backIfChatDeleted = nullptr;
        AppDelegateTest::TearDown();
    }

    // `count` messages of the group one minute apart, ids "<prefix><n>".
    std::vector<std::shared_ptr<Status>> seed(const std::string& chatId, int count, const std::string& prefix = "m",
                                              std::int64_t firstMs = kFirstMs, const std::string& sender = kColleague)
    {
        std::vector<std::shared_ptr<Status>> msgs;
        for (int i = 0; i < count; ++i)
            msgs.push_back(Status::statusWithJsonDictionary(
                serverMessage(prefix + std::to_string(i), chatId, sender, firstMs + std::int64_t(i) * 60000, "消息" + std::to_string(i))));
        store.insertStatusMsgs(msgs);
        return msgs;
    }
    std::shared_ptr<Thread> group(const std::string& chatId, const std::string& unread = "0")
    {
        auto thread = std::make_shared<Thread>();
        thread->setTargetId(chatId);
        thread->setTargetType("1");
        thread->setTitle("项目组");
        thread->setUnread(unread);
        thread->setStatus("0");
        thread->setNotify("1");
        store.saveThreadMsgList({ thread });
        return store.queryMsgListItemByChatId(chatId, false);
    }
    std::shared_ptr<QZChatRoom> openRoom(const std::shared_ptr<Thread>& thread, unsigned unread = 0)
    {
        auto room = QZChatRoom::open(thread, unread);
        driver->settle();
        return room;
    }
    // Back to the chat tab.
    void leave()
    {
        ASSERT_TRUE(driver->goBack());
        driver->settle();
    }
    std::vector<std::string> ids(const QZChatRoom& room) const
    {
        std::vector<std::string> out;
        for (const auto& m : room.allMsg())
            out.push_back(m->statusId());
        return out;
    }
    void scrollTo(QZChatRoom& room, double y)
    {
        room.tableView()->setContentOffset({ 0, y }, false);
        driver->settle();
    }
    void push(const Json& msg) { peer->push(kMyTopic, "messages/add", msg); }

    std::unique_ptr<platform::testing::ScreenDriver> driver;
    std::unique_ptr<BrokerPeer> peer;
    std::vector<std::string> resent;
};

} // namespace chatroomtest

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
#include "support/ChatServer.h"

namespace chatroomtest {

constexpr const char* kRoomMe = "1001";
constexpr const char* kRoomTopic = "u/1001";
constexpr const char* kRoomColleague = "2002";
constexpr const char* kRoomGroup = "3003";
constexpr const char* kRoomOtherGroup = "3004";
// Seeded messages are one minute apart from here on.
constexpr std::int64_t kRoomFirstMs = 1772400000000;

// A chat message as the server sends it (history, pushes).
inline Json roomServerMessage(const std::string& id, const std::string& chatId, const std::string& sender, std::int64_t createdMs,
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
// opened over the chat tab as the app opens them. The chat server on the
// broker records what the app publishes and acknowledges it.
class ChatRoomTest : public apptest::AppDelegateTest {
protected:
    void SetUp() override
    {
        AppDelegateTest::SetUp();
        if (HasFatalFailure())
            return;
        registerChatScreens();
        storeUser(kRoomMe, "2001", "tok-1001");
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
        ASSERT_TRUE(server.isReady()) << server.error();
        ASSERT_TRUE(testsupport::runUntil([&] { return server.isListening(); }));
        // The catch-up after the subscription (and its send queue) is done
        // before the test stores anything.
        ASSERT_TRUE(testsupport::runUntil([&] { return store._nPullStatus() == 2; }));
        // The synchronisations the sign-in coalesces on the clock, too.
        for (int turn = 0; turn < 6; ++turn) {
            clock.advance(0.5);
            ASSERT_TRUE(testsupport::runUntil([&] { return store._nPullStatus() != 1; }));
        }
        testsupport::runUntil([] { return false; }, 0.1);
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
        chat.refreshChatUnreadBadges = nullptr;
        OAAppDelegate::chatRoomUpdateMsgPercent = nullptr;
        OAAppDelegate::chatRoomUpdateUnreadOnBackBtn = nullptr;
        OAAppDelegate::sendShareFile = nullptr;
        PushHooks::shared().backIfChatDeleted = nullptr;
        AppDelegateTest::TearDown();
    }

    // `count` messages of the group one minute apart, ids "<prefix><n>".
    std::vector<std::shared_ptr<Status>> seed(const std::string& chatId, int count, const std::string& prefix = "m",
                                              std::int64_t firstMs = kRoomFirstMs, const std::string& sender = kRoomColleague)
    {
        std::vector<std::shared_ptr<Status>> msgs;
        for (int i = 0; i < count; ++i)
            msgs.push_back(Status::statusWithJsonDictionary(
                roomServerMessage(prefix + std::to_string(i), chatId, sender, firstMs + std::int64_t(i) * 60000, "消息" + std::to_string(i))));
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
    void push(const Json& msg) { peer->push(kRoomTopic, "messages/add", msg); }

    std::unique_ptr<platform::testing::ScreenDriver> driver;
    // An own message of the group stored in a send state under a client id.
    std::shared_ptr<Status> ownMessage(const std::string& uuid, const std::string& text, int syncStatus,
                                       std::int64_t createdMs = kRoomFirstMs)
    {
        auto msg = std::make_shared<Status>();
        msg->setStatusId(uuid);
        msg->setSourceId(kRoomMe);
        msg->setSourceType("2");
        msg->setTargetId(kRoomGroup);
        msg->setTargetType("1");
        msg->setContentType("0");
        msg->setContent(Json({ { "text", text }, { "type", "0" }, { "version", "1" } }).dump());
        msg->setCreated_at(std::to_string(createdMs));
        msg->setSyncStatus(syncStatus);
        store.insertStatusMsgs({ msg });
        return msg;
    }

    std::unique_ptr<BrokerPeer> peer;
    testsupport::ChatServer server { broker };
};

} // namespace chatroomtest

#include "app/chat/ChatSendTest.h"

#include "platform/foundation/Device.h"
#include "shell/NavigatorController.h"

#include <set>

namespace chatsendtest {

// The badges as the shell shows them, recorded.
class ChatUnreadBadgesTest : public ChatSendTest {
protected:
    void SetUp() override
    {
        ChatSendTest::SetUp();
        if (HasFatalFailure())
            return;
        frame = delegate->createNavigatorController();
        auto& shell = AppShellHook::shared();
        shell.badgesAllowed = [] { return true; };
        shell.setApplicationIconBadgeNumber = [this](int number) { iconBadge = number; };
        OAAppDelegate::chatRoomUpdateUnreadOnBackBtn = [this](int total) { backButtonTotal = total; };
        service.on("PUT", "/api/chats/*", testsupport::FakeRestReply::json({ { "status", "0" }, { "data", Json::object() } }));
    }
    void TearDown() override
    {
        auto& shell = AppShellHook::shared();
        shell.setTabBadge = nullptr;
        shell.badgesAllowed = nullptr;
        shell.setApplicationIconBadgeNumber = nullptr;
        OAAppDelegate::chatRoomUpdateUnreadOnBackBtn = nullptr;
        delegate->releaseNavigatorController();
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        ChatSendTest::TearDown();
    }

    void listConversation(const std::string& id, const std::string& unread, const std::string& version,
        const std::string& status = "0")
    {
        auto thread = std::make_shared<Thread>();
        thread->setTargetId(id);
        thread->setTargetType("1");
        thread->setStatus(status);
        thread->setUnread(unread);
        thread->setVersion(version);
        store.saveThreadMsgList({ thread });
    }
    std::vector<testsupport::FakeRestRequest> puts() const
    {
        std::vector<testsupport::FakeRestRequest> result;
        for (const auto& r : service.requests())
            if (r.method == "PUT")
                result.push_back(r);
        return result;
    }
    // Waits until every request made so far has been answered: a marker
    // request goes last.
    void flushRequests()
    {
        bool answered = false;
        apiRequest("marker", ApiRequestMethod::GET, Json::object(),
            [&answered](const Json&, const std::optional<std::string>&, const std::optional<std::string>&) {
                answered = true;
            });
        ASSERT_TRUE(runUntil([&] { return answered; }));
    }

    std::string tabBadge(int tab) const { return frame->badgeForTab(tab).value_or("<none>"); }

    std::shared_ptr<NavigatorController> frame;
    std::optional<int> iconBadge;
    std::optional<int> backButtonTotal;
};

TEST_F(ChatUnreadBadgesTest, MarkingReadSendsOnePutAndNoneWhenAlreadyRead)
{
    struct Case {
        std::string chatId;
        std::string unread;  // "" not listed
        std::string version;
        std::string path;    // "" no request
        std::string versionSent;
    } cases[] = {
        { "C1", "5", "v9", "/api/chats/C1/unread", "v9" },
        { "C2", "2", "", "/api/chats/C2/unread", "" },
        { "群?1#2", "1", "v&1", "/api/chats/群?1#2/unread", "v&1" },
        { "C3", "0", "v1", "", "" },
        { "C4", "", "", "", "" },
    };
    for (const auto& c : cases) {
        if (!c.unread.empty())
            listConversation(c.chatId, c.unread, c.version);
        const auto before = puts().size();
        markChatRead(c.chatId);
        markChatRead(c.chatId);
        // Requests travel on parallel connections: the marker may overtake
        // the PUT, so the PUT is awaited first.
        if (!c.path.empty())
            runUntil([&] { return puts().size() > before; });
        flushRequests();
        const auto sent = puts();
        if (c.path.empty()) {
            EXPECT_EQ(sent.size(), before) << c.chatId;
            continue;
        }
        ASSERT_EQ(sent.size(), before + 1) << c.chatId << " once, however often it is left";
        EXPECT_EQ(sent.back().path, c.path);
        EXPECT_EQ(sent.back().queryValue("version"), c.versionSent) << c.chatId;
        EXPECT_EQ(store.queryMsgListItemByChatId(c.chatId, false)->unread(), "0");
    }
}

// Opening a room marks it read from the list's tap, and a sync may list the
// conversation with the server's old count again before the PUT is answered:
// the same read goes out once; a newer version or another conversation still
// goes at once.
TEST_F(ChatUnreadBadgesTest, AReadUnderWayIsNotSentAgainBeforeItsAnswer)
{
    // All in one turn of the main loop: no answer can have come in between.
    for (int turn = 0; turn < 5; ++turn) {
        listConversation("C1", "5", "v9");
        markChatRead("C1");
    }
    listConversation("C1", "2", "v10");
    markChatRead("C1");
    listConversation("C2", "1", "v9");
    markChatRead("C2");
    ASSERT_TRUE(runUntil([&] { return puts().size() >= 3; }));
    flushRequests();
    std::multiset<std::string> sent;
    for (const auto& put : puts())
        sent.insert(put.path + " " + put.queryValue("version"));
    EXPECT_EQ(sent, (std::multiset<std::string> { "/api/chats/C1/unread v9", "/api/chats/C1/unread v10",
                                                   "/api/chats/C2/unread v9" }));
}

TEST_F(ChatUnreadBadgesTest, AReadTheNetworkLostGoesAgainWhenItIsBack)
{
    listConversation("C1", "4", "v2");
    listConversation("C2", "1", "");
    service.on("PUT", "/api/chats/C2/unread",
        testsupport::FakeRestReply::json({ { "status", "40012" }, { "message", "会话不存在" } }));
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    markChatRead("C1");
    flushRequests();
    EXPECT_TRUE(puts().empty());
    EXPECT_EQ(store.queryMsgListItemByChatId("C1", false)->unread(), "0");

    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    ASSERT_TRUE(runUntil([&] { return puts().size() == 1; }));
    EXPECT_EQ(puts().back().path, "/api/chats/C1/unread");
    EXPECT_EQ(puts().back().queryValue("version"), "v2");

    // What the server refused is not sent again; nor is what got through.
    markChatRead("C2");
    ASSERT_TRUE(runUntil([&] { return puts().size() == 2; }));
    flushRequests();
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWWAN);
    retryFailedChatReads();
    flushRequests();
    EXPECT_EQ(puts().size(), 2u);
}

TEST_F(ChatUnreadBadgesTest, ChatTabBackButtonAndIconShowTheUnreadTotals)
{
    listConversation("C1", "3", "");
    listConversation("C2", "4", "", "1");  // hidden: not counted
    refreshChatUnreadBadges();
    EXPECT_EQ(tabBadge(1), "3");
    EXPECT_EQ(backButtonTotal, 3);
    EXPECT_EQ(iconBadge, 3);

    listConversation("C3", "117", "");
    setTabBadge(0, "150");
    EXPECT_EQ(tabBadge(0), "99+");
    refreshChatUnreadBadges();
    EXPECT_EQ(tabBadge(1), "99+");
    EXPECT_EQ(backButtonTotal, 120);
    EXPECT_EQ(iconBadge, 270) << "the workbench's count, not its text";

    // Read: the badges follow.
    markChatRead("C3");
    EXPECT_EQ(tabBadge(1), "3");
    EXPECT_EQ(iconBadge, 153);
}

} // namespace chatsendtest

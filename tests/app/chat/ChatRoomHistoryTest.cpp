#include "app/chat/ChatHistoryFixture.h"

#include <cstdlib>
#include <set>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/customViews/PullRefreshTableView.h"
#include "chat/ChatMessageActions.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"

using namespace chathistorytest;
using testsupport::runUntil;

namespace {

class ChatRoomHistoryTest : public ChatHistoryTest {
protected:
    std::shared_ptr<ChatRoomHistoryViewController> openHistory(const std::shared_ptr<ChatMsgSearchResult>& result,
                                                               const std::shared_ptr<Thread>& thread)
    {
        auto screen = ChatRoomHistoryViewController::ChatRoomHistoryViewControllerWithChatMsgSearchRsult(result, thread);
        driver->settle();
        return screen;
    }
};

TEST_F(ChatRoomHistoryTest, OpensAtTheAnchorThenPagesOlderByAPullAndNewerAtTheEnd)
{
    serveHistory(kRoomGroup, 100);
    auto screen = openHistory(anchor("s40"), groupThread());
    ASSERT_TRUE(runUntil([&] { driver->settle(); return screen->dataList().size() == 20; }));
    EXPECT_EQ(driver->topController(), screen);
    // The anchor is the first row, and the list is not scrolled.
    EXPECT_EQ(screen->dataList().front()->statusId(), "s40");
    EXPECT_EQ(screen->tableView()->contentOffset().y, 0);
    EXPECT_EQ(pageRequests(), (std::vector<std::pair<std::string, std::string>> { { "query", "s40" } }));
    EXPECT_EQ(lastRequestTo("/api/chats/3003/messages/query")->queryValue("limit"), "20");
    // Server messages show as sent and played: no marker, no dot.
    for (const auto& m : screen->dataList())
        EXPECT_EQ(m->played(), 1) << m->statusId();

    // A pull that stops short of 65 points asks for nothing.
    dragList(*screen, 100);
    EXPECT_EQ(pageRequests().size(), 1u);

    // Pulled further: the 20 before the first row, the rows on screen kept
    // where they were.
    const double anchorTop = shownTop(*screen, "s40");
    dragList(*screen, 160);
    ASSERT_TRUE(waitIdle(*screen));
    EXPECT_EQ(pageRequests().back(), (std::pair<std::string, std::string> { "history", "s40" }));
    EXPECT_EQ(lastRequestTo("/api/chats/3003/messages/history")->queryValue("limit"), "20");
    ASSERT_EQ(screen->dataList().size(), 40u);
    EXPECT_EQ(screen->dataList().front()->statusId(), "s20");
    EXPECT_NEAR(shownTop(*screen, "s40"), anchorTop, 1);

    // At the end the newer page: the server's reply starts with its anchor,
    // which is listed once.
    auto& table = *screen->tableView();
    table.setContentOffset({ 0, table.contentSize().height - table.bounds().size.height }, false);
    driver->settle();
    dragList(*screen, -120);
    ASSERT_TRUE(waitIdle(*screen));
    EXPECT_EQ(pageRequests().back(), (std::pair<std::string, std::string> { "query", "s59" }));
    const auto ids = listed(*screen);
    ASSERT_EQ(ids.size(), 59u);
    EXPECT_EQ(ids.front(), "s20");
    EXPECT_EQ(ids.back(), "s78");
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());

    // Back on screen after another screen: newer messages from the last row.
    const std::size_t before = pageRequests().size();
    auto other = std::make_shared<platform::ViewController>();
    screen->navigationController()->pushViewController(other, false);
    driver->settle();
    ASSERT_TRUE(driver->goBack());
    ASSERT_TRUE(waitIdle(*screen));
    ASSERT_EQ(pageRequests().size(), before + 1);
    EXPECT_EQ(pageRequests().back(), (std::pair<std::string, std::string> { "query", "s78" }));
    EXPECT_EQ(listed(*screen).back(), "s97");
}

TEST_F(ChatRoomHistoryTest, AnEmptyListSendsNothing)
{
    // No starting message: nothing to page from in either direction.
    auto bare = openHistory(nullptr, groupThread());
    dragList(*bare, 200);
    dragList(*bare, -200);
    bare->loadMessageByType(ChatRoomHistoryViewController::kOlder);
    bare->loadMessageByType(ChatRoomHistoryViewController::kNewer);
    testsupport::runUntil([] { return false; }, 0.2);
    EXPECT_TRUE(pageRequests().empty());
    EXPECT_TRUE(bare->dataList().empty());
    ASSERT_TRUE(driver->goBack());

    // A starting message the server has nothing for: the one request, and
    // a pull on the empty list sends no other.
    auto screen = openHistory(anchor("gone"), groupThread());
    ASSERT_TRUE(waitIdle(*screen));
    dragList(*screen, 200);
    testsupport::runUntil([] { return false; }, 0.2);
    EXPECT_EQ(pageRequests(), (std::vector<std::pair<std::string, std::string>> { { "query", "gone" } }));
    EXPECT_TRUE(screen->dataList().empty());
}

TEST_F(ChatRoomHistoryTest, TimeHeadingsFollowTheListNotTheDrawingOrder)
{
    // 60 messages a second apart, the first page 45 long: headings on the
    // first row and every 20th after it, as in the room.
    serveHistory(kRoomGroup, 60, 1000, 45);
    auto screen = openHistory(anchor("s10"), groupThread());
    ASSERT_TRUE(runUntil([&] { driver->settle(); return screen->dataList().size() == 45; }));
    EXPECT_EQ(headings(*screen), (std::vector<int> { 0, 20, 40 }));

    // Heights asked from the bottom up come out as from the top down, and
    // the drawn rows have them.
    auto& table = *screen->tableView();
    auto heights = [&](bool upwards) {
        std::vector<double> h(45);
        for (int k = 0; k < 45; ++k) {
            const int i = upwards ? 44 - k : k;
            h[static_cast<std::size_t>(i)] = *screen->heightForRow(table, { 0, i });
        }
        return h;
    };
    const auto down = heights(false);
    table.setContentOffset({ 0, table.contentSize().height - table.bounds().size.height }, false);
    driver->settle();
    EXPECT_EQ(heights(true), down);
    EXPECT_EQ(headings(*screen), (std::vector<int> { 0, 20, 40 }));
    for (auto& cell : table.visibleCells()) {
        const auto path = table.indexPathForCell(*cell);
        ASSERT_TRUE(path);
        EXPECT_EQ(table.rectForRow(*path).size.height, down[static_cast<std::size_t>(path->row)]);
    }

    // Ten older rows in front: the headings are decided again from the new
    // first row, as the room decides them for the same list.
    table.setContentOffset({ 0, 0 }, false);
    driver->settle();
    dragList(*screen, 200);
    ASSERT_TRUE(waitIdle(*screen));
    ASSERT_EQ(screen->dataList().size(), 55u);
    EXPECT_EQ(screen->dataList().front()->statusId(), "s0");
    EXPECT_EQ(headings(*screen), (std::vector<int> { 0, 20, 40 }));
}

TEST_F(ChatRoomHistoryTest, PagePathsCarryTheChatIdAsOneEncodedSegment)
{
    const std::string odd = "g?x=1#y/z";
    serveHistory(odd, 50);
    auto screen = openHistory(anchor("s30", odd), groupThread(odd));
    ASSERT_TRUE(runUntil([&] { driver->settle(); return screen->dataList().size() == 20; }));
    dragList(*screen, 200);
    ASSERT_TRUE(waitIdle(*screen));
    EXPECT_EQ(pageRequests(odd), (std::vector<std::pair<std::string, std::string>> { { "query", "s30" }, { "history", "s30" } }));
    EXPECT_EQ(screen->dataList().size(), 40u);
}

TEST_F(ChatRoomHistoryTest, TheMenuIsTheReducedOneAndTheBubbleTurnsBackWhenItHides)
{
    // A text and a voice message of the server, both sent: nothing to delete.
    Json voice = roomServerMessage("s1", kRoomGroup, kRoomColleague, kRoomFirstMs + 60000);
    voice["contentType"] = "2";
    voice["content"] = Json({ { "duration", "3.000000" }, { "id", "v-1" }, { "type", "2" } }).dump();
    const Json items = Json::array({ roomServerMessage("s0", kRoomGroup, kRoomColleague, kRoomFirstMs), voice });
    service.on("GET", "/api/chats/3003/messages/query", [items](const testsupport::FakeRestRequest&) {
        return testsupport::FakeRestReply::json(apptest::okReply({ { "items", items } }));
    });
    auto screen = openHistory(anchor("s0"), groupThread());
    ASSERT_TRUE(runUntil([&] { driver->settle(); return screen->dataList().size() == 2; }));

    struct Case {
        std::string id;
        std::vector<std::string> titles;
    };
    for (const auto& c : { Case { "s0", { "复制", "转发", "收藏" } }, Case { "s1", { "扬声器模式", "收藏" } } }) {
        auto cell = screen->cellForMsg(c.id == "s0" ? screen->dataList()[0] : screen->dataList()[1]);
        ASSERT_TRUE(cell) << c.id;
        const auto normal = cell->chatBubble->image();
        ASSERT_TRUE(driver->longPress(cell->chatBubble));
        driver->settle();
        EXPECT_EQ(platform::MenuController::shared().visibleItemTitles(), c.titles) << c.id;
        EXPECT_EQ(screen->actions()->pressedCell(), cell);
        EXPECT_NE(cell->chatBubble->image(), normal) << c.id;
        platform::MenuController::shared().setMenuVisible(false);
        driver->settle();
        EXPECT_FALSE(screen->actions()->pressedCell());
        ASSERT_TRUE(cell->chatBubble->image());
        EXPECT_EQ(cell->chatBubble->image()->size(), bundleImage("im_chat_bg_left.png")->size()) << c.id;
    }

    // While the search bar is being edited the menu offers nothing.
    auto cell = screen->cellForMsg(screen->dataList()[0]);
    ASSERT_TRUE(driver->longPress(cell->chatBubble));
    driver->settle();
    EXPECT_TRUE(screen->actions()->canPerformAction("复制"));
    screen->searchBar()->setHidden(false);
    ASSERT_TRUE(screen->searchBar()->searchField()->becomeFirstResponder());
    EXPECT_FALSE(screen->actions()->canPerformAction("复制"));
    EXPECT_TRUE(platform::MenuController::shared().visibleItemTitles().empty());
    screen->searchBar()->searchField()->resignFirstResponder();
    EXPECT_TRUE(screen->actions()->canPerformAction("复制"));
    platform::MenuController::shared().setMenuVisible(false);
}

// The history drawn for looking at: QUORBEL_CHAT_HISTORY_PNG names the
// folder.
TEST_F(ChatRoomHistoryTest, TheHistoryDraws)
{
    serveHistory(kRoomGroup, 60, 200000);
    auto screen = openHistory(anchor("s12"), groupThread());
    ASSERT_TRUE(runUntil([&] { driver->settle(); return screen->dataList().size() == 20; }));
    const char* named = std::getenv("QUORBEL_CHAT_HISTORY_PNG");
    const std::string dir = named && *named ? named : home.path();
    ASSERT_TRUE(driver->screenshot(dir + "/chat-history.png"));
    EXPECT_GT(testsupport::readFileBytes(dir + "/chat-history.png").size(), 1000u);
    EXPECT_TRUE(driver->isShown("第12条"));
}

} // namespace

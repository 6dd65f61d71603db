/*
 * Tests the conversation list on the chat tab against the store and the fake service. A test
 * describes its conversations with the Listed builder, list() saves them and notifies, and
 * showList() hands out the screen; changes then come in as pushes, sync replies or taps. The
 * results are read from the order of the threads, the cells and the requests recorded.
 * Reachability, the popover sheet, the contact lookups and the screen factories are shared by the
 * whole process, so whatever a test changes there is put back in TearDown or by a local object's
 * destructor.
 */
#include "app/chat/ChatRoomFixture.h"

#include <map>

#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/customViews/BadgeView.h"
#include "baseViewController/ContactPickerRequest.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "chat/QZThreadViewController.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"
#include "chat/ThreadCell.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/PopoverActionSheet.h"
#include "shell/NavigatorController.h"

using namespace chatroomtest;
using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;
using testsupport::runUntil;

namespace threadlisttest {

// A conversation as the list shows it.
struct Listed {
    // The setters return the object itself, so a test names only what differs from a plain, read,
    // unpinned group: Listed("3103").pinned("1").
    explicit Listed(std::string id) : id(std::move(id)) { }
    Listed& type(std::string v) { type_ = std::move(v); return *this; }
    Listed& updateMs(std::int64_t v) { updateMs_ = v; return *this; }
    Listed& pinned(std::string v) { pinned_ = std::move(v); return *this; }
    Listed& unread(std::string v) { unread_ = std::move(v); return *this; }
    Listed& notify(std::string v) { notify_ = std::move(v); return *this; }
    Listed& lastMsg(std::string v) { lastMsg_ = std::move(v); return *this; }
    Listed& draft(std::string v) { draft_ = std::move(v); return *this; }
    Listed& lastStatus(std::uint64_t v) { lastStatus_ = v; return *this; }
    Listed& hasAt(bool v) { hasAt_ = v; return *this; }

    std::string id;
    std::string type_ = "1";
    // The sort key among rows that are equally pinned, in milliseconds. Conversations left at the
    // default share one time, so tests that check an order set it.
    std::int64_t updateMs_ = kRoomFirstMs;
    std::string pinned_ = "0";
    std::string unread_ = "0";
    // "0" mutes the conversation and shows the do-not-disturb mark; the default "1" does not.
    std::string notify_ = "1";
    std::string lastMsg_ = "收到";
    std::string draft_;
    // State of the last message: 1 is being sent, 2 is sent and 3 has failed. Only 1 and 3 put an
    // icon before the preview.
    std::uint64_t lastStatus_ = 2;
    bool hasAt_ = false;
};

// The chat tab of a signed-in user over the real store, broker and a fake
// service; conversations are put into the store as a sync would.
class QZThreadViewControllerTest : public ChatRoomTest {
protected:
    void SetUp() override
    {
        // The base comes first, since the service scripted below belongs to it.
        ChatRoomTest::SetUp();
        // A failed ASSERT in the base's SetUp returns from that function only, so it has to be
        // asked for here before going on with a half-built fixture.
        if (HasFatalFailure())
            return;
        // Hiding a conversation and marking it read both send a PUT below this path. A test that
        // wants a refusal registers its own reply for the exact path.
        service.on("PUT", "/api/chats/*", FakeRestReply::json(apptest::okReply()));
    }
    void TearDown() override
    {
        // Done for every test, because one that stops while the network is set as lost would leave
        // the following tests without one.
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        // A sheet left open by a failed test is closed while the window still exists, hence before
        // the base's TearDown.
        if (auto sheet = platform::PopoverActionSheet::visibleSheet())
            sheet->dismiss();
        ChatRoomTest::TearDown();
    }

    // Works before or after the list is shown: the threads are saved first and the notification
    // then makes a visible list read them.
    void list(const std::vector<Listed>& conversations)
    {
        std::vector<std::shared_ptr<Thread>> threads;
        for (const auto& c : conversations) {
            Thread::Fields f;
            f.targetId = c.id;
            f.targetType = c.type_;
            // The title is just the id. The names the rows show come from the contact lookups or,
            // without one, from a default for the type.
            f.title = c.id;
            f.update = std::to_string(c.updateMs_);
            f.pinned = c.pinned_;
            f.unread = c.unread_;
            f.notify = c.notify_;
            f.status = "0";
            f.lastMsg = c.lastMsg_;
            f.msgDraft = c.draft_;
            f.lastMsgStatus = c.lastStatus_;
            f.bHasAtMe = c.hasAt_;
            threads.push_back(std::make_shared<Thread>(std::move(f)));
        }
        store.saveThreadMsgList(threads);
        store.notifyChatsChanged();
    }
    // The chat tab, shown.
    std::shared_ptr<QZThreadViewController> showList()
    {
        auto frame = delegate->tabBarController();
        frame->setSelectedTab(NavigatorController::kChatTab);
        driver->settle();
        auto screen = std::dynamic_pointer_cast<QZThreadViewController>(frame->chatController());
        // A plain EXPECT, because ASSERT cannot be used in a function that returns a value. The
        // callers check the pointer and stop there.
        EXPECT_TRUE(screen) << "the chat tab shows the conversation list";
        return screen;
    }
    // The ids in the order the screen holds them, top row first. Hidden conversations are not
    // among them.
    static std::vector<std::string> order(const QZThreadViewController& screen)
    {
        std::vector<std::string> ids;
        for (const auto& t : screen.allThreads())
            ids.push_back(t->targetId());
        return ids;
    }
    // Finds the conversation's present row and brings it on screen before asking for its cell, as
    // a table has cells only for the rows it shows. The result is null for an id that is not
    // listed. It scrolls, so a cell fetched earlier may be showing another conversation
    // afterwards.
    static std::shared_ptr<ThreadCell> row(QZThreadViewController& screen, const std::string& id)
    {
        const auto& threads = screen.allThreads();
        for (std::size_t i = 0; i < threads.size(); ++i)
            if (threads[i]->targetId() == id) {
                screen.tableView()->scrollToRow({ 0, static_cast<int>(i) }, platform::TableViewScrollPosition::Middle, false);
                // The scroll only moves the offset; the layout makes the cells for the new
                // position, and cellForRow needs them.
                screen.tableView()->layoutIfNeeded();
                return std::dynamic_pointer_cast<ThreadCell>(screen.tableView()->cellForRow({ 0, static_cast<int>(i) }));
            }
        return nullptr;
    }
    // Compares the whole path in its decoded form, so an id such as a/b?c#d is looked up as it is
    // written. The copies returned stay as they are when more requests arrive.
    std::vector<FakeRestRequest> requestsTo(const std::string& method, const std::string& path) const
    {
        std::vector<FakeRestRequest> out;
        for (const auto& r : service.requests())
            if (r.method == method && r.path == path)
                out.push_back(r);
        return out;
    }
    // Every request made so far has been answered: a marker goes last.
    // Every request the screen has sent is answered and its answer handled.
    // (A request sent after them could be answered first: they run side by
    // side.)
    void flushRequests()
    {
        // Tests that expect nothing to be sent need this: a count read while a request is still
        // open could miss it.
        ASSERT_TRUE(runUntil([&] {
            driver->settle();
            return platform::HttpClient::shared().unfinishedCount() == 0;
        }));
        // The client may have finished its last request just before this, so the work its answer
        // left for the screen is run as well.
        driver->settle();
    }
};

TEST_F(QZThreadViewControllerTest, PinnedComeFirstThenTheNewestAndAPushMovesItsRowUpWithItsBadge)
{
    // Expected by hand: of the pinned, 3104 (+2000) comes before 3103 (+0); of the rest, 3102
    // (+5000), 3105 (+3000), 3101 (+1000).
    list({ Listed("3101").updateMs(kRoomFirstMs + 1000), Listed("3102").updateMs(kRoomFirstMs + 5000),
        Listed("3103").updateMs(kRoomFirstMs).pinned("1"), Listed("3104").updateMs(kRoomFirstMs + 2000).pinned("1"),
        Listed("3105").updateMs(kRoomFirstMs + 3000) });
    auto screen = showList();
    ASSERT_TRUE(screen);
    EXPECT_EQ(order(*screen), (std::vector<std::string> { "3104", "3103", "3102", "3105", "3101" }));
    EXPECT_EQ(screen->tableView()->numberOfRows(0), 5);
    EXPECT_TRUE(driver->isShown("企信"));

    // A message pushed into the oldest conversation: it rises above every
    // unpinned one, not above the pinned, and counts one unread.
    push(roomServerMessage("p1", "3101", kRoomColleague, kRoomFirstMs + 60000, "新的消息"));
    // Two rows are pinned, so index 2 is the highest place an unpinned conversation can reach.
    ASSERT_TRUE(runUntil([&] { driver->settle(); return order(*screen)[2] == "3101"; }));
    EXPECT_EQ(order(*screen), (std::vector<std::string> { "3104", "3103", "3101", "3102", "3105" }));
    auto cell = row(*screen, "3101");
    ASSERT_TRUE(cell);
    // The count went from "0" to "1" by the push alone; unread counts are strings throughout.
    EXPECT_EQ(cell->unread(), "1");
    EXPECT_FALSE(cell->badgeView->isHidden());
    EXPECT_EQ(cell->detailLabel->text(), "新的消息");
    // One row per conversation, however it changed.
    EXPECT_EQ(screen->allThreads().size(), 5u);
}

// A change moves its one row to its place in the order and fills again only
// the rows on screen that now show another conversation; the others keep
// their cells untouched (a mark put in them stays).
TEST_F(QZThreadViewControllerTest, AChangeMovesOneRowAndFillsAgainOnlyTheRowsItPassed)
{
    // Each conversation has a summary of its own, so a cell's text tells which conversation last
    // filled it. All of them fit on the screen at once.
    list({ Listed("3201").updateMs(kRoomFirstMs + 1500).pinned("1").lastMsg("m3201"),
        Listed("3202").updateMs(kRoomFirstMs + 5000).lastMsg("m3202"),
        Listed("3203").updateMs(kRoomFirstMs + 4000).lastMsg("m3203"),
        Listed("3204").updateMs(kRoomFirstMs + 3000).lastMsg("m3204"),
        Listed("3205").updateMs(kRoomFirstMs + 2000).lastMsg("m3205"),
        Listed("3206").updateMs(kRoomFirstMs + 1000).lastMsg("m3206") });
    auto screen = showList();
    ASSERT_TRUE(screen);
    // A text no conversation has. It stays in a cell until the screen fills that cell again.
    constexpr const char* kMark = "未重填";
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> order;
        // The rows filled again; every other keeps the mark.
        int first, last;
        // The summary the moved row shows once the change is through.
        std::string shown;
    };
    // The range runs between the old and the new place. In the first case 3205 goes from row 4 to
    // row 1, so rows 1 to 4 show other conversations, while 3201 above and 3206 below are
    // untouched. A push into a row already in its place fills just that one.
    const std::vector<Case> cases = {
        { "a push into the oldest rises below the pinned",
            [&] { push(roomServerMessage("q1", "3205", kRoomColleague, kRoomFirstMs + 60000, "q1")); },
            { "3201", "3205", "3202", "3203", "3204", "3206" }, 1, 4, "q1" },
        { "a push into the top unpinned row keeps its place",
            [&] { push(roomServerMessage("q2", "3205", kRoomColleague, kRoomFirstMs + 70000, "q2")); },
            { "3201", "3205", "3202", "3203", "3204", "3206" }, 1, 1, "q2" },
        { "an unpinned conversation sinks to its time",
            [&] {
                // Changes the stored conversation itself and reports that one id. Unpinned, 3201
                // is ordered by its time (+1500), between 3204 (+3000) and 3206 (+1000), which is
                // row 4.
                store.queryMsgListItemByChatId("3201", false)->setPinned("0");
                store.notifyChatChanged("3201");
            },
            { "3205", "3202", "3203", "3204", "3201", "3206" }, 0, 4, "m3201" },
        { "a push into a middle row",
            [&] { push(roomServerMessage("q3", "3203", kRoomColleague, kRoomFirstMs + 80000, "q3")); },
            { "3203", "3205", "3202", "3204", "3201", "3206" }, 0, 2, "q3" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto table = screen->tableView();
        // All six rows have to be visible: a row without a cell could not be marked and would be
        // filled when it scrolled in.
        ASSERT_EQ(table->indexPathsForVisibleRows().size(), 6u);
        // Marks every cell, including those expected to be filled again, so that a cell that
        // should have changed but did not is noticed too.
        for (const auto& cell : table->visibleCells())
            std::dynamic_pointer_cast<ThreadCell>(cell)->detailLabel->setText(kMark);
        c.change();
        // True once the changed conversation's cell shows its new summary. The order alone cannot
        // tell when the second case is through, because that push leaves the order as it was.
        auto moved = [&] {
            const auto& ids = screen->allThreads();
            auto at = std::find_if(ids.begin(), ids.end(), [&](const auto& t) { return t->lastMsg() == c.shown; });
            auto cell = at == ids.end() ? nullptr
                                        : std::dynamic_pointer_cast<ThreadCell>(table->cellForRow({ 0, int(at - ids.begin()) }));
            // A null cell counts as not there yet, so the wait goes on instead of failing.
            return cell && cell->detailLabel->text() == c.shown;
        };
        ASSERT_TRUE(runUntil([&] { driver->settle(); return order(*screen) == c.order && moved(); }))
            << testing::PrintToString(order(*screen));
        EXPECT_EQ(table->numberOfRows(0), 6);
        for (int i = 0; i < 6; ++i) {
            auto cell = std::dynamic_pointer_cast<ThreadCell>(table->cellForRow({ 0, i }));
            ASSERT_TRUE(cell);
            // Inside the range a cell must show the summary of the conversation now in that row;
            // outside it must still carry the mark.
            const bool filled = i >= c.first && i <= c.last;
            if (filled)
                EXPECT_EQ(cell->detailLabel->text(), screen->allThreads()[std::size_t(i)]->lastMsg()) << "row " << i;
            else
                EXPECT_EQ(cell->detailLabel->text(), kMark) << "row " << i;
        }
    }
    // The same order as the list read whole from the store.
    screen->onChatsChanged();
    // Moving single rows and reading the whole list have to agree, or the order would jump at the
    // next full reload.
    EXPECT_EQ(order(*screen), cases.back().order);
    // Each row's picture is ready at the size it is shown, so that a frame
    // copies it rather than resampling it.
    for (const auto& cell : screen->tableView()->visibleCells()) {
        // Compares the size of the image itself, not of the view, with the side the avatar has in
        // the row.
        auto picture = std::dynamic_pointer_cast<ThreadCell>(cell)->imageButton->button()->backgroundImage();
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->size().width, ThreadCell::kAvatarSide);
        EXPECT_EQ(picture->size().height, ThreadCell::kAvatarSide);
    }
}

TEST_F(QZThreadViewControllerTest, ARowShowsItsBadgeMarkerAndSendState)
{
    // The fixtures sit on the borders: 150 is above the cap of 99 and shows "99+", 99 is shown as
    // it is, and 0 hides the badge. 3203 has both a draft and a mention, to see which one wins.
    list({ Listed("3201").unread("150"), Listed("3202").unread("99").draft("还没写完"),
        Listed("3203").unread("0").draft("草稿").hasAt(true), Listed("3204").lastStatus(1),
        Listed("3205").notify("0").lastStatus(3), Listed("3206").lastMsg("  \n 前后有空白 \n"),
        Listed("3207").type("7"), Listed("3208").type("2"), Listed("3209").type("11") });
    auto screen = showList();
    ASSERT_TRUE(screen);
    struct Case {
        std::string id;
        std::string badge;  // "" hidden
        std::string marker; // "" hidden
        std::string preview;
        std::string statusIcon; // "" none shown
        bool muted;
    } cases[] = {
        { "3201", "99+", "", "收到", "", false },
        { "3202", "99", "[草稿]", "还没写完", "", false },
        // A mention wins over the draft and keeps the last message.
        { "3203", "", "[有人@我]", "收到", "", false },
        { "3204", "", "", "收到", "sending", false },
        { "3205", "", "", "收到", "failed", true },
        { "3206", "", "", "前后有空白", "", false },
    };
    for (const auto& c : cases) {
        // Fetched anew for each case, since the lookup scrolls the table and cells are reused.
        auto cell = row(*screen, c.id);
        ASSERT_TRUE(cell) << c.id;
        EXPECT_EQ(cell->badgeView->isHidden(), c.badge.empty()) << c.id;
        // The text is compared only when something should be shown; a hidden badge may keep what
        // it held before.
        if (!c.badge.empty()) {
            EXPECT_EQ(cell->badgeView->text(), c.badge) << c.id;
        }
        EXPECT_EQ(cell->draftLabel->isHidden(), c.marker.empty()) << c.id;
        if (!c.marker.empty()) {
            EXPECT_EQ(cell->draftLabel->text(), c.marker) << c.id;
            // The preview follows the marker.
            EXPECT_DOUBLE_EQ(cell->detailLabel->frame().origin.x, cell->draftLabel->frame().origin.x + cell->draftLabel->frame().size.width) << c.id;
        }
        EXPECT_EQ(cell->detailLabel->text(), c.preview) << c.id;
        // The icon view can be absent in a row that has not needed one, so the pointer is tested
        // first.
        const bool iconShown = cell->statusImageView && !cell->statusImageView->isHidden();
        EXPECT_EQ(iconShown, !c.statusIcon.empty()) << c.id;
        if (iconShown) {
            // The preview starts 2 points to the right of the icon, just as it starts right behind
            // the marker when there is one.
            EXPECT_NEAR(cell->detailLabel->frame().origin.x, cell->statusImageView->frame().origin.x + ThreadCell::kStatusIconSize + 2, 0.01);
        }
        EXPECT_EQ(cell->noDisturbView->isHidden(), !c.muted) << c.id;
    }

    // Titles of conversations the directory does not know.
    const std::pair<const char*, const char*> titles[] = { { "3201", "群组" }, { "3207", "Vessa" }, { "3208", "聊天" },
        { "3209", "群组" } };
    // list() stored the id as title, and yet none of these rows shows it: without a directory
    // entry the name depends on the type. "1" and "11" share the one for groups.
    for (const auto& [id, title] : titles) {
        auto cell = row(*screen, id);
        ASSERT_TRUE(cell) << id;
        EXPECT_EQ(cell->titleLabel->text(), title) << id;
    }

    // The sending row's message goes out: the icon goes and the preview
    // moves back to where the marker starts.
    auto cell = row(*screen, "3204");
    ASSERT_TRUE(cell);
    // Calls the cell directly with the state for sent, the way it is filled again after the
    // message went out.
    cell->setDetail("收到", "", 2, false);
    EXPECT_TRUE(cell->statusImageView->isHidden());
    EXPECT_DOUBLE_EQ(cell->detailLabel->frame().origin.x, cell->draftLabel->frame().origin.x);
    // Reused for a row with neither marker nor state, after a draft.
    cell->setDetail("收到", "草稿", 0, false);
    // The same cell is filled twice on purpose: the draft of the first call must leave neither its
    // marker nor its indent behind.
    cell->setDetail("收到", "", 0, false);
    EXPECT_TRUE(cell->draftLabel->isHidden());
    EXPECT_DOUBLE_EQ(cell->detailLabel->frame().origin.x, cell->draftLabel->frame().origin.x);
}

TEST_F(QZThreadViewControllerTest, ADoubleTapOpensOneRoomAndAWorkConversationIsOnlyMarkedRead)
{
    // Type "3" is the report conversation that has no room of its own; it has unread messages so
    // that marking it read can be seen.
    list({ Listed("3301").updateMs(kRoomFirstMs + 1000).unread("3"), Listed("3302").type("3").unread("2") });
    auto screen = showList();
    ASSERT_TRUE(screen);

    // A report conversation: read on the server, no room.
    auto report = row(*screen, "3302");
    ASSERT_TRUE(report);
    // The cast picks the overload that taps a view; the other one looks for a text or an id.
    ASSERT_TRUE(driver->tap(std::shared_ptr<platform::View>(report)));
    driver->settle();
    ASSERT_TRUE(runUntil([&] { driver->settle(); return requestsTo("PUT", "/api/chats/3302/unread").size() == 1; }));
    EXPECT_FALSE(QZChatRoom::openChatRoom());
    // The stored count is cleared too, not just the server's.
    EXPECT_EQ(store.queryMsgListItemByChatId("3302", false)->unread(), "0");

    auto group = row(*screen, "3301");
    ASSERT_TRUE(group);
    const auto stack = delegate->rootNavigationController();
    // Taken before the tap, as the number of screens below differs with how the app was started.
    const auto depth = stack->viewControllers().size();
    // The second tap comes before the first room is in place, the moment at which two rooms could
    // be pushed.
    ASSERT_TRUE(driver->doubleTap(std::shared_ptr<platform::View>(group)));
    driver->settle();
    auto room = QZChatRoom::openChatRoom();
    ASSERT_TRUE(room);
    EXPECT_EQ(room->thread()->targetId(), "3301");
    // The room still gets the 3 unread messages, although opening it also marks the conversation
    // read; it needs the count to place its divider.
    EXPECT_EQ(room->nInitUnreadCount(), 3u);
    EXPECT_EQ(stack->viewControllers().size(), depth + 1) << "one room, not two";
    // Exactly one request as well: the second tap must not mark it read a second time.
    ASSERT_TRUE(runUntil([&] { driver->settle(); return requestsTo("PUT", "/api/chats/3301/unread").size() == 1; }));

    // Back on the list, a row opens again.
    leave();
    // Whatever holds back the second tap has to be lifted again on the way back, or the list would
    // stay dead after the first room.
    ASSERT_TRUE(driver->tap(std::shared_ptr<platform::View>(row(*screen, "3301"))));
    driver->settle();
    EXPECT_TRUE(QZChatRoom::openChatRoom());
}

TEST_F(QZThreadViewControllerTest, HidingSendsTheStatusUnderTheEncodedId)
{
    // Holds a slash, a question mark and a hash, each of which means something in a URL and would
    // split the id if it were sent as it is.
    const std::string id = "a/b?c#d";
    list({ Listed(id), Listed("3402").updateMs(kRoomFirstMs - 1000) });
    auto screen = showList();
    ASSERT_TRUE(screen);
    // Row 0 is the odd id, because the other conversation is a second older.
    ASSERT_TRUE(screen->tableView()->showSwipeActions({ 0, 0 }));
    driver->settle();
    ASSERT_TRUE(driver->tap("删除"));
    driver->settle();
    // The row goes at once, without waiting for the server's answer.
    EXPECT_EQ(order(*screen), (std::vector<std::string> { "3402" }));
    EXPECT_TRUE(store.queryMsgListItemByChatId(id, false)->isHiddenStatus());
    ASSERT_TRUE(runUntil([&] { return requestsTo("PUT", "/api/chats/" + id).size() == 1; }));
    const auto put = requestsTo("PUT", "/api/chats/" + id).front();
    // With an unencoded "?" the rest of the id would become the query, and "c" would turn up as a
    // parameter.
    EXPECT_TRUE(put.queryValue("c").empty()) << "the id is one path segment: " << put.query;
    // "1" is the status for hidden, sent as a string.
    EXPECT_EQ(put.json(), Json({ { "status", "1" } }));

    // A refusal by the server changes nothing and is not sent again.
    service.on("PUT", "/api/chats/3402", FakeRestReply::json({ { "status", "500" }, { "message", "失败" } }));
    screen->DeleteAt({ 0, 0 });
    flushRequests();
    // The conversation stays hidden here even though the server refused.
    EXPECT_TRUE(screen->allThreads().empty());
    // Asks for the repeat by hand. A refusal is an answer, so nothing is waiting to be sent again,
    // unlike after a lost connection in the next test.
    QZThreadViewController::retryFailedHides();
    flushRequests();
    EXPECT_EQ(requestsTo("PUT", "/api/chats/3402").size(), 1u);
}

TEST_F(QZThreadViewControllerTest, AHideTheNetworkLostStaysHiddenThroughASyncAndGoesAgainWhenItIsBack)
{
    list({ Listed("3501"), Listed("3502").updateMs(kRoomFirstMs - 1000) });
    auto screen = showList();
    ASSERT_TRUE(screen);
    // Overrides the reachability of the whole process; TearDown sets it back.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    screen->DeleteAt({ 0, 0 });
    flushRequests();
    // The hide did not reach the service, yet the row is gone from the list.
    EXPECT_TRUE(requestsTo("PUT", "/api/chats/3501").empty());
    EXPECT_EQ(order(*screen), (std::vector<std::string> { "3502" }));

    // A sync reply from a server that never had the hide lists it as shown.
    const Json listed = { { "targetId", "3501" }, { "targetType", "1" }, { "status", "0" }, { "unread", "0" },
        { "updatedAt", std::to_string(kRoomFirstMs) } };
    // The reply gives the conversation the status "0", shown. As the server cannot know of the
    // hide yet, its word must not bring the row back.
    store.processChatsMsgs({ { "chat", { { "changes", Json::array({ listed }) }, { "version", "c2" } } },
                               { "message", { { "changes", Json::array() }, { "version", "v2" } } } },
        kRoomMe);
    driver->settle();
    EXPECT_TRUE(store.queryMsgListItemByChatId("3501", false)->isHiddenStatus());
    EXPECT_EQ(order(*screen), (std::vector<std::string> { "3502" }));

    // The network is back: the hide goes once, and not again after it got
    // through.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    // Nothing is called here to send it: the change of reachability itself sets off the waiting
    // hide.
    ASSERT_TRUE(runUntil([&] { return requestsTo("PUT", "/api/chats/3501").size() == 1; }));
    EXPECT_EQ(requestsTo("PUT", "/api/chats/3501").front().json(), Json({ { "status", "1" } }));
    flushRequests();
    // After the answer the hide must no longer be waiting, so a further attempt finds nothing to
    // send and the count stays at 1.
    QZThreadViewController::retryFailedHides();
    flushRequests();
    EXPECT_EQ(requestsTo("PUT", "/api/chats/3501").size(), 1u);
    // Once the server has had the hide, its word counts again.
    store.processChatsMsgs({ { "chat", { { "changes", Json::array({ listed }) }, { "version", "c3" } } },
                               { "message", { { "changes", Json::array() }, { "version", "v3" } } } },
        kRoomMe);
    driver->settle();
    // The same status "0" is now taken over, because no hide is waiting any more. 3501 is the
    // newer of the two and comes first.
    EXPECT_EQ(order(*screen), (std::vector<std::string> { "3501", "3502" }));
}

TEST_F(QZThreadViewControllerTest, TheBannerShowsTheFailedSyncsAndLeavesTheTableTheWholeScreen)
{
    auto screen = showList();
    ASSERT_TRUE(screen);
    // Taken before any banner is up, as the full height the table must get back.
    const double height = screen->view()->bounds().height();
    // The order of the cases matters: the banner comes, goes, comes with another text, goes and
    // comes again, so both changes are seen on the same screen. The last case leaves it up for the
    // tap on its close control.
    struct Case {
        unsigned status;
        std::string text; // "" no banner
    } cases[] = {
        { 2, "世界上最远的距离就是没网~（⊙_⊙）" },
        { 1, "" },
        { 3, "无法连接到服务器" },
        { 0, "" },
        { 3, "无法连接到服务器" },
    };
    for (const auto& c : cases) {
        store.notifyPullStatus(c.status);
        driver->settle();
        // The banner is taken out of the view tree when it is not needed, so having a parent is
        // what counts as shown.
        const bool shown = screen->netStatusView()->superview() != nullptr;
        EXPECT_EQ(shown, !c.text.empty()) << c.status;
        if (shown) {
            EXPECT_TRUE(driver->isShown(c.text)) << c.status;
            // The table moves down by the banner's height and shrinks by as much, so its last row
            // stays within reach.
            EXPECT_DOUBLE_EQ(screen->tableView()->frame().origin.y, QZThreadViewController::kBannerHeight);
            EXPECT_DOUBLE_EQ(screen->tableView()->frame().size.height, height - QZThreadViewController::kBannerHeight);
        } else {
            EXPECT_DOUBLE_EQ(screen->tableView()->frame().origin.y, 0);
            EXPECT_DOUBLE_EQ(screen->tableView()->frame().size.height, height);
        }
    }
    // Its close control hides it.
    ASSERT_TRUE(driver->tap("chatPullStatusClose"));
    EXPECT_EQ(screen->netStatusView()->superview(), nullptr);
}

// The contact book lives above the chat; in this program a screen that
// keeps the request stands in for it, and the test confirms as the user
// would there.
class PickerScreen : public platform::ViewController {
public:
    // Keeps the whole request with its callback, so confirm() can be called several times, as when
    // a refused choice is corrected.
    explicit PickerScreen(ContactPickerRequest request) : request(std::move(request)) { }
    void confirm(const std::vector<std::string>& users)
    {
        // The callback may be empty. Fixed department and group ids go along with the users; the
        // test later checks that userIds holds the users only.
        if (request.completion)
            request.completion(users, { "D1" }, { "G1" });
    }
    ContactPickerRequest request;
};

TEST_F(QZThreadViewControllerTest, ThePlusMenuStartsAChatOrCreatesAGroupButNotOfNobodyOrOneself)
{
    // The registry outlives the test and the factory refers to a local variable, so it is removed
    // on every way out, a failed ASSERT included.
    struct Unregister {
        ~Unregister() { ScreenFactoryRegistry::unregisterFactory("QZContactBookViewController"); }
    } unregister;
    // Does not keep the screen alive: the navigation stack owns it, and lock() gives null once it
    // is closed and released.
    std::weak_ptr<PickerScreen> picker;
    // Registered under the name by which the list asks for the contact book, so the list opens
    // this screen without knowing its type.
    ScreenFactoryRegistry::registerFactory<ContactPickerRequest>("QZContactBookViewController",
        [&picker](const ContactPickerRequest& request) -> std::shared_ptr<platform::ViewController> {
            auto screen = std::make_shared<PickerScreen>(request);
            screen->navigationItem().setTitle(request.title);
            picker = screen;
            return screen;
        });
    auto screen = showList();
    ASSERT_TRUE(screen);
    // The second argument is the number of touches; with 2 the call must leave no sheet behind.
    screen->showActionSheet({ 300, 60 }, 2);
    EXPECT_FALSE(platform::PopoverActionSheet::visibleSheet()) << "not for two fingers";
    screen->showActionSheet({ 300, 60 });
    auto sheet = platform::PopoverActionSheet::visibleSheet();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->entries().size(), 2u);
    EXPECT_TRUE(sheet->entries()[0].image && sheet->entries()[1].image);
    EXPECT_DOUBLE_EQ(sheet->alpha(), 0.9);
    EXPECT_EQ(sheet->cornerRadius(), 0);

    // A one-to-one chat: one colleague picked opens his room.
    ASSERT_TRUE(driver->tap("发起聊天"));
    driver->settle();
    EXPECT_FALSE(sheet->isVisible());
    ASSERT_TRUE(picker.lock());
    // Only one person can be chosen for a one-to-one chat; the group picker below must allow
    // several.
    EXPECT_FALSE(picker.lock()->request.selMulti);
    EXPECT_EQ(picker.lock()->request.title, "发起聊天");
    // Stands for the user's choice: the callback runs in this call, and settling lets the screens
    // change.
    picker.lock()->confirm({ kRoomColleague });
    driver->settle();
    auto room = QZChatRoom::openChatRoom();
    ASSERT_TRUE(room);
    EXPECT_EQ(room->thread()->targetId(), kRoomColleague);
    // "2" is the type of a one-to-one chat, whose id is the colleague's own.
    EXPECT_EQ(room->thread()->targetType(), "2");
    leave();

    // A group: nobody, or only oneself, is refused and the picker stays.
    screen->showActionSheet({ 300, 60 });
    ASSERT_TRUE(driver->tap("发起群聊"));
    driver->settle();
    ASSERT_TRUE(picker.lock());
    EXPECT_TRUE(picker.lock()->request.selMulti);
    EXPECT_FALSE(picker.lock()->request.needFavorite);
    // The two choices that make no group, each with its own message.
    struct Case {
        std::vector<std::string> users;
        std::string message;
    } refusals[] = { { {}, "请选择人员来创建群聊" }, { { kRoomMe }, "无法只选择自己创建群聊" } };
    for (const auto& c : refusals) {
        picker.lock()->confirm(c.users);
        driver->settle();
        EXPECT_TRUE(driver->isShown(c.message)) << c.message;
        // The picker stays on top, so the user can choose again without starting over.
        EXPECT_EQ(driver->topController(), picker.lock());
        // Clears the message, so the next case cannot pass on the text of this one.
        AlertBox::removeBoxes();
    }
    // Both refusals are made on the device; no request went out for them.
    EXPECT_TRUE(requestsTo("POST", "/api/chats").empty());

    // The server refuses: the picker closes and the failure shows.
    service.on("POST", "/api/chats", FakeRestReply::json({ { "status", "1" }, { "message", "失败" } }));
    picker.lock()->confirm({ kRoomColleague, "2003" });
    ASSERT_TRUE(runUntil([&] { driver->settle(); return driver->isShown("创建失败，请重试"); }));
    // Unlike after a refused choice, the picker is closed once the request was made, even though
    // the server turned it down.
    EXPECT_NE(driver->topController(), picker.lock());
    EXPECT_FALSE(QZChatRoom::openChatRoom());
    AlertBox::removeBoxes();

    // Made: the group's room opens under its default name.
    struct Uninstall {
        // The lookups are installed for the whole process and would otherwise give names to the
        // conversations of later tests.
        ~Uninstall() { ContactLookup::uninstall(); }
    } uninstall;
    // Only users can be looked up, which is enough here: the default group name is made from the
    // names of the people picked.
    ContactLookup::Lookups lookups;
    lookups.userWithId = [](const std::string& id) -> std::shared_ptr<QPAddressBookUser> {
        const std::map<std::string, std::string> names = { { kRoomColleague, "李娜" }, { "2003", "张伟" } };
        // Any other id, the user's own included, is reported as unknown; names.at() would throw
        // for it.
        if (!names.count(id))
            return nullptr;
        auto user = std::make_shared<QPAddressBookUser>();
        user->setUserID(id);
        user->setFullName(names.at(id));
        return user;
    };
    ContactLookup::install(lookups);
    // Takes the place of the refusal registered above for the same path.
    service.on("POST", "/api/chats", FakeRestReply::json(apptest::okReply({ { "groupId", "5001" } })));
    screen->showActionSheet({ 300, 60 });
    ASSERT_TRUE(driver->tap("发起群聊"));
    driver->settle();
    ASSERT_TRUE(picker.lock());
    picker.lock()->confirm({ kRoomColleague, "2003" });
    ASSERT_TRUE(runUntil([&] { driver->settle(); return QZChatRoom::openChatRoom() != nullptr; }));
    const auto posts = requestsTo("POST", "/api/chats");
    // The refused attempt and this one; the local refusals added none.
    ASSERT_EQ(posts.size(), 2u);
    // An unreadable body becomes an empty object, so the checks below fail with a message instead
    // of an exception.
    const auto body = posts.back().json().value_or(Json::object());
    EXPECT_EQ(body.value("userIds", Json()), Json({ kRoomColleague, "2003" }));
    const std::string name = body.value("fullname", std::string());
    EXPECT_NE(name.find("李娜"), std::string::npos) << name;
    room = QZChatRoom::openChatRoom();
    EXPECT_EQ(room->thread()->targetId(), "5001");
    EXPECT_EQ(room->thread()->targetType(), "1");
    // The room shows the very name that was sent to the server, not one put together a second
    // time.
    EXPECT_EQ(room->thread()->title(), name);
}

// A list with pinned, muted, draft, mention, sending and failed rows draws
// to a picture; QUORBEL_CHAT_LIST_PNG names where it goes, for looking at.
TEST_F(QZThreadViewControllerTest, AListWithEveryKindOfRowDraws)
{
    // Names and avatars come from the directory.
    struct Uninstall {
        ~Uninstall() { ContactLookup::uninstall(); }
    } uninstall;
    // Three lookups for three kinds of conversation: users for type "2", departments for "11" and
    // groups for "1". 3607 is in none of them.
    ContactLookup::Lookups lookups;
    lookups.userWithId = [](const std::string& id) -> std::shared_ptr<QPAddressBookUser> {
        const std::map<std::string, std::string> names = { { "3605", "王芳" }, { "3606", "李娜" } };
        if (!names.count(id))
            return nullptr;
        auto user = std::make_shared<QPAddressBookUser>();
        user->setUserID(id);
        user->setFullName(names.at(id));
        return user;
    };
    lookups.departWithId = [](const std::string& id) -> std::shared_ptr<QZDepartment> {
        if (id != "3604")
            return nullptr;
        auto department = std::make_shared<QZDepartment>();
        department->setDepartId(id);
        department->setFullName("市场部");
        return department;
    };
    lookups.chatGroupWithId = [](const std::string& id) -> std::shared_ptr<Thread> {
        const std::map<std::string, std::string> names = { { "3601", "产品研发群" }, { "3602", "周五午餐小分队" },
            { "3603", "设计评审群" } };
        if (!names.count(id))
            return nullptr;
        auto group = std::make_shared<Thread>();
        group->setTargetId(id);
        group->setTargetType("1");
        group->setTitle(names.at(id));
        return group;
    };
    ContactLookup::install(lookups);
    // Times are set back from the test's clock, between one minute and ten days, so the rows do
    // not all show the same form of date.
    const std::int64_t now = static_cast<std::int64_t>(clock.now() * 1000);
    list({ Listed("3601").pinned("1").updateMs(now - 60000).lastMsg("周会改到明天上午十点").unread("3"),
        Listed("3602").pinned("1").updateMs(now - 3 * 86400000LL).notify("0").lastMsg("好的"),
        Listed("3603").updateMs(now - 120000).draft("我晚点把方案发过来").lastMsg("方案呢？"),
        Listed("3604").type("11").updateMs(now - 86400000LL).hasAt(true).lastMsg("@我 请看一下这个问题").unread("150"),
        Listed("3605").type("2").updateMs(now - 2 * 86400000LL).lastStatus(3).lastMsg("没发出去的消息"),
        Listed("3606").type("2").updateMs(now - 300000).lastStatus(1).lastMsg("正在发送"),
        Listed("3607").type("3").updateMs(now - 10 * 86400000LL).lastMsg("[日报] 今日工作").unread("1") });
    auto screen = showList();
    ASSERT_TRUE(screen);
    // Puts the banner for a server out of reach above the list, so it is in the picture too.
    store.notifyPullStatus(3);
    driver->settle();
    const char* named = std::getenv("QUORBEL_CHAT_LIST_PNG");
    // An unset or empty variable sends the picture to the test's home folder.
    const std::string path = named && *named ? named : home.path() + "/chat-list.png";
    ASSERT_TRUE(driver->screenshot(path));
    // Checked on the rows themselves, as a picture of the right size could still lack a marker.
    EXPECT_TRUE(driver->isShown("[草稿]"));
    EXPECT_TRUE(driver->isShown("[有人@我]"));
    EXPECT_TRUE(driver->isShown("99+"));
    EXPECT_TRUE(driver->isShown("无法连接到服务器"));
    for (const char* name : { "产品研发群", "市场部", "王芳", "李娜" })
        EXPECT_TRUE(driver->isShown(name)) << name;
    EXPECT_GT(testsupport::readFileBytes(path).size(), 1000u);
}


TEST_F(QZThreadViewControllerTest, ThePlusMenuOpensUnderThePlusWithBothTitlesWhole)
{
    auto screen = showList();
    ASSERT_TRUE(screen);
    auto bar = delegate->rootNavigationController()->navigationBar();
    ASSERT_TRUE(bar);
    // Found by its identifier and tapped as a user would, so the place the menu opens at comes
    // from the real button and not from a point given by the test.
    auto plus = driver->findId("QZThreadViewController.plus");
    ASSERT_TRUE(plus) << "the bar shows the \"+\"";
    ASSERT_TRUE(driver->tap(plus));
    driver->settle();
    auto sheet = platform::PopoverActionSheet::visibleSheet();
    ASSERT_TRUE(sheet);
    // Converting to a null view gives window coordinates, for the menu, the button and the bar
    // alike. Their own frames are relative to different parents and could not be compared.
    const auto menu = sheet->sheetView()->convertRect(sheet->sheetView()->bounds(), nullptr);
    const auto button = plus->convertRect(plus->bounds(), nullptr);
    const auto barFrame = bar->convertRect(bar->bounds(), nullptr);
    // The menu may touch the bar's lower edge but not reach above it.
    EXPECT_GE(menu.y(), barFrame.maxY()) << "the menu covers the bar and its \"+\"";
    EXPECT_FALSE(menu.intersects(button));
    // The "+" sits near the right edge, so this is the side on which a menu could run off the
    // screen.
    EXPECT_LE(menu.maxX(), barFrame.maxX());
    std::vector<std::string> titles;
    for (const auto& view : sheet->sheetView()->subviews()) {
        // Separators and other decoration are skipped; only buttons carry a title.
        auto entry = std::dynamic_pointer_cast<platform::Button>(view);
        if (!entry)
            continue;
        auto label = entry->titleLabel();
        titles.push_back(label->text());
        SCOPED_TRACE(label->text());
        // sizeThatFits gives the width the whole title needs. The half point allows for rounding.
        EXPECT_GE(label->frame().width() + 0.5, label->sizeThatFits({ 0, 0 }).width) << "the title is cut";
        const auto shown = label->convertRect(label->bounds(), nullptr);
        // A label wide enough for its text could still stick out of the menu, so its position is
        // checked as well.
        EXPECT_GE(shown.x(), menu.x());
        EXPECT_LE(shown.maxX(), menu.maxX() + 0.5);
    }
    EXPECT_EQ(titles, (std::vector<std::string> { "发起聊天", "发起群聊" }));
    EXPECT_TRUE(driver->screenshot(home.path() + "/chat-plus-menu.png"));
    sheet->dismiss();
}

} // namespace threadlisttest


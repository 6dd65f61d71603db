/*
 * Drives the search over one group's messages through its real screen, with a fake service that
 * makes up hits from the query it receives. A test opens the screen through the factory registry,
 * types with typeQuery, waits until the progress display is gone, and then compares both the
 * requests sent and the hits held. The mark set by clearRequests divides the request log, so each
 * step looks at its own requests alone. The last test needs no screen: it checks how a hit is read
 * from JSON and how its target type is classified.
 */
#include "app/chat/ChatHistoryFixture.h"

#include <cstdlib>

#include "SDK/customViews/CopyableLabel/OAWorkCopyableLabel.h"
#include "SDK/customViews/PullRefreshTableView.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "chat/ChatMessageHistoryCellTableViewCell.h"
#include "chat/ChatRoomHistorySearchbarViewController.h"
#include "chat/ChatRoomSearchEntry.h"
#include "platform/foundation/Utf16.h"
#include "platform/ui/Label.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

using namespace chathistorytest;
using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// A search hit as the server sends it.
Json searchHit(const std::string& id, const std::string& content, std::int64_t createdMs = kRoomFirstMs)
{
    // createAt goes out as text although it is a number of milliseconds. The content may carry em
    // tags around the words that matched.
    return { { "id", id }, { "createAt", std::to_string(createdMs) }, { "content", content }, { "sourceId", kRoomColleague },
        { "sourceType", "2" }, { "sourceFullname", "王小明" }, { "sourceAvatar", "" }, { "targetId", kRoomGroup },
        { "targetType", "1" } };
}

using platform::ProgressHUD;

class ChatHistorySearchTest : public ChatHistoryTest {
protected:
    void SetUp() override
    {
        ChatHistoryTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so this one has to
        // look for the failure itself before it builds on a half-made fixture.
        if (HasFatalFailure())
            return;
        serveHistory(kRoomGroup, 100);
        // Hits "<query>-<n>" for every query: `hitsPerQuery` from the offset.
        service.on("GET", "/api/searchmsg", [this](const testsupport::FakeRestRequest& r) {
            const std::string query = r.queryValue("query");
            const int offset = std::atoi(r.queryValue("offset").c_str());
            // Queries that start with "zz" find nothing, except "zzab". That lets a test type "zz"
            // for the empty result and then "ab" behind it: "zza" still finds nothing and "zzab"
            // finds a page. Any offset above 0 gets a short second page of 5.
            const int count = query.rfind("zz", 0) == 0 && query != "zzab" ? 0 : (offset > 0 ? 5 : hitsPerQuery);
            Json hits = Json::array();
            for (int i = 0; i < count; ++i)
                hits.push_back(searchHit(query + "-" + std::to_string(offset + i),
                    "周报里的<em>" + query + "</em>和<em>预算</em>，第" + std::to_string(offset + i) + "条",
                    kRoomFirstMs + std::int64_t(offset + i) * 60000));
            auto reply = FakeRestReply::json(apptest::okReply({ { "elements", hits } }));
            // Only the chosen query is held back, so its answer can arrive after that of a query
            // sent later.
            if (query == slowQuery)
                reply.delaySeconds = 1.0;
            return reply;
        });
    }

    // The search as the room's entry opens it: by class name.
    std::shared_ptr<ChatRoomHistorySearchbarViewController> openSearch(const std::shared_ptr<ChatMsgSearchResult>& start)
    {
        ChatRoomSearchEntry entry;
        entry.thread = groupThread();
        // Without a start message the entry's result stays unset.
        if (start)
            entry.result = ChatRoomSearchEntry::Result { start->msgId, start->targetId, start->targetType };
        auto made = ScreenFactoryRegistry::make("ChatRoomHistorySearchbarViewController", entry);
        auto screen = std::dynamic_pointer_cast<ChatRoomHistorySearchbarViewController>(made);
        // The registry hands back a general screen; a wrong type ends as null here, which the
        // tests catch with ASSERT_TRUE before going on.
        if (!screen)
            return nullptr;
        openViewController(screen);
        driver->settle();
        return screen;
    }
    // The searches sent since the mark, their queries in order.
    std::vector<testsupport::FakeRestRequest> searchRequests() const
    {
        std::vector<testsupport::FakeRestRequest> out;
        const auto all = service.requests();
        // Starts at the mark, so requests sent before the last clearRequests are not counted.
        for (std::size_t i = mark; i < all.size(); ++i)
            if (all[i].method == "GET" && all[i].path == "/api/searchmsg")
                out.push_back(all[i]);
        return out;
    }
    std::vector<std::string> searches() const
    {
        std::vector<std::string> out;
        for (const auto& r : searchRequests())
            out.push_back(r.queryValue("query"));
        return out;
    }
    // The service's log is kept whole; only the point from which the helpers read moves forward.
    void clearRequests() { mark = service.requestCount(); }
    std::size_t searchOrPageRequests(const std::string& path) const
    {
        const auto all = service.requests();
        std::size_t n = 0;
        for (std::size_t i = mark; i < all.size(); ++i)
            n += all[i].path == path;
        return n;
    }
    std::vector<std::string> hitIds(const ChatRoomHistorySearchbarViewController& screen) const
    {
        std::vector<std::string> out;
        for (const auto& hit : screen.searchResults())
            out.push_back(hit->msgId);
        return out;
    }
    bool waitForAnswers()
    {
        return runUntil([&] {
            driver->settle();
            // The progress display on the window stands for a search under way, so none left means
            // that the answers are in.
            return ProgressHUD::allHUDsForView(delegate->window().get()).empty();
        });
    }
    // Types one character at a time, each keystroke's search reaching the
    // service before the next (answers may still come in any order).
    void typeQuery(ChatRoomHistorySearchbarViewController& screen, const std::string& text)
    {
        // Returns void because the ASSERT macros need it. A failure in here ends only this helper,
        // and the calling test runs on. Text is added behind what the field already holds.
        auto field = screen.searchBar()->searchField();
        if (!field->isFirstResponder()) {
            ASSERT_TRUE(driver->tap(field));
        }
        for (std::size_t i = 0; i < text.size();) {
            std::size_t n = 1;
            // Bytes of the form 10xxxxxx continue a UTF-8 character, so they are taken along with
            // its first byte: "会" goes in as one keystroke of three bytes, "a" as one of a single
            // byte.
            while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80)
                ++n;
            // Counted before typing, so that the wait below sees the request of this very
            // keystroke. It waits for the request and not for the answer, which leaves earlier
            // queries open while the next one is typed.
            const std::size_t before = searchRequests().size();
            ASSERT_TRUE(driver->type(text.substr(i, n)));
            ASSERT_TRUE(runUntil([&] { return searchRequests().size() > before; }));
            i += n;
        }
        driver->settle();
    }
    std::shared_ptr<platform::TableView> results(const ChatRoomHistorySearchbarViewController& screen) const
    {
        return screen.searchDisplay()->searchResultsTableView();
    }

    // Size of a first page. The tests expect 20, the same number the screen sends as its limit.
    int hitsPerQuery = 20;
    std::string slowQuery;
    std::size_t mark = 0;
};

// Checks the text of each request in order, then that an empty bar sends none.
TEST_F(ChatHistorySearchTest, EveryKeystrokeSearchesTheTrimmedText)
{
    auto screen = openSearch(anchor("s40"));
    ASSERT_TRUE(screen);
    // Below the bar the history from the starting message.
    ASSERT_TRUE(runUntil([&] { driver->settle(); return screen->dataList().size() == 20; }));
    EXPECT_EQ(screen->dataList().front()->statusId(), "s40");
    EXPECT_TRUE(screen->searchBar()->searchField()->isFirstResponder());

    struct Case {
        std::string typed;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        { "ab", { "a", "ab" } },
        // Spaces around are not sent; white space alone goes as nothing.
        { " ab ", { "", "a", "ab", "ab" } },
    };
    for (const auto& c : cases) {
        // Emptied before the mark is set, so the second case starts from a blank field and
        // whatever clearing it may send is not counted.
        screen->searchBar()->setText("");
        clearRequests();
        typeQuery(*screen, c.typed);
        ASSERT_TRUE(waitForAnswers());
        EXPECT_EQ(searches(), c.sent) << c.typed;
        for (const auto& r : searchRequests()) {
            EXPECT_EQ(r.queryValue("type"), "1");
            EXPECT_EQ(r.queryValue("targetId"), kRoomGroup);
            // A first page carries no offset parameter at all, rather than an offset of 0.
            for (const auto& pair : r.queryPairs)
                EXPECT_NE(pair.first, "offset");
        }
    }
    EXPECT_EQ(screen->searchResults().size(), 20u);

    // Emptied, the bar searches nothing; the search key asks for a text.
    clearRequests();
    screen->searchBar()->setText("");
    // The delegate methods are called directly here, as the bar would call them after the user
    // cleared it and pressed the search key.
    screen->searchBarTextDidChange(*screen->searchBar(), "");
    screen->searchBarSearchButtonClicked(*screen->searchBar());
    driver->settle();
    EXPECT_TRUE(driver->isShown(ChatRoomHistorySearchbarViewController::kEnterQuery));
    EXPECT_TRUE(searches().empty());
}

TEST_F(ChatHistorySearchTest, LoadMoreAsksFromTheHitsHeldAndAppends)
{
    auto screen = openSearch(anchor("s40"));
    ASSERT_TRUE(screen);
    typeQuery(*screen, " ab ");
    ASSERT_TRUE(waitForAnswers());
    ASSERT_EQ(screen->searchResults().size(), 20u);
    clearRequests();

    // A drag that ends at the end of the hits.
    auto table = results(*screen);
    // Content height less visible height is the offset at which the last hit touches the bottom
    // edge. The upward drag below then pulls past the end, which is what asks for more.
    table->setContentOffset({ 0, table->contentSize().height - table->bounds().size.height }, false);
    driver->settle();
    const auto middle = table->convertPointToWindow(table->bounds().center());
    driver->drag(middle, { middle.x, middle.y - 120 });
    ASSERT_TRUE(waitForAnswers());
    const auto sent = searchRequests();
    // One drag may send one request only; a second one would append the same hits again.
    ASSERT_EQ(sent.size(), 1u);
    const auto* request = &sent.front();
    EXPECT_EQ(request->queryValue("query"), "ab");
    EXPECT_EQ(request->queryValue("offset"), "20");
    EXPECT_EQ(request->queryValue("limit"), "20");
    const auto ids = hitIds(*screen);
    ASSERT_EQ(ids.size(), 25u);
    // The service names hits by offset plus index, so ab-19 followed by ab-20 shows that the two
    // pages join without a gap or a repeat. 20 held and 5 added make 25.
    EXPECT_EQ(ids[19], "ab-19");
    EXPECT_EQ(ids[20], "ab-20");
    EXPECT_EQ(table->numberOfRows(0), 25);
    // The drag also took the keyboard away.
    EXPECT_FALSE(screen->searchBar()->searchField()->isFirstResponder());
}

TEST_F(ChatHistorySearchTest, NoHitShowsTheEmptyViewUntilASearchFindsSome)
{
    auto screen = openSearch(anchor("s40"));
    ASSERT_TRUE(screen);
    typeQuery(*screen, "zz");
    ASSERT_TRUE(waitForAnswers());
    EXPECT_TRUE(screen->searchResults().empty());
    ASSERT_TRUE(screen->isEmptyViewShown());
    auto label = screen->emptyLabel();
    EXPECT_EQ(label->text(), "没有找到与 zz 相关的聊天记录");
    ASSERT_TRUE(label->attributedText());
    const auto& text = *label->attributedText();
    // Text attributes are addressed in UTF-16 units, not bytes. The words before the query take 6
    // units, so "zz" sits at 6 and 7, and the space at 8 must be back in the plain colour.
    const std::size_t at = platform::utf16Length("没有找到与 ");
    EXPECT_EQ(text.attributesAt(at).color, platform::Color::hex(0x2888E5));
    EXPECT_EQ(text.attributesAt(at + 1).color, platform::Color::hex(0x2888E5));
    EXPECT_NE(text.attributesAt(at + 2).color, platform::Color::hex(0x2888E5));
    EXPECT_NE(text.attributesAt(0).color, platform::Color::hex(0x2888E5));
    EXPECT_TRUE(driver->isVisible(*label));
    const char* named = std::getenv("QUORBEL_CHAT_HISTORY_PNG");
    // An unset or empty variable sends the picture into the test's own home directory.
    const std::string dir = named && *named ? named : home.path();
    ASSERT_TRUE(driver->screenshot(dir + "/chat-history-search-empty.png"));

    // The field still holds "zz", so this searches "zza" and then "zzab", the one query of that
    // beginning with hits.
    typeQuery(*screen, "ab");
    ASSERT_TRUE(waitForAnswers());
    EXPECT_EQ(screen->searchResults().size(), 20u);
    EXPECT_FALSE(screen->isEmptyViewShown());
}

TEST_F(ChatHistorySearchTest, ALateAnswerToAnEarlierQueryDoesNotReplaceTheLatest)
{
    auto screen = openSearch(anchor("s40"));
    ASSERT_TRUE(screen);
    slowQuery = "a";
    // Both requests are out when this returns, while the answer to "a" is still a second away.
    typeQuery(*screen, "ab");
    EXPECT_EQ(searches(), (std::vector<std::string> { "a", "ab" }));
    ASSERT_TRUE(runUntil([&] { driver->settle(); return !screen->searchResults().empty(); }));
    EXPECT_EQ(hitIds(*screen).front(), "ab-0");
    // The answer to "a" arrives a second later and changes nothing.
    ASSERT_TRUE(waitForAnswers());
    // A condition that is never true makes runUntil run for the full time, which leaves room for a
    // late answer to do harm before the hits are compared again.
    testsupport::runUntil([] { return false; }, 0.2);
    driver->settle();
    EXPECT_EQ(hitIds(*screen).front(), "ab-0");
    EXPECT_EQ(screen->searchResults().size(), 20u);
    EXPECT_FALSE(screen->isSearching());
}

TEST_F(ChatHistorySearchTest, HitsShowTheMarkedWordsAndOpenTheirHistory)
{
    auto screen = openSearch(anchor("s40"));
    ASSERT_TRUE(screen);
    typeQuery(*screen, "会议");
    ASSERT_TRUE(waitForAnswers());
    ASSERT_EQ(screen->searchResults().size(), 20u);

    // The first row: text without the marks, both marked words linked in
    // the link colour.
    auto table = results(*screen);
    auto cell = std::dynamic_pointer_cast<ChatMessageHistoryCellTableViewCell>(table->cellForRow({ 0, 0 }));
    ASSERT_TRUE(cell);
    const auto& label = *cell->historyMsgLabel;
    EXPECT_EQ(label.text(), "周报里的会议和预算，第0条");
    std::vector<std::string> linked;
    for (const auto& link : label.links()) {
        // Link ranges count UTF-16 units, so the words are cut out with the matching helper; a
        // byte-wise substr would split the characters.
        linked.push_back(platform::utf16Substr(label.text(), link.result.range));
        EXPECT_EQ(link.style.color, platform::Color::hex(0x2888E5));
    }
    EXPECT_EQ(linked, (std::vector<std::string> { "会议", "预算" }));
    // The table must give the row the height the cell class works out for this hit, or the text
    // would be cut off or leave a gap.
    EXPECT_EQ(table->rectForRow({ 0, 0 }).size.height,
        ChatMessageHistoryCellTableViewCell::cellHeighWithChatMsgSearchRsult(*screen->searchResults()[0]));
    const char* named = std::getenv("QUORBEL_CHAT_HISTORY_PNG");
    const std::string dir = named && *named ? named : home.path();
    ASSERT_TRUE(driver->screenshot(dir + "/chat-history-search.png"));

    // A hit opens a history screen that starts at its message; the search
    // stays beneath it.
    clearRequests();
    ASSERT_TRUE(driver->tap(cell));
    driver->settle();
    auto history = std::dynamic_pointer_cast<ChatRoomHistoryViewController>(driver->topController());
    ASSERT_TRUE(history);
    EXPECT_NE(history, screen);
    ASSERT_TRUE(history->chatMsgSearchResult());
    EXPECT_EQ(history->chatMsgSearchResult()->msgId, "会议-0");
    EXPECT_EQ(history->thread(), screen->thread());
    ASSERT_TRUE(runUntil([&] { return searchOrPageRequests("/api/chats/3003/messages/query") == 1; }));
    // Only the request matters here. The service answers it with an empty page, because "会议-0"
    // does not start with "s".
    EXPECT_EQ(lastRequestTo("/api/chats/3003/messages/query")->queryValue("messageId"), "会议-0");
    auto stack = screen->navigationController();
    ASSERT_TRUE(stack);
    // The size is tested first because size minus 2 would wrap around to a huge index on a stack
    // of one.
    EXPECT_EQ(stack->viewControllers().size() >= 2 ? stack->viewControllers()[stack->viewControllers().size() - 2] : nullptr,
        screen);

    // Cancel closes the search.
    ASSERT_TRUE(driver->goBack());
    screen->searchBarCancelButtonClicked(*screen->searchBar());
    driver->settle();
    EXPECT_NE(driver->topController(), screen);
}

TEST(ChatMsgSearchResultTest, ReadsItsNineTextsAndCopiesThem)
{
    // createAt is a number here and text in searchHit; both forms have to end up as the same kind
    // of text.
    const Json full = { { "id", "m1" }, { "createAt", 1772400000000 }, { "content", "<em>会</em>议" }, { "sourceId", "2002" },
        { "sourceType", "2" }, { "sourceFullname", "王小明" }, { "sourceAvatar", "http://a/b" }, { "targetId", "3003" },
        { "targetType", "11" } };
    const ChatMsgSearchResult hit(full);
    EXPECT_EQ(hit.msgId, "m1");
    EXPECT_EQ(hit.createAt, "1772400000000");
    EXPECT_EQ(hit.content, "<em>会</em>议");
    EXPECT_EQ(hit.sourceFullname, "王小明");
    EXPECT_EQ(hit.sourceAvatar, "http://a/b");
    EXPECT_EQ(hit.targetId, "3003");
    const ChatMsgSearchResult copy = hit;
    EXPECT_EQ(copy, hit);
    auto thread = ChatMsgSearchResult::convertToThread(hit);
    EXPECT_EQ(thread->targetId(), "3003");
    EXPECT_EQ(thread->targetType(), "11");
    // A hit names its target by id and type only, so the thread made from it has no title yet.
    EXPECT_TRUE(thread->title().empty());

    // Missing keys and values that are no object read as nothing.
    for (const Json& bare : { Json::object(), Json::array({ 1 }), Json("text"), Json() }) {
        const ChatMsgSearchResult empty(bare);
        EXPECT_EQ(empty, ChatMsgSearchResult {}) << bare.dump();
    }

    struct Case {
        std::string type;
        bool group, department, secretary, user;
    };
    // "11" counts as a department and as a group at once, so a check for groups also takes in
    // departments. "3" belongs to none of the four, yet isTargetType still recognises it.
    for (const auto& c : { Case { "1", true, false, false, false }, Case { "11", true, true, false, false },
             Case { "7", false, false, true, false }, Case { "2", false, false, false, true },
             Case { "3", false, false, false, false } }) {
        ChatMsgSearchResult r;
        r.targetType = c.type;
        EXPECT_EQ(r.isGroup(), c.group) << c.type;
        EXPECT_EQ(r.isDepartment(), c.department) << c.type;
        EXPECT_EQ(r.isSecretary(), c.secretary) << c.type;
        EXPECT_EQ(r.isUserType(), c.user) << c.type;
        EXPECT_TRUE(r.isTargetType(c.type));
    }
}

} // namespace

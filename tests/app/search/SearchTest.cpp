/*
 * Checks the search screens, from the text helpers behind their rows to whole searches typed on a
 * virtual clock against a fake service. The screen tests stub a route, push a controller, type or
 * ask for a search, and wait until the results arrive before looking at rows, pictures and
 * requests. They cover the global search with its groups, the search of one kind with filters and
 * pages, and the picking search that shares its selection with the document centre.
 */
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/customViews/AlertBox.h"
#include "app/ScreenFixture.h"
#include "files/FileItems.h"
#include "files/FilesActionBarView.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "files/OAMyFileCenterController.h"
#include "files/SearchResultFileTableViewCell.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "search/SearchDocumentTypes.h"
#include "search/SearchResultCells.h"
#include "search/SearchScreens.h"
#include "search/SearchViewController.h"
#include "search/SelectSearchViewController.h"
#include "search/SubSearchViewController.h"
#include "store/LocalCache.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

using testsupport::FakeRestGate;
using testsupport::FakeRestReply;

// Common ground for the screen tests: the screens are up, the search screens are registered, and
// helpers build replies and look through the requests received.
class SearchTest : public apptest::ScreenFixture {
protected:
    void SetUp() override
    {
        ServerEnvironment::instance().setEnviroment(0);
        showScreens();
        registerSearchScreens();
        // Taken before a test pushes anything, so that finding it on top again proves that the
        // searches above it have closed.
        root = navigation->topViewController();
    }
    // Matches the path without its query, and keeps the order in which the service lists the
    // requests, so index 0 is the earliest match.
    std::vector<testsupport::FakeRestRequest> requestsTo(const std::string& path) const
    {
        std::vector<testsupport::FakeRestRequest> found;
        for (const auto& request : service.requests())
            if (request.path == path)
                found.push_back(request);
        return found;
    }
    // Settles the screens before each check, so the condition sees the state after pending work
    // has run and not a half-updated screen.
    bool settleUntil(const std::function<bool()>& done)
    {
        return testsupport::runUntil([&] {
            driver->settle();
            return done();
        });
    }
    // The title carries a marked word, as in "<em>周</em>报1-0" for id "1-0", so the rows have
    // something to highlight.
    static Json hit(const std::string& id, const std::string& content)
    {
        return { { "dbId", id }, { "title", "<em>周</em>报" + id }, { "content", content }, { "createAt", "1700000000000" },
                 { "createByInfo", { { "id", "u2" }, { "fullname", "李四" } } } };
    }
    // The number found and the hits carried are set apart, because the service may report more
    // than it sends: group(6, 4, 3) claims four and carries three. Ids join type and position,
    // such as "6-2".
    static Json group(int type, int numFound, int count)
    {
        Json elements = Json::array();
        for (int i = 0; i < count; ++i)
            elements.push_back(hit(std::to_string(type) + "-" + std::to_string(i), "内容"));
        return { { "docTypeId", type }, { "numFound", numFound }, { "elements", elements } };
    }

    std::shared_ptr<platform::ViewController> root;
};

// Type 8 has no group title but does have a title for its own search. The unknown type 42 gets
// empty titles and the bare "more" text, so an unexpected number from the service still gives a
// defined result.
TEST(SearchDocumentTypesTest, TitlesAndMoreResultsTexts)
{
    struct Case {
        int type;
        const char* title;
        const char* more;
        const char* subTitle;
    } cases[] = {
        { 1, "汇报", "查看更多相关的汇报", "汇报" }, { 5, "文档", "查看更多相关的文档", "文档" },
        { 7, "审批", "查看更多相关的审批", "审批" }, { 8, "", "查看更多相关", "网盘" },
        { 9, "项目", "查看更多相关的项目", "项目" }, { 42, "", "查看更多相关", "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(searchGroupTitle(c.type), c.title) << c.type;
        EXPECT_EQ(searchMoreResultsText(c.type), c.more) << c.type;
        EXPECT_EQ(subSearchTitle(c.type), c.subTitle) << c.type;
    }
}

// Places count characters of the text with its marks removed. In "hello world and more", "world"
// starts at 6 with length 5 and "more" at 16 with length 4. The Chinese case gives 2 and 2, which
// shows that characters are counted and not UTF-8 bytes. A mark left open gives no range.
TEST(SearchResultCellTest, MarkedWordsAreLinkedAtTheirPlacesInTheShownText)
{
    struct Case {
        const char* text;
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
    } cases[] = {
        { "没有标记", {} },
        { "hello <em>world</em> and <em>more</em>", { { 6, 5 }, { 16, 4 } } },
        { "今天<em>会议</em>纪要", { { 2, 2 } } },
        { "open <em>only", {} },
        // A close mark before its open mark marks nothing (no range past
        // the text's end).
        { "a</em>b<em>c", {} },
        { "a</em>b<em>c</em>", { } },
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        for (auto r : SearchResultTableViewCell::highlightRanges(c.text))
            ranges.emplace_back(r.location, r.length);
        EXPECT_EQ(ranges, c.ranges) << c.text;
    }
}

TEST(SearchResultCellTest, HitHeightsFollowTheType)
{
    // Long enough to fill the lines a type allows; with a short text the limits of two and three
    // lines would not show.
    const std::string longText(400, 'x');
    const Json hit { { "content", "<em>" + longText + "</em>" } };
    // The numbers taken off are the fixed part of each row, which leaves the height of the text
    // itself to compare.
    const double report = SearchResultTableViewCell::cellHeightForResult(hit, 1) - 69;
    const double post = SearchResultTableViewCell::cellHeightForResult(hit, 6) - 54;
    const double approval = SearchResultTableViewCell::cellHeightForResult(hit, 7) - 69;
    // This type has a fixed height, whatever the length of the content.
    EXPECT_DOUBLE_EQ(SearchResultTableViewCell::cellHeightForResult(hit, 5), 56);
    EXPECT_GT(post, report) << "three lines against two";
    EXPECT_LT(approval, report) << "14 points against 15";
    // Three lines over two is 1.5; the tolerance leaves room for line spacing and rounding.
    EXPECT_NEAR(post / report, 1.5, 0.2);
}

// The reply mixes three groups with a plain string. The string is dropped, which is why three
// results are awaited and not four.
TEST_F(SearchTest, GroupsShowHeaderHitsAndMoreRowPastThreeHits)
{
    service.on("GET", "/api/search/v1.8/group",
               ok({ { "groupElements", Json::array({ group(1, 3, 3), "bad", group(6, 4, 3), group(8, 9, 1) }) } }));
    auto search = std::make_shared<SearchViewController>();
    navigation->pushViewController(search, false);
    driver->settle();
    EXPECT_FALSE(search->beginImageView()->isHidden());
    ASSERT_TRUE(driver->type("周"));
    clock.advance(SearchViewController::kQuietSeconds);
    ASSERT_TRUE(settleUntil([&] { return search->results().size() == 3; }));
    auto& table = *search->resultTable();
    EXPECT_EQ(table.numberOfRows(0), 4) << "header and three hits";
    // Row 0 is the header, rows 1 to 3 are the hits and row 4 is the "more" row, the one selected
    // further down as { 1, 4 }.
    EXPECT_EQ(table.numberOfRows(1), 5) << "header, three hits, more";
    // One header, one hit and a "more" row: the group carries a single hit but reports nine found,
    // so the reported number decides and not the hits at hand.
    EXPECT_EQ(table.numberOfRows(2), 3);
    EXPECT_TRUE(search->beginImageView()->isHidden());
    EXPECT_TRUE(search->blankImageView()->isHidden());
    shoot("search-groups");

    // More results open the search of the type with the text; its cancel
    // closes both searches.
    search->didSelectRow(table, { 1, 4 });
    driver->settle();
    auto sub = std::dynamic_pointer_cast<SubSearchViewController>(navigation->topViewController());
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->type(), 6);
    sub->cancel();
    clock.advance(1);
    driver->settle();
    // One cancel leaves neither the search of the type nor the global search behind it on the
    // stack.
    EXPECT_EQ(navigation->topViewController(), root);
}

// The global search's pictures follow its state; before the first search a
// tap on the empty page closes it; away from the top of the hits the
// go-to-top button shows, and a tap on it brings the first hits back.
TEST_F(SearchTest, PicturesBackAndGoToTopFollowTheGlobalSearch)
{
    // Six groups of three hits, each with a header and a "more" row, make thirty rows, enough to
    // scroll.
    Json many = Json::array();
    for (int type : { 1, 2, 3, 4, 6, 7 })
        many.push_back(group(type, 9, 3));
    service.on("GET", "/api/search/v1.8/group", [many](const testsupport::FakeRestRequest& request) {
        return ok({ { "groupElements", request.queryValue("query") == "无" ? Json::array() : many } });
    });
    const auto begin = bundleImage(SearchViewController::kBeginImage);
    const auto blank = bundleImage(SearchViewController::kBlankImage);
    // Checked first because a missing picture would be null on both sides of the later
    // comparisons, and those would then pass without proving anything.
    ASSERT_TRUE(begin && blank && bundleImage(SearchViewController::kGoTopImage));

    // Before a search: a tap on the empty page closes the screen.
    auto first = std::make_shared<SearchViewController>();
    navigation->pushViewController(first, false);
    driver->settle();
    EXPECT_EQ(first->beginImageView()->image(), begin);
    EXPECT_FALSE(first->beginImageView()->isHidden());
    EXPECT_FALSE(first->backBtn()->isHidden());
    EXPECT_TRUE(first->blankImageView()->isHidden());
    EXPECT_TRUE(first->goTopButton()->isHidden());
    shoot("search-begin");
    first->searchBar()->resignFirstResponder();
    ASSERT_TRUE(driver->tap("SearchViewController.back"));
    clock.advance(1);
    driver->settle();
    EXPECT_EQ(navigation->topViewController(), root);

    auto search = std::make_shared<SearchViewController>();
    navigation->pushViewController(search, false);
    driver->settle();
    // A search that finds nothing: its picture, and the page no longer closes.
    ASSERT_TRUE(driver->type("无"));
    clock.advance(SearchViewController::kQuietSeconds);
    // An empty result list proves nothing here, since it is empty before the search too. The wait
    // therefore asks for a request that has arrived and none still under way.
    ASSERT_TRUE(settleUntil([&] { return requestsTo("/api/search/v1.8/group").size() == 1 && search->requestsInFlight() == 0; }));
    EXPECT_TRUE(search->beginImageView()->isHidden());
    EXPECT_FALSE(search->blankImageView()->isHidden());
    EXPECT_EQ(search->blankImageView()->image(), blank);
    EXPECT_TRUE(search->backBtn()->isHidden());
    shoot("search-none");

    // Hits past the screen: scrolled down the button shows; tapped, the
    // table is back at its top and the button goes.
    search->searchBar()->setText("周");
    // Asks for the search directly, so the clock need not be moved past the quiet time.
    search->requestSearch();
    ASSERT_TRUE(settleUntil([&] { return search->results().size() == 6; }));
    EXPECT_TRUE(search->blankImageView()->isHidden());
    EXPECT_TRUE(search->goTopButton()->isHidden());
    auto& table = *search->resultTable();
    // As a drag does, the keyboard goes down first.
    search->scrollViewWillBeginDragging(table);
    ASSERT_TRUE(driver->scrollTableToRow(table, { 5, 3 }));
    clock.advance(1);
    driver->settle();
    // Makes sure that the table really moved; otherwise the check of the button below would say
    // nothing about scrolling.
    ASSERT_GT(table.contentOffset().y, 0);
    EXPECT_FALSE(search->goTopButton()->isHidden());
    shoot("search-scrolled");
    ASSERT_TRUE(driver->tap("SearchViewController.goTop"));
    clock.advance(1);
    driver->settle();
    // At most zero, not exactly zero, because a table resting at its top may have a negative
    // offset when its content is inset.
    EXPECT_LE(table.contentOffset().y, 0);
    EXPECT_TRUE(search->goTopButton()->isHidden());
    EXPECT_EQ(navigation->topViewController(), search);
}

// The search of one kind goes back to its opener by its "back_arrow" item,
// and has the same go-to-top button as the global search.
TEST_F(SearchTest, TheSearchOfOneKindHasItsBackArrowAndGoToTop)
{
    // Twelve hits at offset 0 and none at other offsets, so the list stays at twelve should the
    // screen ask for a further page.
    service.on("GET", "/api/search/type", [](const testsupport::FakeRestRequest& request) {
        Json elements = Json::array();
        if (request.queryValue("offset") == "0")
            for (int i = 0; i < 12; ++i)
                elements.push_back(hit(std::to_string(i), "内容"));
        return ok({ { "elements", elements } });
    });
    auto sub = std::make_shared<SubSearchViewController>();
    // Type and words are set before the push; the screen then searches by itself when it appears,
    // without a call to requestSearch here.
    sub->setType(1);
    sub->setSearchWords("周");
    navigation->pushViewController(sub, false);
    driver->settle();
    ASSERT_TRUE(settleUntil([&] { return sub->searchResults().size() == 12; }));
    auto back = sub->navigationItem().leftBarButtonItem();
    ASSERT_TRUE(back);
    ASSERT_TRUE(bundleImage(SubSearchViewController::kBackImage));
    EXPECT_EQ(back->image(), bundleImage(SubSearchViewController::kBackImage));
    EXPECT_TRUE(sub->goTopButton()->isHidden());

    auto& table = *sub->searchResultTable();
    // Row 11 is the last of the twelve hits: this table has no header row, unlike the groups of
    // the global search.
    ASSERT_TRUE(driver->scrollTableToRow(table, { 0, 11 }));
    clock.advance(1);
    driver->settle();
    ASSERT_GT(table.contentOffset().y, 0);
    EXPECT_FALSE(sub->goTopButton()->isHidden());
    shoot("search-type-scrolled");
    ASSERT_TRUE(driver->tap("SubSearchViewController.goTop"));
    clock.advance(1);
    driver->settle();
    EXPECT_LE(table.contentOffset().y, 0);
    EXPECT_TRUE(sub->goTopButton()->isHidden());

    // Runs the bar item's own action, so the way back is tested through the item and not by
    // popping the screen.
    back->trigger();
    clock.advance(1);
    driver->settle();
    EXPECT_EQ(navigation->topViewController(), root);
}

TEST_F(SearchTest, TypingWaitsForQuietAndOnlyTheNewestReplyIsShown)
{
    // Holds the answer to "a" until the test releases it. That answer has one group and the others
    // have two, so the number of results tells which reply is on screen.
    auto slow = FakeRestGate::create();
    service.on("GET", "/api/search/v1.8/group", [slow](const testsupport::FakeRestRequest& request) {
        if (request.queryValue("query") == "a") {
            slow->waitFor(30);
            return ok({ { "groupElements", Json::array({ group(1, 1, 1) }) } });
        }
        return ok({ { "groupElements", Json::array({ group(3, 1, 1), group(4, 1, 1) }) } });
    });
    auto search = std::make_shared<SearchViewController>();
    navigation->pushViewController(search, false);
    driver->settle();
    // Typing fast: one request once the text rests.
    ASSERT_TRUE(driver->type("x"));
    // "x" is typed at 0 and "y" at 0.1 seconds. At 0.2 nothing may have been sent; at 0.5, which
    // is 0.4 after the last key, one request with "xy" has gone out.
    clock.advance(0.1);
    ASSERT_TRUE(driver->type("y"));
    clock.advance(0.1);
    driver->settle();
    EXPECT_EQ(service.requestCount(), 0u);
    clock.advance(0.3);
    ASSERT_TRUE(settleUntil([&] { return search->results().size() == 2; }));
    EXPECT_EQ(requestsTo("/api/search/v1.8/group").size(), 1u);
    EXPECT_EQ(requestsTo("/api/search/v1.8/group")[0].queryValue("query"), "xy");

    // "a" answers after "ab": its reply is dropped.
    search->searchBar()->setText("a");
    search->requestSearch();
    // The request for "a" must have reached the service before the text changes, or there would be
    // no older reply to arrive late.
    ASSERT_TRUE(testsupport::runUntil([&] { return service.requestCount() == 2; }));
    search->searchBar()->setText("ab");
    search->requestSearch();
    ASSERT_TRUE(settleUntil([&] { return service.requestCount() == 3; }));
    ASSERT_TRUE(settleUntil([&] { return search->results().size() == 2 && search->results()[0].value("docTypeId", 0) == 3; }));
    slow->release();
    // Waits until the released reply has been dealt with as well. Checking sooner would pass
    // simply because the old answer had not come in yet.
    ASSERT_TRUE(settleUntil([&] { return search->requestsInFlight() == 0; }));
    EXPECT_EQ(search->results().size(), 2u) << "the older reply does not cover the newer";
}

// Follows one search screen through its filters: people, text, then dates. The request count is
// compared along the way, so a search sent by mistake shows up as a wrong number.
TEST_F(SearchTest, FiltersGoIntoTheRequestAndPeopleIntoThePath)
{
    service.on("GET", "/api/search/type", ok({ { "elements", Json::array() } }));
    auto sub = std::make_shared<SubSearchViewController>();
    sub->setType(7);
    navigation->pushViewController(sub, false);
    driver->settle();

    // No text, no filter: nothing sent.
    sub->requestSearch();
    // With neither text nor filter the user gets a message. A filter alone is enough to search, as
    // the request with people and no text shows next.
    EXPECT_EQ(boxText(), SubSearchViewController::kEmptyTextMessage);

    sub->filterButtonClick();
    shoot("search-filter-board");
    sub->blankClick();
    sub->setFilterMembers({ "7", "9", "../x" });
    sub->fiterSearchButtonClick();
    // Exactly one request also confirms that the refused search before it sent nothing.
    ASSERT_TRUE(testsupport::runUntil([&] { return service.requestCount() == 1; }));
    auto request = *service.lastRequest();
    EXPECT_EQ(request.path, "/api/search/type");
    // Comparing the whole list fixes the order as well as the repeated "froms", one for each
    // person, and shows that no "query" goes out while the text is empty.
    std::vector<std::pair<std::string, std::string>> expected { { "froms", "7" }, { "froms", "9" }, { "lang", "utf8" }, { "offset", "0" }, { "type", "7" } };
    EXPECT_EQ(request.queryPairs, expected) << request.query << ": no query, people first, a path-like id left out";

    // Typing searches at once, the text as a parameter of its own.
    sub->searchBar()->setText("a&b=c");
    ASSERT_TRUE(testsupport::runUntil([&] { return service.requestCount() == 2; }));
    EXPECT_EQ(service.lastRequest()->queryValue("query"), "a&b=c");
    // The text's own "&" and "=" must be encoded. Left as they are, they would split the text into
    // "a" and a separate parameter "b".
    EXPECT_EQ(service.lastRequest()->rawPath, "/api/search/type");

    // The dates: the end before the start is refused.
    const auto& years = sub->years();
    ASSERT_FALSE(years.empty());
    EXPECT_EQ(years.front(), "2014");
    sub->beginButtonClick();
    sub->selectPickerDate("2020", 5, 3);
    shoot("search-date-wheels");
    sub->hidePicker();
    // Month and day are shown without leading zeros.
    EXPECT_EQ(sub->beginButton()->title(), "2020-5-3");
    EXPECT_TRUE(sub->filterParams().contains("start"));
    sub->endButtonClick();
    sub->selectPickerDate("2020", 5, 2);
    sub->hidePicker();
    EXPECT_EQ(boxText(), SubSearchViewController::kEndBeforeStartMessage);
    // The end picked, 2020-5-2, lies one day before the start. Besides the message, the refused
    // date must not stay among the filters, or the next search would send it.
    EXPECT_FALSE(sub->filterParams().contains("end"));
    // February of a leap year after the 31st: 29 days, the last one taken.
    sub->endButtonClick();
    sub->selectPickerDate("2020", 1, 31);
    sub->selectPickerDate("2020", 2, 0);
    EXPECT_EQ(sub->days().size(), 29u);
    // The start date accepted earlier is still set at this point, so the empty result shows that
    // clearing removes it.
    sub->clearFilterParams();
    EXPECT_TRUE(sub->filterParams().empty());
}

TEST_F(SearchTest, PagesOfFifteenAndAFileHitLimit)
{
    // A full page of 15 at offset 0 and a short one of 3 afterwards. The ids start at 100 again on
    // the second page, and the list still grows to 18, so hits are not merged by id.
    service.on("GET", "/api/search/type", [](const testsupport::FakeRestRequest& request) {
        Json elements = Json::array();
        const int count = request.queryValue("offset") == "0" ? 15 : 3;
        for (int i = 0; i < count; ++i)
            elements.push_back({ { "dbId", std::to_string(100 + i) }, { "fileMeta", { { "id", "f" }, { "name", "a.doc" } } } });
        return ok({ { "elements", elements } });
    });
    // Starts with 100 and 101 already picked and a limit of 2, so the selection is full from the
    // outset.
    auto pick = std::make_shared<SelectSearchViewController>(std::set<std::int64_t> { 100, 101 }, 2, std::set<std::int64_t> {});
    navigation->pushViewController(pick, false);
    driver->settle();
    pick->searchBar()->setText("a");
    ASSERT_TRUE(settleUntil([&] { return pick->searchResults().size() == 15; }));
    EXPECT_TRUE(pick->hasMoreData());
    // The hits take rows 0 to 14. Row 15 is the one after them, and bringing it into view fetches
    // the next page.
    ASSERT_TRUE(driver->scrollTableToRow(*pick->searchResultTable(), { 0, 15 }));
    ASSERT_TRUE(settleUntil([&] { return pick->searchResults().size() == 18; }));
    // A page shorter than 15 ends the list. The offset of that last request is the number of hits
    // already held, 15.
    EXPECT_FALSE(pick->hasMoreData());
    EXPECT_EQ(service.lastRequest()->queryValue("offset"), "15");

    auto third = SubSearchViewController::fileRecordForHit({ { "dbId", "102" }, { "fileMeta", Json::object() } });
    // Refused, as a third pick would exceed the limit of 2. The return value tells whether the
    // change was made, and the message names the limit.
    EXPECT_FALSE(pick->toggleRecord(third, true));
    EXPECT_EQ(boxText(), "最多添加2个文档!");
    // Taking a pick away is allowed at the limit. This hit has no "fileMeta", so the id alone is
    // enough to find the pick; after it 102 fits, leaving 100 and 102.
    EXPECT_TRUE(pick->toggleRecord(SubSearchViewController::fileRecordForHit({ { "dbId", "101" } }), false));
    EXPECT_TRUE(pick->toggleRecord(third, true));
    EXPECT_EQ(pick->selectedSet(), (std::set<std::int64_t> { 100, 102 }));
}

// Follows one selection shared by two screens: a file picked in the centre, more picked and
// dropped in its search, and the final picks handed to the centre's callback.
TEST_F(SearchTest, TheDocumentCentrePicksThroughItsSearchAndGetsThePicksBack)
{
    QZUser::currentUser().setUserId(std::string("1001"));
    QZUser::currentUser().setOrganizationId(std::string("3003"));
    ASSERT_TRUE(LocalCache::instance().openCommonDB());
    service.on("GET", "/api/documents/list", ok({ { "items", Json::array({ { { "id", 4 }, { "carrierId", "c4" }, { "carrierType", 0 },
        { "createdAt", 1700000000000 }, { "fileMetaDataDTO", { { "id", "F4" }, { "name", "c.doc" }, { "length", "2048" } } } } }) } }));
    // Two hits whatever the text, fewer than a full page of 15. With the centre's own file that
    // makes three candidates for two places.
    service.on("GET", "/api/search/type", ok({ { "elements", Json::array({
        { { "dbId", "100" }, { "fileMeta", { { "id", "F100" }, { "name", "a.doc" } } } },
        { { "dbId", "101" }, { "fileMeta", { { "id", "F101" }, { "name", "b.doc" } } } } }) } }));
    auto centre = std::make_shared<OAMyFileCenterController>();
    centre->selectMode = true;
    centre->maxSelectedCount = 2;
    std::vector<std::string> handed;
    // Collects the file names in the order handed over, which the last check compares.
    centre->selectFilesDone = [&](const OAMyFileCenterController::Items& items) {
        for (const auto& item : items)
            handed.push_back(fileOfFileItem(item)->fileName());
    };
    navigation->pushViewController(centre, false);
    ASSERT_TRUE(settleUntil([&] { return centre->list().records().size() == 1; }));
    // Picks record 4 before the search opens, so the search has to start with one pick instead of
    // none.
    centre->changeSelectFile(centre->list().records()[0]);

    centre->searchClick();
    std::shared_ptr<SelectSearchViewController> pick;
    // The assignment inside the condition is intended: it keeps the screen as soon as the top one
    // is of the right class, and stays null until then.
    ASSERT_TRUE(settleUntil([&] { return bool(pick = std::dynamic_pointer_cast<SelectSearchViewController>(navigation->topViewController())); }));
    ASSERT_TRUE(pick->bottomActionBar() && pick->resultView());
    // The count of 1 is the pick brought along from the centre. Both bars show the same count and
    // must be kept in step, which the loop further down checks after a tick.
    EXPECT_EQ(pick->bottomActionBar()->doneSelLabel->text(), "确定(1)");
    EXPECT_EQ(pick->searchBar()->searchField()->inputAccessoryView(), pick->resultView()) << "the other bar rides on the keyboard";
    EXPECT_EQ(pick->selectedSet(), (std::set<std::int64_t> { 4 }));

    pick->searchBar()->setText("doc");
    ASSERT_TRUE(settleUntil([&] { return pick->searchResults().size() == 2; }));
    auto a = SubSearchViewController::fileRecordForHit(pick->searchResults()[0]);
    auto b = SubSearchViewController::fileRecordForHit(pick->searchResults()[1]);
    EXPECT_TRUE(pick->toggleRecord(a, true));
    driver->settle();
    EXPECT_EQ(centre->selectedRecords().size(), 2u) << "ticked in the centre's own selection";
    for (const auto& bar : { pick->bottomActionBar(), pick->resultView() })
        EXPECT_EQ(bar->doneSelLabel->text(), "确定(2)");
    // "c.doc" from the centre and "a.doc" from the search fill both places, so the limit counts
    // picks from the two screens together.
    EXPECT_FALSE(pick->toggleRecord(b, true));
    EXPECT_EQ(boxText(), "最多添加2个文档!");
    EXPECT_EQ(centre->selectedRecords().size(), 2u);
    // Asks the screen for the cell directly, so it is filled from the present selection.
    auto cell = std::dynamic_pointer_cast<SearchResultFileTableViewCell>(
        pick->cellForRow(*pick->searchResultTable(), platform::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->isRecordSelected());

    // Unticked in the bar's list of picks: gone from the centre's selection
    // and unticked at the reload.
    pick->bottomActionBar()->changeSelectFile(FileItem(a));
    // The bar's change reaches the centre's selection and the other bar, so the checks below look
    // at both.
    driver->settle();
    EXPECT_EQ(centre->selectedRecords().size(), 1u);
    EXPECT_EQ(pick->resultView()->doneSelLabel->text(), "确定(1)");
    // Fetched again, because the cell from before was filled while the file was still ticked.
    cell = std::dynamic_pointer_cast<SearchResultFileTableViewCell>(
        pick->cellForRow(*pick->searchResultTable(), platform::IndexPath::forRow(0, 0)));
    EXPECT_FALSE(cell->isRecordSelected());
    // Refused a moment ago, the same file is accepted now that "a.doc" has given up its place.
    EXPECT_TRUE(pick->toggleRecord(b, true));

    pick->bottomActionBar()->doneSelect();
    driver->settle();
    EXPECT_EQ(navigation->topViewController(), centre) << "the search closes";
    // "b.doc" comes first although "c.doc" was picked before it, so the order handed over is not
    // the order of picking. "a.doc", ticked and then dropped, is absent.
    EXPECT_EQ(handed, (std::vector<std::string> { "b.doc", "c.doc" }));
    // The cache is one shared instance, so the file records are cleared to keep them from showing
    // up in another test.
    LocalCache::instance().removeAllFileRecords();
}

/*
 * Runs the contact list screen and the chooser derived from it against a fake REST service,
 * checking both the request bodies they send and what ends up on screen. A test scripts an answer,
 * triggers a load or a typed search, lets the requests finish and then reads the recorded bodies
 * and the screen's lists. The answer has to be scripted before the step that sends the request.
 * Time is virtual, so the pause after typing passes only when a test advances the clock, while
 * HTTP traffic is waited for by running the loop until a condition holds.
 */
#include "crm/customers/CrmChooseContactController.h"

#include <nlohmann/json.hpp>

#include "../../AppTest.h"
#include "../../FakeServer.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/customViews/AlertBox.h"
#include "crm/customers/CrmContact.h"
#include "crm/customers/CrmContactBaseController.h"
#include "crm/foundation/CrmCache.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/CrmRoutes.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

namespace {

using testsupport::CrmRoutes;

// Ids run upwards from first, so contactsPage(21, 7) holds 21 to 27 and a test can tell by id
// which answer reached a list. A count of 0 still sends an items array, just an empty one.
Json contactsPage(int first, int count)
{
    Json items = Json::array();
    for (int i = 0; i < count; ++i)
        items.push_back({ { "id", first + i }, { "name", "联系人" + std::to_string(first + i) }, { "title", "经理" },
            { "operations", Json::array({ "CONTACT_ACCESS" }) } });
    return { { "items", items } };
}

// Keeps one entry per call, so a test can check how often the chooser answered as well as what it
// answered. The map iterates in key order, so the ids come out ascending whatever order the rows
// were ticked in.
class ChooserDelegate : public CrmChooseContactDelegate {
public:
    void chooseContactEnding(const std::map<std::int64_t, std::shared_ptr<CrmContact>>& selected) override
    {
        // The entry is added before the loop, so an answer with nothing selected is recorded too,
        // as an empty list.
        answers.push_back({});
        for (const auto& [id, contact] : selected)
            answers.back().push_back(id);
    }
    std::vector<std::vector<std::int64_t>> answers;
};

class CrmContactListsTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
        QZClient::instance().setAccessToken("T1");
        QZUser::currentUser().setUserId(std::string("501"));
        // The cache is shared by the whole process, so what an earlier test left in memory is
        // dropped before a screen is built.
        CrmCache::shared().removeAllMemoryObjects();
        window->makeKeyAndVisible();
        window->setRootViewController(navigation);
        driver.settle();
    }
    void TearDown() override { AlertBox::removeBoxes(); }

    // Scripts the first page before the push, because showing the screen is what sends the first
    // search. On return that answer has been handled, so searches() already holds one entry and
    // the list is filled.
    template<class Screen>
    std::shared_ptr<Screen> show(std::shared_ptr<Screen> screen, Json firstPage)
    {
        crm.reply("POST", "contact/search/my", CrmRoutes::success(std::move(firstPage)));
        navigation->pushViewController(screen, false);
        driver.settle();
        settleRequests();
        return screen;
    }
    // The first advance lets work that is already due send its request, the loop then runs until
    // the client has nothing unfinished, and the second advance lets deferred handling of the
    // answer run. The steps add up to 0.02, too short to end the typing pause by themselves.
    void settleRequests()
    {
        clock.advance(0.01);
        EXPECT_TRUE(testsupport::runUntil([&] { return platform::HttpClient::shared().unfinishedCount() == 0; }));
        clock.advance(0.01);
    }
    std::vector<Json> searches() const { return crm.bodiesSentTo("POST", "contact/search/my"); }
    // Hands the text straight to the screen's search callback in place of a keyboard. The screen
    // decides when to send, so the clock must be advanced afterwards.
    void typeSearch(CrmContactBaseController& screen, const std::string& text)
    {
        screen.shouldReloadTableForSearchString(*screen.searchDisplay(), text);
    }
    // A contact without an id shows up as -1 instead of being skipped, so it makes a comparison
    // fail.
    static std::vector<std::int64_t> ids(const CrmContactList& list)
    {
        std::vector<std::int64_t> out;
        for (const auto& c : list)
            out.push_back(c->contactId().value_or(-1));
        return out;
    }

    // Members are built in this order and destroyed in reverse: the virtual clock exists before
    // the screens and outlives them, crm needs service, and driver needs window.
    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
    CrmRoutes crm { service };
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::NavigationController> navigation
        = platform::NavigationController::create(std::make_shared<platform::ViewController>());
    platform::testing::ScreenDriver driver { window };
};

// Follows the offset through 20 contacts, then 7, then 3: the requests ask for 0, 20 and 27, and
// the next would ask for 30. A failed load leaves it at 30, and a reload goes back to 0 and
// replaces the list instead of adding to it.
TEST_F(CrmContactListsTest, PagesAdvanceByWhatCameAndAReloadStartsOver)
{
    auto list = show(std::make_shared<CrmContactBaseController>(), contactsPage(1, 20));
    ASSERT_EQ(list->contacts().size(), 20u);
    EXPECT_EQ(searches().at(0), (Json { { "contactType", 1 }, { "contactOrder", 2 }, { "term", "" }, { "offset", 0 }, { "limit", 20 } }));

    crm.reply("POST", "contact/search/my", CrmRoutes::success(contactsPage(21, 7)));
    list->loadContacts(false);
    settleRequests();
    crm.reply("POST", "contact/search/my", CrmRoutes::success(contactsPage(28, 3)));
    list->loadContacts(false);
    settleRequests();
    EXPECT_EQ(searches().at(1)["offset"], 20);
    EXPECT_EQ(searches().at(2)["offset"], 27) << "a short page advances by what it held";
    EXPECT_EQ(list->contacts().size(), 30u);

    crm.fail("POST", "contact/search/my", "1", "网络繁忙");
    list->loadContacts(false);
    settleRequests();
    EXPECT_EQ(driver.toastText(), "网络繁忙");
    EXPECT_EQ(list->searchParam().offset, 30) << "a failed page is asked for again next time";

    crm.reply("POST", "contact/search/my", CrmRoutes::success(contactsPage(100, 2)));
    list->reload();
    settleRequests();
    EXPECT_EQ(ids(list->contacts()), (std::vector<std::int64_t> { 100, 101 }));
    EXPECT_EQ(searches().back()["offset"], 0);
}

TEST_F(CrmContactListsTest, TypingSearchesOnceForTheLastTextAndOvertakenAnswersChangeNothing)
{
    auto list = show(std::make_shared<CrmContactBaseController>(), contactsPage(1, 3));
    list->searchDisplay()->setActive(true, false);
    // The first page was a search too, so the checks below count from here and not from zero.
    const auto before = searches().size();

    crm.route("POST", "contact/search/my", CrmRoutes::success(contactsPage(50, 1)));
    // Each text comes 0.2 after the one before, which is less than the pause, so it restarts the
    // wait. After "abc" 0.6 passes in total, and only that text is sent.
    for (const char* text : { "a", "ab", "abc" }) {
        typeSearch(*list, text);
        clock.advance(0.2);
    }
    clock.advance(0.4);
    settleRequests();
    ASSERT_EQ(searches().size(), before + 1) << "one search after the pause";
    EXPECT_EQ(searches().back()["term"], "abc");
    EXPECT_EQ(ids(list->searchByName()), (std::vector<std::int64_t> { 50 }));

    typeSearch(*list, "");
    clock.advance(0.001);
    settleRequests();
    ASSERT_EQ(searches().size(), before + 2) << "a cleared text searches at once";
    EXPECT_EQ(searches().back()["term"], "");

    // "ab" is slow; "abc" is sent meanwhile and answers first.
    auto gate = crm.hold("POST", "contact/search/my");
    typeSearch(*list, "ab");
    clock.advance(0.41);
    // Makes sure "ab" is the request being held before the next answer is scripted, so that answer
    // goes to "abc". settleRequests() would not do here, as it waits for the held request as well.
    ASSERT_TRUE(testsupport::runUntil([&] { return searches().size() == before + 3; }));
    crm.reply("POST", "contact/search/my", CrmRoutes::success(contactsPage(70, 2)));
    typeSearch(*list, "abc");
    clock.advance(0.41);
    EXPECT_TRUE(testsupport::runUntil([&] { return searches().size() == before + 4; }));
    clock.advance(0.01);
    // The results held one contact until now, so a size of 2 shows that the answer for "abc" has
    // arrived. Only then is the older one let go.
    EXPECT_TRUE(testsupport::runUntil([&] { return list->searchByName().size() == 2; }));
    gate->release();
    settleRequests();
    EXPECT_EQ(ids(list->searchByName()), (std::vector<std::int64_t> { 70, 71 })) << "the overtaken answer is dropped";

    // An overtaken failure says nothing; the current one does.
    AlertBox::removeBoxes();
    crm.route("POST", "contact/search/my", CrmRoutes::failure("1", "服务器忙"));
    auto failing = crm.hold("POST", "contact/search/my");
    typeSearch(*list, "x");
    clock.advance(0.41);
    ASSERT_TRUE(testsupport::runUntil([&] { return searches().size() == before + 5; }));
    crm.reply("POST", "contact/search/my", CrmRoutes::success(contactsPage(80, 1)));
    typeSearch(*list, "xy");
    clock.advance(0.41);
    // The list still held 70 and 71, so a size of 1 means the answer for "xy" is in before the
    // failure of "x" is released.
    EXPECT_TRUE(testsupport::runUntil([&] { return list->searchByName().size() == 1; }));
    failing->release();
    settleRequests();
    EXPECT_FALSE(driver.isShown("服务器忙")) << "the failure of an overtaken search shows nothing";
}

// With isAdd false the chooser sends contactType 3, where the plain list sends 1. The first search
// comes from showing the screen and the last from typing, so at least two are required for front
// and back to be different requests.
TEST_F(CrmContactListsTest, AddModeAsksForUnlinkedContactsInBothLists)
{
    auto chooser = CrmChooseContactController::controllerWithIsAdd(false);
    show(chooser, contactsPage(1, 2));
    chooser->searchDisplay()->setActive(true, false);
    crm.route("POST", "contact/search/my", CrmRoutes::success(contactsPage(9, 1)));
    typeSearch(*chooser, "王");
    clock.advance(0.41);
    settleRequests();
    ASSERT_GE(searches().size(), 2u);
    EXPECT_EQ(searches().front()["contactType"], 3);
    EXPECT_EQ(searches().back()["contactType"], 3);
    EXPECT_EQ(searches().back()["term"], "王");
}

// Rows 0 and 3 of contacts 1 to 5 are ids 1 and 4. The search finds id 4 again, and unticking it
// there takes it out of the shared selection, so the final answer is 1 alone.
TEST_F(CrmContactListsTest, TheChooserReturnsItsTicksAcrossBothListsAndItsBarFollowsTheScreen)
{
    auto delegate = std::make_shared<ChooserDelegate>();
    auto chooser = CrmChooseContactController::controllerWithIsAdd(true);
    chooser->setDelegate(delegate);
    show(chooser, contactsPage(1, 5));
    ASSERT_TRUE(chooser->okBar()->window()) << "the bar lies over the window";
    EXPECT_EQ(chooser->okButton()->title(), "确定(0)");

    auto table = chooser->tableView();
    // Both halves of a tap are done by hand: the table marks the row, then the chooser is told
    // about it.
    table->selectRow(platform::IndexPath::forRow(0, 0), false, platform::TableViewScrollPosition::None);
    chooser->didSelectRow(*table, platform::IndexPath::forRow(0, 0));
    table->selectRow(platform::IndexPath::forRow(3, 0), false, platform::TableViewScrollPosition::None);
    chooser->didSelectRow(*table, platform::IndexPath::forRow(3, 0));
    EXPECT_EQ(chooser->okButton()->title(), "确定(2)");

    // The same contact found by the search counts once and shows ticked.
    chooser->searchDisplay()->setActive(true, false);
    crm.route("POST", "contact/search/my", CrmRoutes::success(contactsPage(4, 1)));
    typeSearch(*chooser, "联系人4");
    clock.advance(0.41);
    settleRequests();
    auto results = chooser->searchDisplay()->searchResultsTableView();
    ASSERT_EQ(chooser->searchByName().size(), 1u);
    // The call is made for its side effect. Nothing here selects a row in the results table, so
    // the one selected row found next was ticked by the chooser while it prepared the cell.
    chooser->cellForRow(*results, platform::IndexPath::forRow(0, 0));
    EXPECT_EQ(results->indexPathsForSelectedRows().size(), 1u) << "chosen in the plain list, ticked in the results";
    chooser->didDeselectRow(*results, platform::IndexPath::forRow(0, 0));
    EXPECT_EQ(chooser->okButton()->title(), "确定(1)");
    chooser->searchDisplay()->setActive(false, false);

    // A screen on top takes the bar away; coming back brings it again.
    navigation->pushViewController(std::make_shared<platform::ViewController>(), false);
    driver.settle();
    EXPECT_FALSE(chooser->okBar()->window());
    navigation->popViewController(false);
    driver.settle();
    EXPECT_TRUE(chooser->okBar()->window());

    // Confirming answers the delegate once, leaves the screen and takes the bar off the window.
    ASSERT_TRUE(driver.tap(chooser->okButton()));
    driver.settle();
    ASSERT_EQ(delegate->answers.size(), 1u);
    EXPECT_EQ(delegate->answers[0], (std::vector<std::int64_t> { 1 }));
    EXPECT_NE(navigation->topViewController(), chooser);
    EXPECT_FALSE(chooser->okBar()->window());
}

// The counterpart of the test above, where five contacts bring up the bar: with no contacts there
// is only the empty text.
TEST_F(CrmContactListsTest, AnEmptyFirstPageShowsTheChoosersEmptyStateWithoutItsBar)
{
    auto delegate = std::make_shared<ChooserDelegate>();
    auto chooser = CrmChooseContactController::controllerWithIsAdd(true);
    chooser->setDelegate(delegate);
    show(chooser, contactsPage(1, 0));
    EXPECT_TRUE(driver.isShown("暂无联系人"));
    EXPECT_FALSE(chooser->okBar()->window());
}

} // namespace

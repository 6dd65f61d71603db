/*
 * Drives the project search from the project list down to the opened board, against a fake REST
 * service. Tests store a reply under the search text and offset, then type into the real field;
 * the service handler looks the reply up and may hold it at a gate. The reply table is shared by
 * the test and the handler and guarded by a mutex. Tests compare the titles held by the
 * controller, the views on the screen and the list of requests sent. openSearch() has to run
 * before a test touches the search controller.
 */
#include "KanbanBoardScreenFixture.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "SDK/customViews/AlertBox.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/ui/NavigationController.h"
#include "projects/KVDKanbanViewController.h"
#include "projects/KVDProjectListViewController.h"
#include "projects/KVDSearchProjectViewController.h"
#include "projects/KVDSimpleDrawerController.h"

namespace projectclienttest {

// The project search from the project list against the service's
// "search/type", whose answers the test holds per search text.
class SearchProjectScreenTest : public TaskScreenFixture {
public:
    static constexpr const char* kSearchPath = "/api/search/type";

    // The base fixture goes first, since the routes and the service are set up on top of it. The
    // board screen is registered here so that a tapped hit can open it, and TearDown() takes the
    // registration back.
    void SetUp() override
    {
        TaskScreenFixture::SetUp();
        KVDKanbanViewController::registerScreen();
        routes.reply("GET", "/api/projects/query", ProjectRoutes::success({ { "stars", Json::array() },
            { "personal", Json::array({ { { "id", "p1" }, { "title", "官网改版" } } }) }, { "team", Json::array() } }));
        // The handler captures the shared pointer and not the fixture, so the table lives as long
        // as the handler does.
        service.on("GET", kSearchPath, [table = table_](const testsupport::FakeRestRequest& request) {
            // Text and offset together form the key: a search for "a" from the start looks up
            // "a@0", and its next page "a@15".
            const std::string key = request.queryValue("query") + "@" + request.queryValue("offset");
            std::shared_ptr<testsupport::FakeRestGate> gate;
            // A search that no test prepared gets a successful but empty answer, so stray
            // keystrokes do no harm.
            testsupport::FakeRestReply reply = ProjectRoutes::success({ { "elements", Json::array() } });
            {
                // The lock covers the lookup alone. If it were still held during the wait below,
                // answer() and TearDown() would block on the mutex, and TearDown() could not get
                // to the gate it has to open.
                std::lock_guard lock(table->mutex);
                if (auto found = table->replies.find(key); found != table->replies.end())
                    reply = found->second;
                if (auto found = table->gates.find(key); found != table->gates.end())
                    gate = found->second;
            }
            // The wait has a limit, so a gate that nobody opens cannot hold the handler forever.
            if (gate)
                gate->waitFor(30);
            return reply;
        });
    }
    void TearDown() override
    {
        {
            // Opens whatever gates a test left shut, for instance after a failed ASSERT, so that
            // no handler is still waiting while the fixture is taken down.
            std::lock_guard lock(table_->mutex);
            for (auto& [key, gate] : table_->gates)
                gate->release();
        }
        // The fixture lets go of its screens before the base class tears down what they were
        // running on.
        search.reset();
        list.reset();
        AlertBox::removeBoxes();
        ScreenFactoryRegistry::unregisterFactory(KVDKanbanViewController::kClassName);
        TaskScreenFixture::TearDown();
    }

    static Json hit(const std::string& dbId, const std::string& title)
    {
        Json h { { "title", title }, { "content", "" } };
        // An empty id leaves the key out altogether instead of sending an empty string. That is
        // how a test makes a hit that cannot be opened.
        if (!dbId.empty())
            h["dbId"] = dbId;
        return h;
    }
    static Json hits(std::initializer_list<std::pair<const char*, const char*>> list)
    {
        Json all = Json::array();
        for (const auto& [id, title] : list)
            all.push_back(hit(id, title));
        return all;
    }
    // The answer to a text at an offset ("a@0"), held until the gate opens.
    std::shared_ptr<testsupport::FakeRestGate> answer(const std::string& key, testsupport::FakeRestReply reply, bool held = false)
    {
        // A second call with the same key replaces the reply, which lets a test turn a failure
        // into a success. A gate stored earlier under that key stays in place. The returned gate
        // is null unless the answer is held.
        std::lock_guard lock(table_->mutex);
        table_->replies[key] = std::move(reply);
        if (!held)
            return nullptr;
        auto gate = testsupport::FakeRestGate::create();
        table_->gates[key] = gate;
        return gate;
    }
    std::vector<std::string> searchesSent() const
    {
        std::vector<std::string> out;
        for (const auto& r : service.requests())
            if (r.path == kSearchPath)
                out.push_back("query=" + r.queryValue("query") + " type=" + r.queryValue("type") + " offset=" + r.queryValue("offset"));
        // Sorted, so that the comparison does not depend on the order in which requests reached
        // the service. Expected lists must therefore be written in text order.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Reads the titles from the controller's results and not from the labels, so match marks such
    // as <em> are still in them. Titles are joined by single spaces.
    std::string shownTitles() const
    {
        std::string out;
        for (const auto& h : search->searchResults())
            out += (out.empty() ? "" : " ") + h.value("title", std::string());
        return out;
    }
    // The list, then its search bar touched.
    void openSearch()
    {
        list = std::make_shared<KVDProjectListViewController>();
        push(list);
        // A failed ASSERT in a helper leaves only the helper and not the test. The search pointer
        // then stays null, so a test that uses it directly should check it first, as the first
        // test does.
        ASSERT_TRUE(waitForText("官网改版"));
        ASSERT_TRUE(driver->tap(list->searchBar()->searchField()));
        ASSERT_TRUE(settleUntil([&] { return std::dynamic_pointer_cast<KVDSearchProjectViewController>(navigation->topViewController()) != nullptr; }));
        search = std::dynamic_pointer_cast<KVDSearchProjectViewController>(navigation->topViewController());
    }

    std::shared_ptr<KVDProjectListViewController> list;
    std::shared_ptr<KVDSearchProjectViewController> search;

private:
    // Written by the test and read by the service handler, so both maps are touched only with the
    // mutex held.
    struct Table {
        std::mutex mutex;
        std::map<std::string, testsupport::FakeRestReply> replies;
        std::map<std::string, std::shared_ptr<testsupport::FakeRestGate>> gates;
    };
    std::shared_ptr<Table> table_ = std::make_shared<Table>();
};

TEST_F(SearchProjectScreenTest, TheListOpensItWithTheKeyboardUpAndTheHintUntilTheFirstKeystroke)
{
    openSearch();
    ASSERT_TRUE(search);
    EXPECT_EQ(navigation->topViewController(), search) << "the list's own bar does not start editing";
    EXPECT_EQ(search->type(), 9);
    EXPECT_FALSE(search->needFilter());
    EXPECT_TRUE(search->searchBar()->searchField()->isFirstResponder());
    EXPECT_TRUE(driver->isVisible(*search->initialView()));
    EXPECT_TRUE(driver->isShown(KVDSearchProjectViewController::kHintText));

    // The answer is stored before the key is typed, because the keystroke itself sends the search.
    answer("官@0", ProjectRoutes::success({ { "elements", hits({ { "p1", "<em>官</em>网改版" } }) } }));
    ASSERT_TRUE(driver->type("官"));
    EXPECT_TRUE(search->initialView()->isHidden());
    ASSERT_TRUE(settleUntil([&] { return shownTitles() == "<em>官</em>网改版"; }));
    EXPECT_TRUE(driver->isShown("官网改版")) << "shown without the match marks";
    EXPECT_EQ(searchesSent(), std::vector<std::string> { "query=官 type=9 offset=0" });

    // Erasing the text sends nothing and keeps the hint away.
    search->searchBar()->setText("");
    // The test calls the delegate method itself after setText(), to play the part of the user's
    // edit.
    search->searchBarTextDidChange(*search->searchBar(), "");
    driver->settle();
    EXPECT_TRUE(search->initialView()->isHidden());
    // Still one request, the one for the first keystroke.
    EXPECT_EQ(searchesSent().size(), 1u);
}

TEST_F(SearchProjectScreenTest, EveryKeystrokeSearchesAndALateAnswerToAnOlderTextChangesNothing)
{
    openSearch();
    // The answer to "a" is held at its gate while the one to "ab" is free to come back, which puts
    // the two answers in reverse order.
    auto slowA = answer("a@0", ProjectRoutes::success({ { "elements", hits({ { "p9", "a旧的" } }) } }), true);
    answer("ab@0", ProjectRoutes::success({ { "elements", hits({ { "p1", "ab新的" } }) } }));
    ASSERT_TRUE(driver->type("a"));
    ASSERT_TRUE(driver->type("b"));
    ASSERT_TRUE(settleUntil([&] { return shownTitles() == "ab新的"; })) << "the search for ab went out while a was in flight";
    // isRequest() has to stay true although the newer search is done: it covers the older request
    // too.
    EXPECT_TRUE(search->isRequest()) << "a is still in flight";
    slowA->release();
    // Waiting for the flag to drop proves that the late answer was processed. Without this wait
    // the title check below could pass simply because the answer had not arrived yet.
    ASSERT_TRUE(settleUntil([&] { return !search->isRequest(); })) << "the answer to a came and was handled";
    EXPECT_EQ(shownTitles(), "ab新的");
    EXPECT_EQ(searchesSent(), (std::vector<std::string> { "query=a type=9 offset=0", "query=ab type=9 offset=0" }));
}

TEST_F(SearchProjectScreenTest, PagesOfFifteenLoadOnAndAFailureKeepsTheHits)
{
    openSearch();
    Json page0 = Json::array();
    for (int i = 0; i < 15; ++i)
        page0.push_back(hit("q" + std::to_string(i), "项目" + std::to_string(i)));
    answer("项@0", ProjectRoutes::success({ { "elements", page0 } }));
    answer("项@15", ProjectRoutes::failure("50000", "搜索失败"));
    ASSERT_TRUE(driver->type("项"));
    ASSERT_TRUE(settleUntil([&] { return search->searchResults().size() == 15; }));
    EXPECT_TRUE(search->hasMoreData());
    // The fifteen hits fill rows 0 to 14, so row 15 is the load-more row, and bringing it into
    // view asks for the next page.
    ASSERT_TRUE(driver->scrollTableToRow(*search->searchResultTable(), platform::IndexPath::forRow(15, 0)));
    ASSERT_TRUE(settleUntil([&] { return searchesSent().size() == 2 && !search->isRequest(); })) << testing::PrintToString(searchesSent());
    EXPECT_TRUE(driver->isShown("搜索失败"));
    EXPECT_EQ(search->searchResults().size(), 15u);

    // Replaces the stored failure, so the same offset now succeeds.
    answer("项@15", ProjectRoutes::success({ { "elements", hits({ { "q15", "项目15" } }) } }));
    // The failed page added no hits, so the repeat starts at offset 15 again. One more hit makes
    // 16, and a page of one is shorter than fifteen, which ends the loading.
    search->requestSearch();
    ASSERT_TRUE(settleUntil([&] { return search->searchResults().size() == 16; }));
    EXPECT_FALSE(search->hasMoreData());
    EXPECT_EQ(search->searchResultTable()->numberOfRows(0), 16) << "no load-more row after a short page";
    // Offset 15 appears twice: once for the failed page and once for the repeat.
    EXPECT_EQ(searchesSent(), (std::vector<std::string> { "query=项 type=9 offset=0", "query=项 type=9 offset=15", "query=项 type=9 offset=15" }));
}

TEST_F(SearchProjectScreenTest, AHitOpensItsBoardByIdAndOneWithoutIdOpensNothing)
{
    openSearch();
    answer("官@0", ProjectRoutes::success({ { "elements", hits({ { "", "坏数据" }, { "p1", "官网改版" } }) } }));
    ASSERT_TRUE(driver->type("官"));
    ASSERT_TRUE(settleUntil([&] { return search->searchResults().size() == 2; }));
    // The match is limited to views inside the result table, because the same title can also be on
    // the project list below or in the search field.
    ASSERT_TRUE(driver->tap(driver->findIf([&](const platform::View& v) {
        return platform::testing::ScreenDriver::shownText(v) == "坏数据" && v.isDescendantOf(search->searchResultTable().get());
    })));
    // Gives a wrongly started push time to show up before the top controller is checked.
    driver->settle();
    EXPECT_EQ(navigation->topViewController(), search);
    ASSERT_TRUE(driver->tap(driver->findIf([&](const platform::View& v) {
        return platform::testing::ScreenDriver::shownText(v) == "官网改版" && v.isDescendantOf(search->searchResultTable().get());
    })));
    ASSERT_TRUE(settleUntil([&] { return std::dynamic_pointer_cast<KVDSimpleDrawerController>(navigation->topViewController()) != nullptr; }));
    auto drawer = std::dynamic_pointer_cast<KVDSimpleDrawerController>(navigation->topViewController());
    // The board sits two levels down: the drawer's centre is a navigation controller, and the
    // board is the first screen on it.
    auto board = std::dynamic_pointer_cast<KVDKanbanViewController>(drawer->centerViewController()->viewControllers().at(0));
    ASSERT_TRUE(board);
    EXPECT_EQ(board->project()->objectId(), "p1");
}

} // namespace projectclienttest

/*
 * Checks the net disk's keyword search, first the search object alone and then the screen built on
 * it. Each change of the text sends a request, and replies can come back in another order, so what
 * is shown has to follow the latest keyword and not the latest reply. The fixture answers a
 * keyword with two files and a folder named after it, which tells a test whose reply it sees. A
 * gate can hold one keyword's reply back to make it late.
 */
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"
#include "SDK/customViews/AlertBox.h"
#include "files/FileItems.h"
#include "files/NetDiskSearch.h"
#include "files/NetDiskSearchViewController.h"
#include "files/OAFileCenterFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <mutex>

using testsupport::FakeRestGate;
using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;
using testsupport::runUntil;

namespace {

// Hits differ only in id and name, and the name decides where a file stands in the sorted results.
Json searchHit(const std::string& id, const std::string& name)
{
    return { { "id", id }, { "name", name }, { "length", "1024" }, { "createdAt", "1772442000000" },
        { "creatorId", "1001" } };
}

// The service answers "onlinedisk/queryKeyword" with one file named after
// the keyword and one folder; the replies of the keywords a test holds wait
// for its gate.
class NetDiskSearchTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
        QZUser::currentUser().setUserId(std::string("1001"));
        QZClient::instance().setAccessToken("T1");
        // The files are returned out of name order: 周报 gives 周报.docx and then A周报.xls, so a sorted
        // result cannot come from the reply's own order.
        service.on("GET", "/api/onlinedisk/queryKeyword", [this](const FakeRestRequest& request) {
            const std::string keyword = request.queryValue("keyword");
            Json data = { { "folders", Json::array({ { { "id", "D-" + keyword }, { "name", "z目录" + keyword } } }) },
                { "fileMetaDataDTOs", Json::array({ searchHit("F-" + keyword, keyword + ".docx"),
                                            searchHit("F2-" + keyword, "A" + keyword + ".xls") }) } };
            auto reply = FakeRestReply::json({ { "status", "0" }, { "data", data } });
            // Guards holds, which a test writes through hold() while this handler may be reading
            // it.
            std::lock_guard lock(mutex);
            // Only the exact keyword is held: a gate on 周 leaves 周报 free.
            if (auto held = holds.find(keyword); held != holds.end())
                return FakeRestReply::heldBy(held->second, reply);
            return reply;
        });
    }

    // Has to be called before the search, because the handler looks for the gate when the request
    // arrives. The reply waits until the caller releases the gate.
    std::shared_ptr<FakeRestGate> hold(const std::string& keyword)
    {
        auto gate = FakeRestGate::create();
        std::lock_guard lock(mutex);
        holds[keyword] = gate;
        return gate;
    }
    static std::vector<std::string> names(const std::vector<NetDiskSearch::File>& files)
    {
        std::vector<std::string> found;
        for (auto& file : files)
            found.push_back(file->fileName());
        return found;
    }

    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<FakeRestGate>> holds;
};

// The request for 周 is held until the results for 周报 have been shown, and is released only then.
TEST_F(NetDiskSearchTest, OnlyTheReplyToTheLatestKeywordIsShown)
{
    NetDiskSearch search;
    auto slow = hold("周");
    std::vector<std::vector<std::string>> shown;
    auto show = [&](std::optional<std::vector<NetDiskSearch::File>> results, const std::string&) {
        ASSERT_TRUE(results);
        shown.push_back(names(*results));
    };
    // The third argument leaves folders out, so only two names are expected below.
    ASSERT_TRUE(search.search("周", "", true, show));
    ASSERT_TRUE(search.search("周报", "", true, show));
    ASSERT_TRUE(runUntil([&] { return !shown.empty(); }));
    slow->release();
    // isSearching stays true until the held reply is in, so the checks that follow run after it
    // has been handled.
    ASSERT_TRUE(runUntil([&] { return !search.isSearching(); })) << "the older reply arrives after the newer";
    ASSERT_EQ(service.requests().size(), 2u) << "one request per keystroke";
    ASSERT_EQ(shown.size(), 1u) << "the late reply to an older keyword is dropped";
    EXPECT_EQ(shown[0], (std::vector<std::string> { "A周报.xls", "周报.docx" }));
}

// Characters such as &, #, = and + have a meaning of their own in a query; sent as they are, they
// could cut the value short or split it into further pairs.
TEST_F(NetDiskSearchTest, KeywordAndFolderTravelAsEncodedQueryValues)
{
    struct Case {
        std::string keyword;
        std::string folderId;
    };
    const Case cases[] = {
        { "周报 & 月报#1", "" },
        { "a=b+c?d", "D/1&x=2" },
    };
    for (const auto& c : cases) {
        NetDiskSearch search;
        const std::size_t before = service.requests().size();
        bool answered = false;
        ASSERT_TRUE(search.search(c.keyword, c.folderId, false,
            [&](std::optional<std::vector<NetDiskSearch::File>> results, const std::string&) {
                // Only an answer with results counts; without them the wait below runs out and
                // fails.
                answered = results.has_value();
            }));
        ASSERT_TRUE(runUntil([&] { return answered; })) << c.keyword;
        const auto requests = service.requests();
        ASSERT_EQ(requests.size(), before + 1);
        const auto& request = requests.back();
        EXPECT_EQ(request.queryValue("keyword"), c.keyword);
        EXPECT_EQ(request.queryValue("folderId"), c.folderId);
        // queryValue gives an empty string for a missing value too, so the pairs themselves have
        // to show whether folderId was sent.
        const bool sentFolder = std::any_of(request.queryPairs.begin(), request.queryPairs.end(),
            [](const auto& pair) { return pair.first == "folderId"; });
        EXPECT_EQ(sentFolder, !c.folderId.empty()) << "the whole disk sends no folder";
    }
}

TEST_F(NetDiskSearchTest, AnEmptyKeywordSendsNothingAndPickingLeavesFoldersOut)
{
    NetDiskSearch search;
    // The search is refused at once, so no callback is needed.
    EXPECT_FALSE(search.search("", "D1", false, nullptr));
    EXPECT_TRUE(service.requests().empty());

    // By name alone b目录 would come after A.doc, so finding it first shows that folders are put
    // ahead of files.
    const Json data = { { "folders", Json::array({ { { "id", "D9" }, { "name", "b目录" } } }) },
        { "fileMetaDataDTOs", Json::array({ searchHit("F1", "b.doc"), searchHit("F2", "A.doc") }) } };
    EXPECT_EQ(names(NetDiskSearch::resultsFromReply(data, false)),
        (std::vector<std::string> { "b目录", "A.doc", "b.doc" }))
        << "folders first, then by name without regard to case";
    EXPECT_EQ(names(NetDiskSearch::resultsFromReply(data, true)), (std::vector<std::string> { "A.doc", "b.doc" }));
    // A reply that is not an object gives no results instead of an exception.
    EXPECT_TRUE(NetDiskSearch::resultsFromReply(Json("junk"), false).empty());
    EXPECT_EQ(NetDiskSearch::noResultText("周报"), "没有找到与周报相关的文件");
}

// Repeats the race of the first test through the screen, then tries the maximum with two files
// already picked.
TEST_F(NetDiskSearchTest, TheScreenShowsTheLatestKeywordsHitsAndPicksUnderThePickersMaximum)
{
    auto window = std::make_shared<platform::Window>();
    auto navigation = platform::NavigationController::create(std::make_shared<platform::ViewController>());
    platform::testing::ScreenDriver driver { window };
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    auto screen = std::make_shared<NetDiskSearchViewController>();
    // Pick mode leaves folders out of the results; the maximum is handed in by whoever opens the
    // screen.
    screen->selectMode = true;
    screen->maxSelectedCount = 3;
    navigation->pushViewController(screen, false);
    driver.settle();

    // Each keystroke changes the search bar's text.
    auto typeKeyword = [&](const std::string& text) { screen->searchBar->setText(text); };
    auto slow = hold("周");
    typeKeyword("周");
    typeKeyword("周报");
    // 周 would give two files as well, so the size does not tell whose results these are; the names
    // are checked further down.
    ASSERT_TRUE(runUntil([&] { return screen->searchResults().size() == 2; }));
    slow->release();
    ASSERT_TRUE(runUntil([&] { return service.requests().size() == 2; }));
    // Counted from here, so the wait below sees the request typed next and not an earlier one.
    const std::size_t before = service.requests().size();
    typeKeyword("周报");  // a later reply settles what shows, after the slow one came back
    ASSERT_TRUE(runUntil([&] { return service.requests().size() == before + 1; }));
    driver.settle();
    ASSERT_EQ(screen->searchResults().size(), 2u) << "files only when picking";
    EXPECT_EQ(screen->searchResults()[1]->fileName(), "周报.docx");
    EXPECT_EQ(screen->searchText->text(), "没有找到与周报相关的文件");

    // The picker's maximum, not a fixed eight.
    screen->selectFiles = { { "X1", OAFileCenterFile::initFromNetDiskFiles(searchHit("X1", "a.txt")) },
        { "X2", OAFileCenterFile::initFromNetDiskFiles(searchHit("X2", "b.txt")) } };
    std::size_t reported = 0;
    // The callback gets the whole selection, so the two files put in above and the new one make 3.
    screen->selectFilesChanged = [&](const std::map<std::string, FileItem>& picks) { reported = picks.size(); };
    screen->changeSelectFile(screen->searchResults()[0]);
    EXPECT_EQ(reported, 3u);
    // This is the fourth pick; it is refused and the selection stays as it was.
    screen->changeSelectFile(screen->searchResults()[1]);
    driver.settle();
    EXPECT_TRUE(driver.isShown("最多添加3个文档!"));
    EXPECT_EQ(screen->selectFiles.size(), 3u);

    screen->searchBar->setText("");
    // Asking for a search with an empty field brings up a notice.
    screen->requestSearch();
    driver.settle();
    EXPECT_TRUE(driver.isShown(NetDiskSearch::kEmptyKeyword));
    AlertBox::removeBoxes();
}

} // namespace

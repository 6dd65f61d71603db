/*
 * Checks how the workbench turns lists of app codes into grid tiles, and how it builds the
 * addresses some apps open. A reply or a hand-written text goes into the key-value store as JSON,
 * is read back through the loaders and becomes entries for the main grid and the more grid. The
 * fixture's two grid helpers read that stored state afresh on each call, so a test must store
 * first and ask afterwards. Where a reply is involved, the real card and the more screen then
 * fetch the same data and must agree with the helpers. The limit and address tests need no store
 * and call their functions directly.
 */
#include <map>
#include <set>
#include <string>
#include <vector>

#include "WorkbenchFixture.h"
#include "workbench/AppAddresses.h"
#include "workbench/AppLayout.h"
#include "workbench/QZAppsView.h"
#include "workbench/QZLoadAppsMoreViewController.h"
#include "workbench/QZWorkConsoleCell_apps.h"

namespace {

using Codes = std::vector<int>;

// Keeps the order of the entries, so comparing the result checks the arrangement of the tiles as
// well as their presence.
Codes codesOf(const std::vector<std::shared_ptr<CustomApps>>& entries)
{
    Codes codes;
    for (const auto& entry : entries)
        codes.push_back(entry->type);
    return codes;
}

std::vector<std::string> titlesOf(const std::vector<std::shared_ptr<CustomApps>>& entries)
{
    std::vector<std::string> titles;
    for (const auto& entry : entries)
        titles.push_back(entry->title);
    return titles;
}

// The code is taken as Json because a reply may carry it as a number or as a text: app(3, ...) and
// app("6", ...) are both valid input.
Json app(Json code, const std::string& title) { return { { "code", std::move(code) }, { "title", title } }; }

class AppLayoutTest : public wbtest::WorkbenchStoreTest {
protected:
    // An absent value becomes an empty text, which keeps the optional out of the expectations.
    std::string stored(const char* key) { return store.getValueForKey(key, AppLayout::kUnsetValue).value_or(""); }
    // What the main grid shows for the stored layout and titles.
    std::vector<std::shared_ptr<CustomApps>> mainGrid()
    {
        const auto layout = AppLayout::loadStoredLayout();
        Json apps = layout.layout.main;
        // The default main list already ends with the more tile, code 13, while a stored list is
        // kept without it. The tile is therefore added for a stored layout only: stored 3, 6 gives
        // 3, 6, 13.
        if (!layout.isDefault)
            apps.push_back(AppLayout::kMoreAppCode);
        // No earlier entries and no new codes are passed, so the tiles are built from the codes
        // and titles alone. Missing or unreadable titles fall back to the default ones as a whole.
        return AppLayout::visibleApps(apps, {}, AppLayout::loadStoredTitles().value_or(AppLayout::defaultTitles()), {});
    }
    // Unlike the main grid, this one never gets the more tile added.
    std::vector<std::shared_ptr<CustomApps>> moreGrid()
    {
        return AppLayout::visibleApps(AppLayout::loadStoredLayout().layout.more, {},
            AppLayout::loadStoredTitles().value_or(AppLayout::defaultTitles()), {});
    }
};

} // namespace

TEST_F(AppLayoutTest, AReplyIsStoredAndShownAsTheGridsRead)
{
    // Each case gives the three lists of a reply, the JSON they must be stored as, and the codes
    // each grid must show. The stored and the shown lists differ on purpose: a code that cannot be
    // shown is still kept in storage.
    struct Case {
        const char* name;
        Json main, more, hidden;
        Json storedView;   // "AppsView"
        Codes mainShown;   // codes of the main grid's tiles
        Codes moreShown;
        std::map<int, std::string> shownTitles; // some tiles' titles
    };
    // In the first case the text "6" is stored as the number 6, so the main list reads 3, 6 and
    // shows 3, 6, 13. In the second, app 2 comes in both lists: it is stored once, in the main
    // list, but takes the title "周报" from the later element.
    const std::vector<Case> cases = {
        { "codes as numbers and as texts", Json::array({ app(3, "任务"), app("6", "审批") }), Json::array({ app("11", "考勤") }),
            Json::array({ app(9, "邮箱") }),
            { { "mainComponentIdList", { 3, 6 } }, { "moreComponentIdList", { 11 } }, { "hiddenComponentIdList", { 9 } } },
            { 3, 6, 13 }, { 11 }, { { 3, "任务" }, { 13, "更多" } } },
        { "an app in both lists stays in the main one with the more element's title",
            Json::array({ app(2, "汇报") }), Json::array({ app(2, "周报"), app(7, "公告") }), Json::array(),
            { { "mainComponentIdList", { 2 } }, { "moreComponentIdList", { 7 } }, { "hiddenComponentIdList", Json::array() } },
            { 2, 13 }, { 7 }, { { 2, "周报" } } },
        { "an element without a code is stored as 0 and shown nowhere", Json::array({ Json { { "title", "无" } }, app(1, "外勤") }),
            Json::array(), Json::array(),
            { { "mainComponentIdList", { 0, 1 } }, { "moreComponentIdList", Json::array() }, { "hiddenComponentIdList", Json::array() } },
            { 1, 13 }, {}, { { 1, "外勤" } } },
        { "an empty title shows the default", Json::array({ app(5, "") }), Json::array(), Json::array(),
            { { "mainComponentIdList", { 5 } }, { "moreComponentIdList", Json::array() }, { "hiddenComponentIdList", Json::array() } },
            { 5, 13 }, {}, { { 5, "日程" } } },
        { "codes outside 1..14 are stored but not shown", Json::array({ app(40, "新应用"), app(4, "客户") }),
            Json::array({ app(-2, "坏") }), Json::array(),
            { { "mainComponentIdList", { 40, 4 } }, { "moreComponentIdList", { -2 } }, { "hiddenComponentIdList", Json::array() } },
            { 4, 13 }, {}, { { 4, "客户" } } },
        { "a server app titled 更多 is an app", Json::array({ app(12, "更多"), app(8, "网盘") }), Json::array(), Json::array(),
            { { "mainComponentIdList", { 12, 8 } }, { "moreComponentIdList", Json::array() }, { "hiddenComponentIdList", Json::array() } },
            { 12, 8, 13 }, {}, { { 12, "更多" }, { 13, "更多" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Json data = { { "mainConsoleComponentList", c.main }, { "moreConsoleComponentList", c.more },
            { "hiddenConsoleComponentList", c.hidden } };
        AppLayout::storeReply(AppLayout::readReply(data));
        // The whole object is compared, so an additional key fails too. A layout saved after a
        // user's change does carry maxAppCode, as a later test shows.
        EXPECT_EQ(Json::parse(stored(AppLayout::kAppsViewKey)), c.storedView) << "no maxAppCode from a reply";
        const auto main = mainGrid();
        EXPECT_EQ(codesOf(main), c.mainShown);
        EXPECT_EQ(codesOf(moreGrid()), c.moreShown);
        // Titles are looked up in the main grid only; the code comparison above has already
        // settled which tiles it holds.
        for (const auto& [code, title] : c.shownTitles)
            for (const auto& entry : main)
                if (entry->type == code) {
                    EXPECT_EQ(entry->title, title) << code;
                }

        // The screens show a reply they fetch as they show it once stored.
        service.on("GET", "/api/workbench", testsupport::FakeRestReply::json({ { "status", "0" }, { "data", data } }));
        // Every case shows at least the more tile in the main grid, so waiting for a grid that is
        // not empty ends in all of them.
        auto card = QZWorkConsoleBaseCell::create<QZWorkConsoleCell_apps>();
        card->loadData();
        ASSERT_TRUE(testsupport::runUntil([&] { return !card->appsView()->visibleApps().empty(); }));
        EXPECT_EQ(codesOf(card->appsView()->visibleApps()), c.mainShown);
        EXPECT_EQ(titlesOf(card->appsView()->visibleApps()), titlesOf(mainGrid()));
        // Four of the six cases show no tile on this screen, so waiting for visible tiles alone
        // would run out of time. The wait accepts the empty state or a filled list of apps,
        // whichever the reply leads to.
        auto more = std::make_shared<QZLoadAppsMoreViewController>();
        more->view();
        // Before its reply the screen has no list and shows no empty state.
        ASSERT_TRUE(testsupport::runUntil([&] { return more->isEmptyShown() || !more->appsView()->apps.empty(); }));
        EXPECT_EQ(codesOf(more->appsView()->visibleApps()), c.moreShown);
        EXPECT_EQ(titlesOf(more->appsView()->visibleApps()), titlesOf(moreGrid()));
        // The screens have handled the same reply again by now. Storing it must not move, drop or
        // add a code, or the arrangement would drift with each fetch.
        EXPECT_EQ(Json::parse(stored(AppLayout::kAppsViewKey)), c.storedView) << "stored again as it was";
    }
}

// Nothing is written before the grids are read. Code 14 can be shown when a list names it, but it
// is not part of the default arrangement.
TEST_F(AppLayoutTest, WithNothingStoredTheMainGridHoldsEveryAppAndTheMoreScreenNone)
{
    EXPECT_EQ(codesOf(mainGrid()), (Codes { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 }));
    EXPECT_TRUE(moreGrid().empty());
    EXPECT_EQ(titlesOf(mainGrid()).back(), "更多");
}

// The main list, the more list and the titles each fall back on their own. A main list that cannot
// be used becomes the full default, a more list that cannot be used becomes empty, and a usable
// neighbour is kept.
TEST_F(AppLayoutTest, AStoredLayoutThatIsNotWhatItShouldBeFallsBackPartByPart)
{
    struct Case {
        const char* name;
        std::string view;
        std::string titles;
        Codes mainShown;
        Codes moreShown;
        std::string titleOf3;
    };
    const Codes all = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 };
    // With "3,6" as the main list the default is shown, yet 7 stays in the more grid and so
    // appears in both. Stored elements are read more strictly than a reply's: the text "3" is
    // skipped here, whereas 6.0 counts as 6. A bad title affects its own code only.
    const std::vector<Case> cases = {
        { "no JSON at all", "{not json", "][", all, {}, "任务" },
        { "JSON but no object", "[1,2]", "\"x\"", all, {}, "任务" },
        { "the main list not an array", R"({"mainComponentIdList":"3,6","moreComponentIdList":[7]})", "{}", all, { 7 }, "任务" },
        { "the more list not an array", R"({"mainComponentIdList":[3],"moreComponentIdList":{"a":1}})", "{}", { 3, 13 }, {}, "任务" },
        { "elements that are no numbers are skipped", R"({"mainComponentIdList":["3",null,6.0,{}],"moreComponentIdList":[true,2]})",
            "{}", { 6, 13 }, { 2 }, "任务" },
        { "a title that is no text keeps the default", R"({"mainComponentIdList":[3]})", R"({"3":5,"6":"批"})", { 3, 13 }, {}, "任务" },
        { "a title that is text is shown", R"({"mainComponentIdList":[3]})", R"({"3":"我的任务","x":"?"})", { 3, 13 }, {}, "我的任务" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both keys are overwritten for each case, so nothing of the previous case remains.
        store.storeValueForKey(c.view, AppLayout::kAppsViewKey);
        store.storeValueForKey(c.titles, AppLayout::kAppsTitleKey);
        const auto main = mainGrid();
        EXPECT_EQ(codesOf(main), c.mainShown);
        EXPECT_EQ(codesOf(moreGrid()), c.moreShown);
        // The title is compared only where tile 3 is shown; the case that shows 6 and 13 has
        // nothing to compare.
        for (const auto& entry : main)
            if (entry->type == 3) {
                EXPECT_EQ(entry->title, c.titleOf3);
            }
    }
}

TEST_F(AppLayoutTest, ASavedLayoutLeavesOutTheMoreTileByItsCodeAndCarriesTheOtherListsOn)
{
    // Apps 12 and 13 share one title, so the more tile can be told apart by its code only. Code 3
    // has no title here and takes the default.
    const std::map<int, std::string> titles = { { 12, "更多" }, { 13, "更多" } };
    Json apps = { 3, 12, 13 };
    const auto shown = AppLayout::visibleApps(apps, {}, titles, {});
    ASSERT_EQ(titlesOf(shown), (std::vector<std::string> { "任务", "更多", "更多" }));
    Json more = { 7, 99 };
    const Json hidden = { 9, "x" };
    // The first argument says that the shown entries are the main grid's; the last names the entry
    // to move to the other list. Moving 3 turns the main list 3, 12, 13 into 3, 12 and the more
    // list 7, 99 into 7, 99, 3. The code 99, which no grid shows, and the hidden list with its
    // text element pass through unchanged.
    const auto layout = AppLayout::layoutAfterChange(true, shown, more, hidden, shown[0].get());
    const Json expected = { { "maxAppCode", 12 }, { "mainComponentIdList", { 3, 12 } }, { "moreComponentIdList", { 7, 99, 3 } },
        { "hiddenComponentIdList", { 9, "x" } } };
    EXPECT_EQ(layout.toJson(), expected) << "the server's app titled 更多 stays; the tile 13 goes";
    // The call also writes the layout it returns; the test stores nothing itself.
    EXPECT_EQ(Json::parse(stored(AppLayout::kAppsViewKey)), expected);

    Json main = { 1, 2 };
    const auto moreShown = AppLayout::visibleApps(Json { 7, 5 }, {}, titles, {});
    // With false the shown entries are the more grid's and the list passed beside them is the main
    // one. A null entry moves nothing, so both lists keep their codes and order.
    const auto fromMore = AppLayout::layoutAfterChange(false, moreShown, main, Json::array(), nullptr);
    EXPECT_EQ(fromMore.toJson()["mainComponentIdList"], Json({ 1, 2 }));
    EXPECT_EQ(fromMore.toJson()["moreComponentIdList"], Json({ 7, 5 }));
}

TEST_F(AppLayoutTest, EntriesAreKeptWithTheirMarksAndNewOnesTakeTheCatalogue)
{
    auto mail = AppLayout::visibleApps(Json { 9 }, {}, AppLayout::defaultTitles(), {});
    ASSERT_EQ(mail.size(), 1u);
    mail[0]->feature = true;
    // Earlier entries are matched by code, while the order follows the new list: 9 was first and
    // is now second. The last argument names the codes to mark as new, here 8 only.
    const auto again = AppLayout::visibleApps(Json { 14, 9, 8 }, mail, AppLayout::defaultTitles(), { 8 });
    ASSERT_EQ(codesOf(again), (Codes { 14, 9, 8 }));
    // Compares pointers: the very same entry must be reused, since a rebuilt one would lose marks
    // set on it.
    EXPECT_EQ(again[1], mail[0]) << "the mail entry keeps its feature mark";
    EXPECT_TRUE(again[1]->feature);
    EXPECT_TRUE(again[2]->bNew);
    EXPECT_FALSE(again[1]->bNew);
    EXPECT_EQ(again[0]->launcher, "") << "14 opens nothing";
    EXPECT_FALSE(again[0]->icon);
    EXPECT_EQ(again[2]->launcher, "launchDocument");
    EXPECT_TRUE(again[2]->needHighLight);
}

TEST(AppLayoutLimitTest, TheMainGridTakesTwelveAppsBesidesTheMoreTile)
{
    struct Case {
        int apps;
        bool full;
    };
    for (const Case c : { Case { 11, false }, Case { 12, true }, Case { 13, true } }) {
        Json codes = Json::array();
        // The codes wrap after 12, so the thirteenth app gets code 1 again and none becomes 13,
        // the more tile's code. Repeated codes count as separate apps.
        for (int i = 0; i < c.apps; ++i)
            codes.push_back(1 + i % 12);
        std::vector<std::shared_ptr<CustomApps>> shown;
        for (const auto& code : codes) {
            auto entry = std::make_shared<CustomApps>();
            entry->type = code.get<int>();
            shown.push_back(entry);
        }
        auto more = std::make_shared<CustomApps>();
        more->type = AppLayout::kMoreAppCode;
        shown.push_back(more);
        // With 12 apps there are 13 entries, and the count leaves the more tile out: 12, which is
        // full.
        EXPECT_EQ(AppLayout::mainAppCount(shown), std::size_t(c.apps));
        EXPECT_EQ(AppLayout::mainGridIsFull(shown), c.full) << c.apps << " apps";
    }
}

TEST(AppAddressesTest, TheMailAddressMasksTheAccountAndEncodesEveryValue)
{
    struct Case {
        const char* account;
        const char* masked;
    };
    // The first three characters stay, up to four after them are masked and the rest stays. It
    // counts characters, not bytes: "王小明abcd" keeps its three Chinese characters.
    for (const Case c : { Case { "13800138000", "138****8000" }, Case { "138001", "138***" }, Case { "", "" },
             Case { "138", "138" }, Case { "1380013", "138****" }, Case { "王小明abcd", "王小明****" } })
        EXPECT_EQ(AppAddresses::maskedAccount(c.account), c.masked) << c.account;

    // The time is given in seconds and sent in milliseconds. The account goes out in full as tel
    // and masked as user, with each asterisk encoded as %2A.
    EXPECT_EQ(AppAddresses::mailAddress("https://mail.example.com/entry", "t&k=1", "13800138000", 1'790'000'000),
        "https://mail.example.com/entry?token=t%26k%3D1&tel=13800138000&time=1790000000000&user=138%2A%2A%2A%2A8000");
    EXPECT_EQ(AppAddresses::mailAddress("https://mail.example.com/entry", "tok", "", 5), "https://mail.example.com/entry?token=tok&tel=&time=5000&user=");
    // An empty result means refusal: plain http to another host, other schemes and an address
    // without a host all give none.
    for (const char* refused : { "", "http://mail.example.com/entry", "ftp://x", "https://", "javascript:alert(1)" })
        EXPECT_EQ(AppAddresses::mailAddress(refused, "tok", "13800138000", 1), "") << refused;
    EXPECT_NE(AppAddresses::mailAddress("http://127.0.0.1:8080/mail", "tok", "1", 1), "") << "the demo service on this machine";

    // The slash ending the base is not doubled, and a plus sign becomes %2B, since many servers
    // read a bare one as a space.
    EXPECT_EQ(AppAddresses::votesAddress("https://api.example.com/", "u 1", "a/b+c"),
        "https://api.example.com/web-static/voting/mobile/votingList.html?id=u%201&at=a%2Fb%2Bc&type=-1&enabled=1");
}

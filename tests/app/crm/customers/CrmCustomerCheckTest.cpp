/*
 * Checks a customer search screen and the markup its rows use for matched text. The screen tests
 * script the search route on crm, push the screen with open(), type through the driver and move
 * the clock past the quiet delay; once settleRequests() has let the reply in, they read the rows
 * and the blank text. The order matters, since a search leaves when the delay runs out. The two
 * markup suites need no screen: they parse markup and look at the text and runs that come out.
 */
#include "crm/customers/CrmCustomerCheckViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/customViews/AlertBox.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerCheckCell.h"
#include "platform/ui/UIAnimation.h"
#include "crm/foundation/views/CrmStoryboard.h"
#include "../CrmScreenTest.h"
#include "crm/foundation/CrmCache.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Label.h"
#include "platform/ui/MarkupLabel.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"

namespace {

using testsupport::CrmRoutes;

constexpr platform::Color kCheckHighlight = platform::Color::hex(0x2888E5);

// Builds one row of a search reply. Keys in extra are written last and replace the defaults, but
// the others stay: a null ownerId still leaves ownerInfo with its fullname, the mix the open-sea
// row needs.
Json checkRow(int id, const std::string& name, const Json& extra = Json::object())
{
    // The times are milliseconds: 1767225600000 is midnight UTC of 1 January 2026, 1769904000000
    // that of 1 February. In a zone behind UTC both would fall on the day before.
    Json c = { { "id", id }, { "name", name }, { "ownerId", 501 }, { "ownerInfo", { { "fullname", "王小明" } } },
        { "createdAt", 1767225600000LL }, { "updatedAt", 1769904000000LL } };
    for (const auto& [k, v] : extra.items())
        c[k] = v;
    return c;
}

Json checkPage(const Json& items) { return Json { { "items", items } }; }

// The text a markup shows and the parts of it drawn in the highlight colour.
struct ShownMarkup {
    std::string text;
    std::vector<std::string> highlighted;
};

// Picks the marked parts out by colour alone. A run's location and length count in the parsed
// text, where tags are gone and entities resolved, not in the markup string.
ShownMarkup shownMarkupOf(const std::string& markup)
{
    const auto text = platform::MarkupLabel::parse(markup, {});
    ShownMarkup shown { text.text(), {} };
    for (const auto& run : text.runs())
        if (run.attributes.color == kCheckHighlight)
            shown.highlighted.push_back(text.substring(run.location, run.length).text());
    return shown;
}

class CrmCustomerCheckTest : public crmtest::CrmScreenTest {
protected:
    void SetUp() override
    {
        CrmScreenTest::SetUp();
        CrmCache::shared().removeAllMemoryObjects();
        CrmCustomerCheckViewController::registerScreen();
    }
    // Gives null when the storyboard is missing or its first controller is of another class, so
    // callers assert the result before they use it.
    std::shared_ptr<CrmCustomerCheckViewController> open()
    {
        auto storyboard = crmStoryboardNamed("CrmCustomerCheckViewController");
        auto screen = std::dynamic_pointer_cast<CrmCustomerCheckViewController>(
            storyboard ? storyboard->instantiateInitialViewController() : nullptr);
        if (!screen)
            return nullptr;
        navigation->pushViewController(screen, false);
        driver.settle();
        return screen;
    }
    // Adds to what the field holds instead of replacing it: 华 and then 东 search for 华东. On failure
    // ASSERT_TRUE returns from this helper, not from the test that called it.
    void type(CrmCustomerCheckViewController& screen, const std::string& text)
    {
        ASSERT_TRUE(driver.typeInto(screen.searchBar()->searchField(), text));
    }
    std::vector<std::string> shownNames(CrmCustomerCheckViewController& screen)
    {
        std::vector<std::string> names;
        for (const auto& cell : screen.tableView()->visibleCells())
            if (auto row = std::dynamic_pointer_cast<CrmCustomerCheckCell>(cell))
                names.push_back(row->nameLabel()->text());
        return names;
    }
};

// Sends each name through nameMarkup() and back through the parser, so the markup in between may
// change as long as text and colour come out right. Just the hl tags act as marks; other angles,
// entities and font tags in a name have to come back character by character.
TEST(CrmCustomerCheckMarkup, MarkedPartsShowInColourAndEverythingElseAsTyped)
{
    struct Case {
        const char* what;
        std::string name;
        std::string text;
        std::vector<std::string> highlighted;
    };
    // Marks nest: in the nested case the inner close does not end the colour, so abc is marked and
    // d is not. A close with nothing open disappears, and an open without a close colours the rest
    // of the name.
    const std::vector<Case> cases = {
        { "plain", "星辰科技", "星辰科技", {} },
        { "one mark", "<hl>星辰</hl>科技", "星辰科技", { "星辰" } },
        { "an ampersand marked", "A<hl>&</hl>B", "A&B", { "&" } },
        { "an entity as typed", "<hl>&amp;</hl>", "&amp;", { "&amp;" } },
        { "angles outside the marks", "a<b>c</b> <hl>d</hl>", "a<b>c</b> d", { "d" } },
        { "the old placeholder words", "_pre_x_post_<hl>y</hl>", "_pre_x_post_y", { "y" } },
        { "a font tag in the name", "<font color=\"#FF0000\">红</font><hl>x</hl>", "<font color=\"#FF0000\">红</font>x", { "x" } },
        { "nested marks", "<hl>a<hl>b</hl>c</hl>d", "abcd", { "abc" } },
        { "a close without an open", "a</hl>b", "ab", {} },
        { "an open never closed", "a<hl>bc", "abc", { "bc" } },
        { "an empty mark", "a<hl></hl>b", "ab", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto markup = CrmCustomerCheckCell::nameMarkup(c.name);
        const auto shown = shownMarkupOf(markup);
        EXPECT_EQ(shown.text, c.text);
        // The parts are joined before comparing, because one marked stretch may come out as
        // several runs: a, b and c count the same as abc. Text and order are checked, the borders
        // between runs are not.
        std::string joined;
        for (const auto& part : shown.highlighted)
            joined += part;
        std::string expected;
        for (const auto& part : c.highlighted)
            expected += part;
        EXPECT_EQ(joined, expected);
        // The whole name is set at 17 points.
        const auto parsed = platform::MarkupLabel::parse(markup, {});
        for (const auto& run : parsed.runs())
            EXPECT_EQ(run.attributes.font.pointSize(), 17);
    }
}

// A font tag goes even if its value is of no use, such as the colour #12, and its content stays. A
// closing font tag goes with nothing open, while the unknown tag fontx remains as text. An entity
// has to be known and end in a semicolon to be resolved.
TEST(CrmCustomerCheckMarkup, TheLabelShowsWhatItCannotReadAsWritten)
{
    struct Case {
        const char* markup;
        const char* text;
    };
    const Case cases[] = {
        { "a < b", "a < b" },
        { "<font color=\"#12\">x</font>", "x" },
        { "<font colour=red>x", "x" },
        { "<fontx>y</font>", "<fontx>y" },
        { "&unknown; &amp &lt;", "&unknown; &amp <" },
        { "</font></font>z", "z" },
        { "<font size='30'>big</font>", "big" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        EXPECT_EQ(platform::MarkupLabel::parse(c.markup, {}).text(), c.text);
    }
    EXPECT_EQ(platform::MarkupLabel::parse("<font size='30'>big</font>", {}).runs().front().attributes.font.pointSize(), 30);
}

// The wait starts again with each change. The characters come at 0 and 0.3 seconds; at 0.6 just
// 0.3 have passed since the second, so nothing may have left, and at 0.85 it is 0.55 and the one
// search is out. The test thus holds for a delay above 0.3 and up to 0.55 seconds.
TEST_F(CrmCustomerCheckTest, TwoKeystrokesWithinTheQuietDelaySendOneSearch)
{
    crm.route("POST", "customer/search/company/all", CrmRoutes::success(checkPage(Json::array({ checkRow(1, "<hl>华东</hl>精密") }))));
    auto screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), "客户查重");
    EXPECT_EQ(screen->blankText(), CrmCustomerCheckViewController::kPrompt);

    type(*screen, "华");
    clock.advance(0.3);
    type(*screen, "东");
    clock.advance(0.3);
    settleRequests();
    EXPECT_EQ(sentTo("customer/search/company/all"), 0u) << "the first keystroke's wait ended in a later change";
    clock.advance(0.25);
    settleRequests();
    const auto bodies = crm.bodiesSentTo("POST", "customer/search/company/all");
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]["item"], "华东");
    EXPECT_EQ(bodies[0]["offset"], 0);
    EXPECT_EQ(bodies[0]["limit"], 20);
    EXPECT_EQ(shownNames(*screen), std::vector<std::string> { "华东精密" });
    EXPECT_TRUE(screen->mask()->isHidden());
}

// Two searches are open at once and the older one answers last. The gate keeps its reply back
// until the newer row is on screen; a screen that took replies as they came would end with the old
// row.
TEST_F(CrmCustomerCheckTest, AReplyOvertakenByALaterSearchIsDropped)
{
    auto screen = open();
    ASSERT_TRUE(screen);
    crm.reply("POST", "customer/search/company/all", CrmRoutes::success(checkPage(Json::array({ checkRow(1, "旧的") }))));
    auto gate = crm.hold("POST", "customer/search/company/all");
    type(*screen, "旧");
    clock.advance(0.6);
    EXPECT_TRUE(testsupport::runUntil([&] { return sentTo("customer/search/company/all") == 1; }));

    crm.route("POST", "customer/search/company/all", CrmRoutes::success(checkPage(Json::array({ checkRow(2, "新的") }))));
    type(*screen, "新");
    clock.advance(0.6);
    EXPECT_TRUE(testsupport::runUntil([&] { return sentTo("customer/search/company/all") == 2; }));
    settleRequests(1);
    EXPECT_EQ(shownNames(*screen), std::vector<std::string> { "新的" });
    gate->release();
    settleRequests();
    EXPECT_EQ(shownNames(*screen), std::vector<std::string> { "新的" }) << "the older search's late success is dropped";

    // Clearing the field empties the list at once, sends nothing and drops
    // what is still on its way.
    auto late = crm.hold("POST", "customer/search/company/all");
    type(*screen, "x");
    clock.advance(0.6);
    EXPECT_TRUE(testsupport::runUntil([&] { return sentTo("customer/search/company/all") == 3; }));
    screen->searchBar()->setText("");
    // A hundredth of a second is far less than the quiet delay, so the list has to empty without
    // waiting for it.
    clock.advance(0.01);
    EXPECT_TRUE(screen->customers().empty());
    EXPECT_EQ(screen->blankText(), CrmCustomerCheckViewController::kPrompt);
    EXPECT_FALSE(screen->mask()->isHidden());
    late->release();
    settleRequests();
    EXPECT_EQ(sentTo("customer/search/company/all"), 3u);
    EXPECT_TRUE(screen->customers().empty()) << "a reply for the cleared text does not come back";
}

// The second row has a null ownerId and an openseaName but still an owner's fullname, so the cell
// cannot go by the fullname. The first mixes marks with a bare ampersand and angles.
TEST_F(CrmCustomerCheckTest, RowsShowOwnerOrOpenSeaAndDatesAndAnEmptySearchSaysSo)
{
    crm.route("POST", "customer/search/company/all", CrmRoutes::success(checkPage(Json::array({
        checkRow(1, "<hl>Acme</hl> & <Co>"),
        checkRow(2, "Acme 公海", { { "ownerId", nullptr }, { "openseaId", 3 }, { "openseaName", "华东公海" } }),
    }))));
    auto screen = open();
    ASSERT_TRUE(screen);
    type(*screen, "Acme");
    clock.advance(0.6);
    settleRequests();
    auto rows = screen->tableView()->visibleCells();
    ASSERT_EQ(rows.size(), 2u);
    auto first = std::dynamic_pointer_cast<CrmCustomerCheckCell>(rows[0]);
    auto second = std::dynamic_pointer_cast<CrmCustomerCheckCell>(rows[1]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->nameLabel()->text(), "Acme & <Co>");
    EXPECT_EQ(first->ownerNameLabel()->text(), "王小明");
    EXPECT_EQ(first->createAtLabel()->text(), "录入时间 2026-1-1");
    EXPECT_EQ(first->updateAtLabel()->text(), "更新时间 2026-2-1");
    EXPECT_EQ(second->ownerNameLabel()->text(), "华东公海(公海)") << "no owner: the open sea, whatever owner name came";
    EXPECT_TRUE(screen->blankText().empty());

    // A failed next page keeps the rows and the offset.
    crm.fail("POST", "customer/search/company/all", "500", "服务器忙");
    // Called directly, this asks for the page after the 2 rows held. Had the failure moved the
    // offset, a repeated call would skip rows.
    screen->searchCustomers();
    settleRequests();
    EXPECT_EQ(screen->customers().size(), 2u);
    EXPECT_EQ(screen->searchParam().offset, 2);
    EXPECT_TRUE(driver.isShown("服务器忙"));

    crm.route("POST", "customer/search/company/all", CrmRoutes::success(checkPage(Json::array())));
    type(*screen, "z");
    clock.advance(0.6);
    settleRequests();
    EXPECT_TRUE(screen->customers().empty());
    EXPECT_EQ(screen->blankText(), "未查找到“Acmez”相关的客户");
}

TEST_F(CrmCustomerCheckTest, ARowIsARoundedCardThatGreysWhileTouchedAndTurnsWhiteOverFourTenths)
{
    crm.route("POST", "customer/search/company/all", CrmRoutes::success(checkPage(Json::array({ checkRow(1, "Acme") }))));
    auto screen = open();
    ASSERT_TRUE(screen);
    type(*screen, "Acme");
    clock.advance(0.6);
    settleRequests();
    auto rows = screen->tableView()->visibleCells();
    ASSERT_EQ(rows.size(), 1u);
    auto row = std::dynamic_pointer_cast<CrmCustomerCheckCell>(rows[0]);
    ASSERT_TRUE(row);
    auto card = row->mainContentView();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->cornerRadius(), 3);
    EXPECT_EQ(card->backgroundColor(), platform::Color::whiteColor());
    for (const std::shared_ptr<platform::View>& label : { std::static_pointer_cast<platform::View>(row->nameLabel()),
             std::static_pointer_cast<platform::View>(row->ownerNameLabel()), std::static_pointer_cast<platform::View>(row->createAtLabel()),
             std::static_pointer_cast<platform::View>(row->updateAtLabel()) })
        EXPECT_TRUE(label->isDescendantOf(card.get()));
    // The card stands on the list's grey, narrower than the row.
    EXPECT_LT(card->frame().width(), row->bounds().width());
    EXPECT_EQ(row->contentView()->backgroundColor(), platform::Color::rgb(244, 246, 248));

    const platform::Color touched = platform::Color::rgb(229, 231, 234);
    struct Case {
        bool animated;
        double returnSeconds;  // how long the card takes to turn white
    };
    for (const Case& c : { Case { true, 0.4 }, Case { false, 0 } }) {
        SCOPED_TRACE(c.animated);
        clock.advance(1);
        row->setHighlighted(true, c.animated);
        EXPECT_EQ(card->backgroundColor(), touched);
        const double now = platform::RunLoop::main().now();
        row->setHighlighted(false, c.animated);
        // The property turns white at once even when animated. The fade exists just in the pending
        // animation, so its length is read from there.
        EXPECT_EQ(card->backgroundColor(), platform::Color::whiteColor());
        // The time until the last pending animation ends: begun at 10.0 and due at 10.4 gives 0.4.
        // With none pending it is 0, as the unanimated case expects.
        const double due = platform::UIAnimation::pendingCount() ? platform::UIAnimation::lastDueTime() - now : 0;
        EXPECT_NEAR(due, c.returnSeconds, 0.001);
    }
}

// refreshData() has to empty list and field and put the cursor back without a search: the count of
// 1 is the one typed before.
TEST_F(CrmCustomerCheckTest, ShowingTheKeptScreenAgainStartsOver)
{
    crm.route("POST", "customer/search/company/all", CrmRoutes::success(checkPage(Json::array({ checkRow(1, "Acme") }))));
    auto screen = open();
    ASSERT_TRUE(screen);
    type(*screen, "Ac");
    clock.advance(0.6);
    settleRequests();
    ASSERT_EQ(screen->customers().size(), 1u);
    screen->refreshData();
    clock.advance(0.01);
    EXPECT_TRUE(screen->customers().empty());
    EXPECT_EQ(screen->searchBar()->text(), "");
    EXPECT_TRUE(screen->searchBar()->searchField()->isFirstResponder());
    EXPECT_EQ(sentTo("customer/search/company/all"), 1u);
}

} // namespace

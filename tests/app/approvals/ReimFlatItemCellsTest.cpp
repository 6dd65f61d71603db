/*
 * Checks the flat reimbursement item rows: the two list rows, the input row and the one-line fit
 * check. Each test builds a ReimItem from JSON or sets a row's kind, then reads the labels, frames
 * and callbacks back. Rows that only need reading are built on the stack, while rows that are
 * typed into first go through shown(), which puts them in the fixture's window so that the driver
 * can reach them. The dates depend on the Shanghai time zone that the fixture sets before a test
 * and resets after it.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/AppTest.h"
#include "approvals/ReimClaimCells.h"
#include "approvals/ReimFlatItemCells.h"
#include "approvals/ReimItem.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"

namespace {

// 2026-03-15 09:30 in Shanghai.
constexpr const char* kFlatMarch15 = "1773538200000";

// Builds a new object on each call, so two calls never give the same pointer, even for equal JSON.
// The test that sets one item twice therefore keeps its own pointer.
std::shared_ptr<ReimItem> flatItemOf(Json dict) { return std::make_shared<ReimItem>(dict); }

// A window showing one screen, in Shanghai, where a row can be typed into.
class ReimFlatItemCellsTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        // The time zone decides the expected day: the timestamp is 01:30 UTC on 15 March, which is
        // still the 14th in zones well behind UTC. The default is set statically, not on this
        // fixture, so TearDown has to undo it.
        ASSERT_TRUE(platform::TimeZone::setDefault("Asia/Shanghai"));
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        // The driver works on the window, so it is made only after the window has its root
        // controller and is visible.
        driver = std::make_unique<platform::testing::ScreenDriver>(window);
        driver->settle();
    }
    void TearDown() override { platform::TimeZone::resetDefault(); }

    // Puts the row into the live screen and hands it back with its own type. Only position and
    // width are forced: the height stays the one the row chose, and settle() lets layout finish
    // before a test measures or types.
    template <typename Row> std::shared_ptr<Row> shown(std::shared_ptr<Row> row)
    {
        row->setFrame({ { 0, 80 }, { 375, row->frame().height() } });
        screen->view()->addSubview(row);
        driver->settle();
        return row;
    }

    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> screen = std::make_shared<platform::ViewController>();
    std::unique_ptr<platform::testing::ScreenDriver> driver;
};

TEST_F(ReimFlatItemCellsTest, FlatItemRowsShowDateCategoryAndAmount)
{
    struct Case {
        const char* what;
        Json dict;
        std::string day, month, name, money;
    };
    // The date is a string of milliseconds. "12345" is present but too short to count as a date,
    // so both day labels stay empty just as they do when the key is missing.
    const std::vector<Case> cases = {
        { "dated", { { "name", "打车" }, { "amount", "12.5" }, { "date", kFlatMarch15 } }, "15", "三月", "打车", "￥ 12.5" },
        // The first date entry stands in for a missing "date".
        { "date from an entry",
            { { "name", "餐费" }, { "amount", "8" },
                { "items", Json::array({ { { "id", "d" }, { "name", "日期" }, { "type", "date" }, { "value", kFlatMarch15 } } }) } },
            "15", "三月", "餐费", "￥ 8" },
        // No date: no day at all rather than 1 January 1970.
        { "no date", { { "name", "文具" }, { "amount", "3" } }, "", "", "文具", "￥ 3" },
        { "short date", { { "name", "文具" }, { "amount", "3" }, { "date", "12345" } }, "", "", "文具", "￥ 3" },
    };
    // Both rows are new for each case, so a label left empty really was left empty by this item
    // and does not hold text from the case before.
    for (const auto& c : cases) {
        auto item = flatItemOf(c.dict);
        reimItemTableViewCell row;
        row.setItem(item);
        ReimSmallItemCell small;
        small.setItem(item);
        using Labels = std::vector<std::shared_ptr<platform::Label>>;
        // The two row types name the amount label differently, sumLabel and moneyLabel, but must
        // show the same four texts in the same order.
        for (const auto& labels : { Labels { row.dayLabel(), row.monthLabel(), row.nameLabel(), row.sumLabel() },
                 Labels { small.dayLabel(), small.monthLabel(), small.nameLabel(), small.moneyLabel() } })
            EXPECT_EQ((std::vector<std::string> { labels[0]->text(), labels[1]->text(), labels[2]->text(), labels[3]->text() }),
                (std::vector<std::string> { c.day, c.month, c.name, c.money }))
                << c.what;
        // Setting the item on a row also writes to the shared item: an amount of "12.5" leaves its
        // value as "￥ 12.5", with a space after the sign.
        EXPECT_EQ(item->value, c.money) << c.what << ": the item's value becomes its amount text";
    }
}

TEST_F(ReimFlatItemCellsTest, TheSameItemAgainLeavesTheRowAlone)
{
    auto item = flatItemOf({ { "name", "打车" }, { "amount", "12.5" } });
    reimItemTableViewCell row;
    row.setItem(item);
    // The label is changed by hand as a marker. If setting the same item filled the row again,
    // "打车" would replace "edited"; a different item must still overwrite it.
    row.nameLabel()->setText("edited");
    row.setItem(item);
    EXPECT_EQ(row.nameLabel()->text(), "edited");
    row.setItem(flatItemOf({ { "name", "餐费" }, { "amount", "1" } }));
    EXPECT_EQ(row.nameLabel()->text(), "餐费");
}

TEST_F(ReimFlatItemCellsTest, TheSmallRowGrowsWithTheExplanation)
{
    auto explained = [](const std::string& why) {
        return flatItemOf({ { "name", "打车" }, { "amount", "12.5" },
            { "items", Json::array({ { { "id", "w" }, { "name", "报销说明" }, { "type", "text" }, { "value", why } } }) } });
    };
    ReimSmallItemCell bare, shortWhy, longWhy;
    bare.setItem(flatItemOf({ { "name", "打车" }, { "amount", "12.5" } }));
    shortWhy.setItem(explained("机场"));
    // Three runs of 40 letters with spaces between them make 122 characters, too wide for one line
    // but with places to break.
    longWhy.setItem(explained(std::string(40, 'x') + " " + std::string(40, 'y') + " " + std::string(40, 'z')));
    EXPECT_TRUE(bare.descriptionLabel()->isHidden());
    EXPECT_FALSE(shortWhy.descriptionLabel()->isHidden());
    EXPECT_EQ(shortWhy.descriptionLabel()->text(), "机场");
    EXPECT_LT(bare.frame().height(), shortWhy.frame().height());
    EXPECT_LT(shortWhy.frame().height(), longWhy.frame().height()) << "a long explanation wraps";
    // The static calcHeight must agree with the height a filled row gives itself, so a height
    // worked out ahead of the row matches what is then shown.
    EXPECT_EQ(shortWhy.frame().height(), ReimSmallItemCell::calcHeight("机场", "￥ 12.5"));
}

TEST_F(ReimFlatItemCellsTest, InputRowHeights)
{
    const std::string line = "交通";
    // 400 repeats of nine characters give 3600, far more text than fits in 1,000 points of height.
    std::string tall;
    for (int i = 0; i < 400; ++i)
        tall += "很长的报销说明文字";
    struct Case {
        const char* what;
        Json details;
        int atLeast, atMost;
    };
    // A row with text is 46 points taller than its text, so the cap of 1,000 gives exactly 1046.
    // One line has a range of 47 to 76 because its height depends on the font. Details that are
    // missing, empty or not a string give the fixed height of 68.
    const std::vector<Case> cases = {
        { "missing", Json(), 68, 68 },
        { "empty", "", 68, 68 },
        { "a number", 5, 68, 68 },
        { "one line", line, 47, 46 + 30 },
        { "capped at 1,000 points", tall, 1046, 1046 },
    };
    for (const auto& c : cases) {
        const int height = ReimSampleTableViewCell::CellHeightWithDetails(c.details);
        EXPECT_GE(height, c.atLeast) << c.what;
        EXPECT_LE(height, c.atMost) << c.what;
    }
    EXPECT_LT(ReimSampleTableViewCell::CellHeightWithDetails(line),
        ReimSampleTableViewCell::CellHeightWithDetails(line + std::string(120, ' ') + std::string(60, 'w')))
        << "two lines are taller than one";
}

TEST_F(ReimFlatItemCellsTest, InputRowKinds)
{
    struct Case {
        int type;
        bool details, field, textView;
        const char* placeholder;
    };
    // Just one of the three views is visible for each kind. The placeholder is compared only for
    // kinds 2 and 3, which use the input field; its empty string in the other cases is not
    // checked.
    const std::vector<Case> cases = {
        { 0, true, false, false, "" },
        { 4, true, false, false, "" },
        { 1, false, false, true, "" },
        { 2, false, true, false, "0" },
        { 3, false, true, false, "￥0" },
    };
    for (const auto& c : cases) {
        ReimSampleTableViewCell row;
        row.setCellType(c.type);
        EXPECT_EQ(!row.detailsLabel()->isHidden(), c.details) << c.type;
        EXPECT_EQ(!row.inputField()->isHidden(), c.field) << c.type;
        EXPECT_EQ(!row.inputTextView()->isHidden(), c.textView) << c.type;
        if (c.field) {
            EXPECT_EQ(row.inputField()->placeholder(), c.placeholder) << c.type;
            EXPECT_EQ(row.inputField()->keyboardType(), platform::KeyboardType::DecimalPad) << c.type;
        }
    }
    // Kind 1 is set first so that the text view is showing. Kind 9 then changes the stored number
    // but switches no view.
    ReimSampleTableViewCell odd;
    odd.setCellType(1);
    odd.setCellType(9);
    EXPECT_EQ(odd.cellType(), 9);
    EXPECT_FALSE(odd.inputTextView()->isHidden()) << "an unknown kind is only stored";
}

TEST_F(ReimFlatItemCellsTest, TypedAmountsLoseTheirYuanSigns)
{
    struct Case {
        int type;
        const char* typed;
        const char* value;
        const char* shown;
    };
    // Every sign is removed from the value, not just a leading one: "￥1￥0" becomes "10", and the
    // amount row then shows "￥10".
    const std::vector<Case> cases = {
        { 3, "￥8", "8", "￥8" },
        { 3, "12.5", "12.5", "￥12.5" },
        { 3, "￥1￥0", "10", "￥10" },
        { 2, "￥7", "7", "￥7" },
    };
    for (const auto& c : cases) {
        auto row = shown(std::make_shared<ReimSampleTableViewCell>());
        row->setCellType(c.type);
        std::vector<std::string> out;
        int touchedIn = 0;
        // Adds one only when the callback is handed this very row, so a total of 1 proves both
        // that it fired once and that it passed the right cell.
        row->touchInCell = [&](ReimSampleTableViewCell& touched) { touchedIn += &touched == row.get(); };
        row->touchOutCell = [&](const std::string& value) { out.push_back(value); };
        ASSERT_TRUE(driver->typeInto(row->inputField(), c.typed)) << c.typed;
        EXPECT_EQ(touchedIn, 1) << c.typed;
        // Ending the edit is what stores itemValue and calls touchOutCell, so both are checked
        // only after this.
        row->resignFirstResponder();
        driver->settle();
        EXPECT_EQ(row->itemValue, c.value) << c.typed;
        EXPECT_EQ(out, std::vector<std::string> { c.value }) << c.typed;
        // Only the amount row puts the sign back.
        EXPECT_EQ(row->inputField()->text(), c.type == 3 ? std::string(c.shown) : std::string(c.typed)) << c.typed;
        // The rows all take the same frame, so this one is removed before the next case puts its
        // own there.
        row->removeFromSuperview();
    }
}

TEST_F(ReimFlatItemCellsTest, TheTextRowGrowsAndReportsByHowMuch)
{
    auto row = shown(std::make_shared<ReimSampleTableViewCell>());
    row->setCellType(1);
    std::vector<double> changes;
    std::string lastText;
    row->setOnSizeChange([&](const std::string& text, double change) {
        changes.push_back(change);
        lastText = text;
    });
    // With scrolling off, extra lines have to make the view taller instead of moving inside it.
    EXPECT_FALSE(row->inputTextView()->isScrollEnabled());
    const double before = row->inputTextView()->frame().height();
    // The three line breaks make the view grow. The last character sits on a line that is already
    // counted, so the callback last sees the text ending in a break, while itemValue later holds
    // all four lines.
    ASSERT_TRUE(driver->typeInto(row->inputTextView(), "一\n二\n三\n四"));
    ASSERT_FALSE(changes.empty());
    // Growth may arrive in several steps, so the test adds up the changes and compares their sum
    // with the frame, without fixing how many calls there are.
    double total = 0;
    for (double change : changes)
        total += change;
    EXPECT_GT(total, 0);
    EXPECT_DOUBLE_EQ(row->inputTextView()->frame().height(), before + total) << "the changes add up to the growth";
    EXPECT_EQ(lastText, "一\n二\n三\n") << "the text as of the last growth: typing on a line grows nothing";

    std::string ended;
    row->touchOutCell = [&](const std::string& value) { ended = value; };
    row->resignFirstResponder();
    driver->settle();
    EXPECT_EQ(row->itemValue, "一\n二\n三\n四");
    EXPECT_EQ(ended, row->itemValue);
}

TEST_F(ReimFlatItemCellsTest, OneLineFitTest)
{
    struct Case {
        std::string text;
        bool fits;
    };
    const std::vector<Case> cases = {
        { "", true },
        { "交通", true },
        { "2026-3-15", true },
        { std::string(45, '8'), false },
        { "这是一段很长很长很长很长很长很长很长的报销说明", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReimItemDetailCell::canDisplayAll(c.text), c.fits) << c.text;
}

} // namespace

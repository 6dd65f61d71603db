/*
 * Checks the rows of a reimbursement claim and the text helpers behind them, by filling a cell and
 * reading its labels, frames and height. claimItem builds the nested item that the item row reads,
 * while the creator row takes a plain record. The item row's height can also be worked out without
 * a cell, and both ways have to agree. Day and month depend on the default time zone, so the
 * fixture sets it before each of its tests and resets it afterwards.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SDK/categories/StringDateDisplay.h"
#include "app/AppTest.h"
#include "approvals/QZSingleReimItem.h"
#include "approvals/ReimClaimCells.h"
#include "platform/ui/Button.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// A big category holding one small category with these fields.
std::shared_ptr<QZSingleReimItem> claimItem(const std::string& amount, Json fields, const std::string& small = "交通费")
{
    // The amount sits on the big category and the small one has none, yet the item row shows it as
    // its own money: "8" appears as 8.00.
    return std::make_shared<QZSingleReimItem>(Json { { "id", "b1" }, { "name", "差旅" }, { "amount", amount },
        { "children", Json::array({ { { "id", "s1" }, { "name", small }, { "children", std::move(fields) } } }) } });
}

class ReimClaimCellsTest : public apptest::AppTest {
protected:
    void SetUp() override { ASSERT_TRUE(platform::TimeZone::setDefault("Asia/Shanghai")); }
    void TearDown() override { platform::TimeZone::resetDefault(); }
};

TEST(ClaimCurrencyTextTest, WorksOnTheDigits)
{
    struct Case {
        std::string amount, text;
    };
    // "1234.5" gains a comma and a second decimal, "1234567.891" is rounded to .89, and "999.995"
    // rounds up and carries through to 1,000.00. The minus sign goes before the currency mark, and
    // text that is no number counts as zero.
    for (const auto& c : std::vector<Case> { { "0.00", "¥0.00" }, { "120", "¥120.00" }, { "119.99", "¥119.99" },
             { "1234.5", "¥1,234.50" }, { "1234567.891", "¥1,234,567.89" }, { "-3", "-¥3.00" }, { "abc", "¥0.00" },
             { "", "¥0.00" }, { "999.995", "¥1,000.00" } })
        EXPECT_EQ(currencyTextOfAmount(c.amount), c.text) << c.amount;
}

TEST_F(ReimClaimCellsTest, ItemDayAndMonthInTheDevicesZone)
{
    // 01:00 on 15 March in Shanghai is still the 14th in UTC.
    EXPECT_EQ(reimItemDayAndMonth("1773507600000"), (std::pair<std::string, std::string> { "15", "三月" }));
    // Empty text, a number of five digits and plain letters each give a pair of empty texts
    // instead of a day.
    for (const char* odd : { "", "12345", "abcdefg" })
        EXPECT_EQ(reimItemDayAndMonth(odd), (std::pair<std::string, std::string> {})) << odd;
}

TEST_F(ReimClaimCellsTest, ItemRowShowsDateCategoryAmountAndAttachmentMark)
{
    struct Case {
        std::string amount;
        Json fields;
        std::string day, month, money;
        bool attachment;
    };
    // Noon on 15 March in Shanghai. The attachment values below come in two forms, an array and
    // JSON text; "[]" is a field that is present but holds nothing, and it must not bring up the
    // mark.
    const Json dated = { { "name", "日期" }, { "type", "date" }, { "value", "1773547200000" } };
    const Json attached = { { "name", "附件" }, { "type", "attachment" }, { "value", Json::array({ { { "id", "f" } } }) } };
    const Json emptyAttachment = { { "name", "附件" }, { "type", "attachment" }, { "value", "[]" } };
    const std::vector<Case> cases = {
        { "8", Json::array({ dated }), "15", "三月", "8.00", false },
        { "12.5", Json::array({ dated, attached }), "15", "三月", "12.50", true },
        { "119.99", Json::array({ emptyAttachment }), "", "", "119.99", false },
        { "120.00", Json::array(), "", "", "120.00", false },
    };
    for (const auto& c : cases) {
        ReimSmallItemCell cell;
        cell.setSingleItem(claimItem(c.amount, c.fields));
        EXPECT_EQ(cell.dayLabel()->text(), c.day) << c.amount;
        EXPECT_EQ(cell.monthLabel()->text(), c.month) << c.amount;
        EXPECT_EQ(cell.nameLabel()->text(), "交通费");
        EXPECT_EQ(cell.moneyLabel()->text(), c.money);
        EXPECT_EQ(cell.attachmentIconView()->isHidden(), !c.attachment) << c.amount;
        // None of the cases has an explanation field, so the label for it stays hidden.
        EXPECT_TRUE(cell.descriptionLabel()->isHidden());
        // The height worked out from the item alone has to match the filled cell's, or rows would
        // be cut off or leave gaps.
        EXPECT_DOUBLE_EQ(cell.contentHeight(), ReimSmallItemCell::calHeightWithSingleItem(claimItem(c.amount, c.fields)));
    }
}

TEST_F(ReimClaimCellsTest, ItemRowHeightFollowsTheExplanation)
{
    // The first argument is the explanation: empty text gives the bare row, a short word a taller
    // one, and 120 letters plus a sentence a taller one still. The checks compare the heights with
    // each other and not with fixed numbers, so they do not hang on exact font metrics.
    const int bare = ReimSmallItemCell::calcHeight("", "8.00");
    const int one = ReimSmallItemCell::calcHeight("打车", "8.00");
    const int many = ReimSmallItemCell::calcHeight(std::string(40 * 3, 'x') + " 从公司到机场再从机场到酒店再回到公司", "8.00");
    EXPECT_GT(one, bare);
    EXPECT_GT(many, one);

    ReimSmallItemCell unnamed;
    unnamed.setDescription({}, "8.00");
    EXPECT_EQ(unnamed.moneyLabel()->textAlignment(), platform::TextAlignment::Left)
        << "without a name the amount takes its place";
    EXPECT_DOUBLE_EQ(unnamed.moneyLabel()->frame().minX(), unnamed.nameLabel()->frame().minX());
}

// The day over the month stays inside its row with a margin and in its
// middle, for a row of one line as for one whose explanation wraps.
TEST_F(ReimClaimCellsTest, TheDateBlockSitsInsideItsRow)
{
    for (const std::string& why : { std::string(), std::string("打车"), std::string(40 * 3, 'x') + " 从公司到机场再从机场到酒店" }) {
        ReimSmallItemCell cell;
        cell.setDescription(why, "8.00");
        const double height = cell.frame().height();
        const auto day = cell.dayLabel()->frame();
        const auto month = cell.monthLabel()->frame();
        EXPECT_GE(day.minY(), 10) << why;
        EXPECT_LE(month.maxY(), height - 10) << why;
        EXPECT_LE(day.maxY(), month.minY()) << why;
        // The block runs from the top of the day to the bottom of the month. Its centre may miss
        // the row's by one point, which leaves room for rounding.
        EXPECT_NEAR((day.minY() + month.maxY()) / 2, height / 2, 1) << why;
        EXPECT_LE(cell.moneyLabel()->frame().maxY(), height) << why;
    }
}

TEST_F(ReimClaimCellsTest, CreatorRowShowsTheTotalOrTheSubtitle)
{
    struct Case {
        Json record;
        std::string money;
        bool hidden;
        platform::Color colour;
    };
    const Json owner = { { "id", "u2" }, { "fullname", "张三" } };
    // An empty list of categories is a total of zero and is shown, while a category whose amount
    // is empty text hides the label. The "vacate" record has no total and shows meta.subtitle
    // instead, in a dark grey.
    const std::vector<Case> cases = {
        { { { "type", "reimburse" }, { "ownerInfo", owner }, { "categories", Json::array() } }, "¥0.00", false,
            platform::Color::rgb(255, 68, 40) },
        { { { "type", "reimburse" }, { "ownerInfo", owner },
              { "categories", Json::array({ { { "amount", "1234.5" } } }) } },
            "¥1,234.50", false, platform::Color::rgb(255, 68, 40) },
        { { { "type", "reimburse" }, { "ownerInfo", owner }, { "categories", Json::array({ { { "amount", "" } } }) } },
            "", true, platform::Color::rgb(255, 68, 40) },
        { { { "type", "vacate" }, { "ownerInfo", owner }, { "meta", { { "subtitle", "3天" } } } }, "3天", false,
            platform::Color::rgb(29, 29, 29) },
    };
    for (const auto& c : cases) {
        ReimCreatorCell cell;
        cell.setData(c.record);
        EXPECT_EQ(cell.nameLabel()->text(), "张三");
        EXPECT_EQ(cell.moneyLabel()->text(), c.money) << c.record.dump();
        EXPECT_EQ(cell.moneyLabel()->isHidden(), c.hidden) << c.record.dump();
        EXPECT_EQ(cell.moneyLabel()->textColor(), c.colour);
    }
    // Without ownerInfo the name is empty text and not a leftover or a failure.
    ReimCreatorCell timed;
    timed.setData({ { "type", "vacate" }, { "startTime", "1773547200000" } });
    EXPECT_EQ(timed.timeLabel()->text(), formatedDateString("1773547200000"));
    EXPECT_EQ(timed.nameLabel()->text(), "");
}

TEST(ReimBigItemCellTest, TheAddButtonRunsOnlyWhatIsSet)
{
    reimBigItemTableViewCell cell;
    // No callback is set yet, so this first click must do nothing; the count of 1 below comes from
    // the second click alone.
    cell.addButtonClick();
    int runs = 0;
    cell.addItemBigClass = [&] { ++runs; };
    cell.addButtonClick();
    EXPECT_EQ(runs, 1);
    EXPECT_DOUBLE_EQ(cell.contentHeight(), 44);
}

TEST(ReimBigItemCellTest, TheRowsAddButtonShowsOnlyWithSomethingToDo)
{
    auto shared = std::make_shared<reimBigItemTableViewCell>();
    auto& cell = *shared;
    cell.setFrame({ 0, 0, 375, 44 });
    // The first layout runs without a callback: the button exists but is hidden.
    cell.layoutIfNeeded();
    ASSERT_TRUE(cell.addButton());
    EXPECT_TRUE(cell.addButton()->isHidden()) << "no screen of the claims sets it";
    int runs = 0;
    cell.addItemBigClass = [&] { ++runs; };
    // The button's visibility is checked after a layout pass, so a fresh one is asked for once the
    // callback is set.
    cell.setNeedsLayout();
    cell.layoutIfNeeded();
    EXPECT_FALSE(cell.addButton()->isHidden());
    // The button has to end before the sum begins, or the two would overlap in the row.
    EXPECT_LE(cell.addButton()->frame().maxX(), cell.sumLabel()->frame().x());
    // Goes through the button's own touch event, which proves that the button is wired to the
    // callback and not just that addButtonClick() works.
    cell.addButton()->sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
    EXPECT_EQ(runs, 1);
}

} // namespace

/*
 * Builds review form cells from JSON field descriptions and checks what they show, accept and give
 * back. Some tests make a single cell through ReviewTableViewCell::cellWithDict and call its
 * methods directly. Others register a form with the fixture's routes, open a screen on it, find
 * cells by field id and work them through the driver. Values come back through getCellInput, or
 * from the request body that the routes recorded. Cell classes come from a registry shared by all
 * tests, so a test that swaps a class must put it back.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ComposerFixture.h"
#include "SDK/NetClient/FormatFunctions.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/CalendarAdditions.h"
#include "SDK/customViews/OATextFiled.h"
#include "approvals/QZHalfDayPicker.h"
#include "approvals/ReviewChoiceCells.h"
#include "approvals/ReviewDateCells.h"
#include "approvals/ReviewRangeCells.h"
#include "approvals/ReviewTextCells.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

namespace composertest {
namespace {

// Returns seconds, while the fields carry milliseconds, so callers multiply by 1000 or go through
// ms. Inputs and expected values are built by the same calendar, which keeps a comparison from
// depending on a second time conversion.
double shanghai(int y, int mo, int d, int h, int mi, int s = 0)
{
    return Calendar::defaultCalendar().dateFromComponents(y, mo, d, h, mi, s);
}

// The cast drops any fraction after the multiplication, so the text is a plain whole number
// without a decimal point.
std::string ms(double seconds)
{
    return std::to_string(static_cast<std::int64_t>(seconds * 1000));
}

// The type in the dictionary is not the last word: a text field becomes a Textarea when it can't
// be edited, and an amount whose value is no number, such as "十元", falls back to Text. A unit is
// appended to the title, so "天数" with unit "天" reads "天数(天)". A required field loses the optional
// placeholder.
TEST_F(ComposerTest, TheFactoryPicksTheCellOfEachType)
{
    struct Case {
        Json field;
        bool editable;
        ReviewFieldType type;
        const char* title;
        const char* placeholder;
    };
    const Case cases[] = {
        { { { "type", "text" }, { "name", "事由" } }, true, ReviewFieldType::Text, "事由", "(选填)" },
        { { { "type", "text" }, { "name", "事由" } }, false, ReviewFieldType::Textarea, "事由", "(选填)" },
        { { { "type", "amount" }, { "value", "十元" }, { "name", "金额" } }, true, ReviewFieldType::Text, "金额", "(选填)" },
        { { { "type", "amount" }, { "value", "12.50" }, { "name", "金额" } }, true, ReviewFieldType::Amount, "金额", "(选填)" },
        { { { "type", "number" }, { "name", "天数" }, { "properties", { { "unit", "天" }, { "required", 1 } } } }, true,
            ReviewFieldType::Number, "天数(天)", "" },
        { { { "type", "signature" }, { "name", "签名" } }, true, ReviewFieldType::Unknown, "", "(选填)" },
    };
    for (const auto& c : cases) {
        auto cell = ReviewTableViewCell::cellWithDict(c.field, c.editable);
        EXPECT_EQ(cell->cellType(), c.type) << c.field.dump();
        EXPECT_EQ(cell->title(), c.title) << c.field.dump();
        EXPECT_EQ(cell->defaultValueLabel()->text(), c.placeholder) << c.field.dump();
    }
    // An unknown type still yields a usable cell: it answers with empty text rather than an absent
    // value, and validation has no message for it.
    auto unknown = ReviewTableViewCell::cellWithDict({ { "type", "signature" } }, true);
    EXPECT_EQ(unknown->getCellInput(), "");
    EXPECT_EQ(unknown->validateCell(), "");
}

TEST_F(ComposerTest, NumberAndAmountCheckEveryKeystroke)
{
    // The decimal limit is given as text on the field itself, not under properties. The cast gives
    // null if the factory picks another class, so the pointer is asserted before use.
    auto number = std::dynamic_pointer_cast<ReviewTableViewCell_number>(
        ReviewTableViewCell::cellWithDict({ { "type", "number" }, { "DecimalsLimited", "2" } }, true));
    ASSERT_TRUE(number);
    auto field = number->textField();
    field->setText("3.14");
    // The range is a position and a length, so this inserts "1" at the end: "3.14" would become
    // "3.141", three decimals against a limit of 2. The call only judges the change; the checks
    // below still start from "3.14".
    EXPECT_FALSE(number->textFieldShouldChangeCharacters(*field, { 4, 0 }, "1"));
    EXPECT_EQ(driver->toastText(), "金额格式有误，如1.68");
    // Clears the message of the refused keystroke so that the toast read further down belongs to
    // the amount cell.
    AlertBox::removeBoxes();
    // A minus sign is refused inside the number ("3-.14") but accepted in front of it ("-3.14").
    EXPECT_FALSE(number->textFieldShouldChangeCharacters(*field, { 1, 0 }, "-"));
    EXPECT_TRUE(number->textFieldShouldChangeCharacters(*field, { 0, 0 }, "-"));

    auto amount = std::dynamic_pointer_cast<ReviewTableViewCell_amount>(
        ReviewTableViewCell::cellWithDict({ { "type", "amount" }, { "value", "12.5" } }, true));
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->displayTextField()->text(), chineseCapitalAmount("12.5"));
    auto money = amount->textField();
    // Ten digits plus a typed "0" make 10000000000, exactly the maximum, which is still allowed.
    // With that maximum in the field, one more digit makes 100000000001 and is refused with the
    // message.
    money->setText("1000000000");
    EXPECT_TRUE(amount->textFieldShouldChangeCharacters(*money, { 10, 0 }, "0"));
    money->setText("10000000000");
    EXPECT_FALSE(amount->textFieldShouldChangeCharacters(*money, { 11, 0 }, "1"));
    EXPECT_EQ(driver->toastText(), "金额不得超出壹佰亿元整!");
    // Typing "1" after "1.25" would give "1.251", one decimal more than an amount may have.
    money->setText("1.25");
    EXPECT_FALSE(amount->textFieldShouldChangeCharacters(*money, { 4, 0 }, "1"));
    money->setText("");
    // The change handler derives the capital text and the placeholder from the field's current
    // text, so it has to run after setText. An empty amount clears the capital text and brings the
    // placeholder back.
    amount->textFieldDidChanged();
    EXPECT_EQ(amount->displayTextField()->text(), "");
    EXPECT_FALSE(amount->defaultValueLabel()->isHidden());
}

TEST_F(ComposerTest, ALinkOpensOnlyAsAWebAddress)
{
    struct Case {
        const char* text;
        std::optional<std::string> opened;
    };
    const Case cases[] = {
        { "example.com", "http://example.com" },
        { "https://example.com/a", "https://example.com/a" },
        { "javascript:alert(1)", std::nullopt },
    };
    for (const auto& c : cases) {
        auto cell = std::dynamic_pointer_cast<ReviewTableViewCell_url>(
            ReviewTableViewCell::cellWithDict({ { "type", "url" }, { "value", c.text } }, false));
        ASSERT_TRUE(cell);
        ASSERT_TRUE(cell->clickArea());
        EXPECT_EQ(cell->openURL(), c.opened) << c.text;
    }
    // While the field is being edited there is no click area, even though the value is a usable
    // address.
    auto editable = std::dynamic_pointer_cast<ReviewTableViewCell_url>(
        ReviewTableViewCell::cellWithDict({ { "type", "url" }, { "value", "x.com" } }, true));
    EXPECT_FALSE(editable->clickArea());
}

// The options come in two shapes that both have to be understood: the select's items are a JSON
// text holding an array of names, while checkbox and radio carry real arrays of objects with a
// value. The order of the children matters, because another test changes children 0 and 3 by
// index.
Json everyPickerForm()
{
    return { { "id", "pickers" }, { "type", "pickers" },
        { "children", Json::array({
                          field("kind", "select", "类型", 1, { { "items", R"(["年假","事假","病假"])" } }),
                          field("day", "date", "日期", 2),
                          field("half", "halfDay", "半天", 3),
                          field("who", "checkbox", "参与", 4,
                              { { "items", Json::array({ { { "value", "甲" } }, { { "value", "乙" } }, { { "value", "丙" } } }) } }),
                          field("one", "radio", "单选", 5, { { "items", Json::array({ { { "value", "是" } }, { { "value", "否" } } }) } }),
                      }) } };
}

// Opening a picker has side effects: it fills an empty field with a first choice, marks the form
// as changed and closes the picker that was open before.
TEST_F(ComposerTest, OnePickerIsOpenAtATime)
{
    routes.addForm(everyPickerForm());
    auto screen = openNew("pickers");
    auto select = std::dynamic_pointer_cast<ReviewTableViewCell_select>(cellOf(*screen, "kind"));
    auto date = std::dynamic_pointer_cast<ReviewTableViewCell_date>(cellOf(*screen, "day"));
    ASSERT_TRUE(select && date);
    EXPECT_TRUE(isAbsent(select->getCellInput())) << "nothing chosen until opened";
    ASSERT_TRUE(driver->tap(select->clickArea()));
    driver->wait(0.1);
    EXPECT_TRUE(select->expanded());
    // The open cell is 162 taller than the closed one, which measures 80 further down.
    EXPECT_EQ(select->contentHeight(), 242);
    // Opening alone picks index 0, so the user need not spin the wheel to choose the first option.
    EXPECT_EQ(select->getCellInput(), 0);
    EXPECT_TRUE(screen->dataHasBeenChanged());
    // Row 2 of column 0 is the third option, as rows count from 0.
    ASSERT_TRUE(driver->spinPicker(*select->pickerView(), 0, 2));
    EXPECT_EQ(select->textField()->text(), "病假");

    ASSERT_TRUE(driver->tap(date->clickArea()));
    driver->wait(0.1);
    EXPECT_TRUE(date->expanded());
    EXPECT_FALSE(select->expanded());
    EXPECT_EQ(select->contentHeight(), 80);
    // The cast comes before the multiplication, so the expected value is a whole second in
    // milliseconds, without the clock's fraction.
    EXPECT_EQ(date->getCellInput(), static_cast<std::int64_t>(clock.now()) * 1000) << "opening an empty date fills it";
}

// Choices are stored as indexes into the options. The select has three options, so 7 points past
// the last index, 2, and reads as nothing chosen. In "[0,9]" the 0 is kept and the 9 dropped,
// which leaves "甲".
TEST_F(ComposerTest, AStoredIndexBeyondTheOptionsIsNoChoice)
{
    Json form = everyPickerForm();
    form["children"][0]["value"] = "7";
    form["children"][3]["value"] = "[0,9]";
    // The form is registered without values; the bad indexes are found only in the record that
    // openEdit receives.
    routes.addForm(everyPickerForm());
    auto screen = openEdit("r1", form);
    auto select = cellOf(*screen, "kind");
    EXPECT_EQ(select->textField()->text(), "");
    EXPECT_TRUE(isAbsent(select->getCellInput()));
    EXPECT_EQ(cellOf(*screen, "who")->textField()->text(), "甲");
    EXPECT_EQ(cellOf(*screen, "who")->getCellInput(), Json::array({ 0 }));
}

// The two kinds leave the option list differently. A checkbox commits when Save is tapped, while a
// radio shows no Save button and commits on the tap of a row, which also returns to the form.
TEST_F(ComposerTest, CheckboxAndRadioChooseOnTheOptionList)
{
    routes.addForm(everyPickerForm());
    auto screen = openNew("pickers");
    auto who = std::dynamic_pointer_cast<ReviewTableViewCell_checkbox>(cellOf(*screen, "who"));
    ASSERT_TRUE(who);
    who->openSelectionPage();
    driver->settle();
    EXPECT_EQ(navigation->viewControllers().back(), who->vc());
    // No row is tapped before saving, so the stored [0] comes from the mark that the list sets on
    // opening.
    ASSERT_TRUE(driver->tap(ReviewSelectionViewController::kSaveTitle));
    driver->settle();
    EXPECT_EQ(who->getCellInput(), Json::array({ 0 })) << "the first row starts marked";
    EXPECT_EQ(who->textField()->text(), "甲");

    auto one = std::dynamic_pointer_cast<ReviewTableViewCell_radio>(cellOf(*screen, "one"));
    one->openSelectionPage();
    driver->settle();
    EXPECT_FALSE(driver->isShown(ReviewSelectionViewController::kSaveTitle));
    ASSERT_TRUE(driver->tap("否"));
    driver->settle();
    EXPECT_EQ(navigation->viewControllers().back(), screen);
    EXPECT_EQ(one->getCellInput(), 1);
}

// The form is sent untouched. Select, date, half day and radio have absent values and get no key,
// whereas a checkbox without marks has an empty array as its value and is therefore sent.
TEST_F(ComposerTest, EmptyChoicesAndDatesAreLeftOutOfTheBody)
{
    routes.addForm(everyPickerForm());
    auto screen = openNew("pickers");
    tapRight();
    ASSERT_TRUE(waitForSent(1));
    EXPECT_EQ(routes.sent()[0].body()["properties"], (Json { { "who", Json::array() } }));
}

// Times are rounded down, not to the nearest step: with an interval of 15 minutes 10:44:59 becomes
// 10:30, although 10:45 is one second away. A half day is stored as one second past its start, so
// 14:20 becomes 12:00:01 and 9:00 becomes 00:00:01.
TEST_F(ComposerTest, DatesReadAndRoundTheirValues)
{
    const double local = shanghai(2026, 3, 2, 0, 0);
    const double late = shanghai(2026, 3, 2, 10, 44, 59);
    const double afternoon = shanghai(2026, 3, 2, 14, 20);
    struct Case {
        Json field;
        const char* shown;
        std::int64_t value;
    };
    const Case cases[] = {
        { { { "type", "date" }, { "value", ms(local) } }, "2026-3-2", static_cast<std::int64_t>(local) * 1000 },
        { { { "type", "datetime" }, { "value", ms(late) }, { "properties", { { "minuteInterval", "15" } } } },
            "2026-3-2 10:30", static_cast<std::int64_t>(shanghai(2026, 3, 2, 10, 30)) * 1000 },
        { { { "type", "halfDay" }, { "value", ms(afternoon) } }, "2026-3-2 下午",
            static_cast<std::int64_t>(shanghai(2026, 3, 2, 12, 0, 1)) * 1000 },
        { { { "type", "halfDay" }, { "value", ms(shanghai(2026, 3, 2, 9, 0)) } }, "2026-3-2 上午",
            static_cast<std::int64_t>(shanghai(2026, 3, 2, 0, 0, 1)) * 1000 },
    };
    for (const auto& c : cases) {
        auto cell = ReviewTableViewCell::cellWithDict(c.field, true);
        EXPECT_EQ(cell->textField()->text(), c.shown) << c.field.dump();
        EXPECT_EQ(cell->getCellInput(), c.value) << c.field.dump();
    }
}

// The 7301 days are 3650 on either side of the selected one, which puts the cell's value at row
// 3650 of column 0. Column 1 holds the half of the day, with 0 for "上午" and 1 for "下午".
TEST_F(ComposerTest, TheHalfDayPickerMakesDayTitlesOnlyForWhatItShows)
{
    auto cell = std::dynamic_pointer_cast<ReviewTableViewCell_halfDay>(ReviewTableViewCell::cellWithDict(
        { { "type", "halfDay" }, { "value", ms(shanghai(2026, 3, 2, 14, 20)) } }, true));
    ASSERT_TRUE(cell);
    auto picker = cell->datePicker();
    EXPECT_EQ(picker->daysCount(), 7301);
    EXPECT_EQ(picker->selectedRow(0), 3650);
    EXPECT_EQ(picker->selectedRow(1), 1);
    // The picker needs a size and a layout pass before it shows rows. Fewer than 50 titles for
    // 7301 days proves that they are made on demand.
    picker->setFrame({ 0, 0, 375, 162 });
    picker->layoutIfNeeded();
    EXPECT_LT(picker->titlesMade(), 50);
    EXPECT_EQ(picker->titleFor(3650, 0), "3月2日 星期一");
    EXPECT_EQ(picker->titleFor(0, 1), "上午");

    // With the minimum after the maximum, both columns must come out empty instead of getting a
    // negative day count or a lone half-day column. The bounds are set before resetContent, which
    // rebuilds the rows.
    auto empty = QZHalfDayPicker::create();
    empty->setMinimumDate(shanghai(2026, 3, 5, 0, 0));
    empty->setMaximumDate(shanghai(2026, 3, 2, 0, 0));
    empty->resetContent();
    EXPECT_EQ(empty->numberOfRows(0), 0);
    EXPECT_EQ(empty->numberOfRows(1), 0);
}

// The two labels contain a quote and a backslash on purpose, so that any step that passes titles
// through JSON text without escaping shows up.
Json rangeField(const std::string& id, const std::string& type, const std::string& accuracy, const Json& value,
    bool required = true)
{
    Json f = field(id, type, "请假时间", 1,
        { { "accuracy", accuracy }, { "required", required }, { "label1", "从\"起\"" }, { "label2", "到\\止" } });
    // A discarded Json stands for no value key at all, which differs from a key holding null.
    if (!value.is_discarded())
        f["value"] = value;
    return f;
}

// In hours the length is the plain difference, so 9:00 to 9:30 is 0.5. In days both ends name half
// days and both count: the morning to the afternoon of one day is two halves, 1.0, and March 1
// morning to March 3 afternoon is six halves, 3.0. An end before the start has no length and shows
// "---".
TEST_F(ComposerTest, TimeRangesSummariseTheirLength)
{
    struct Case {
        const char* accuracy;
        double start;
        double end;
        const char* summary;
    };
    const Case cases[] = {
        { "hour", shanghai(2026, 3, 2, 9, 0), shanghai(2026, 3, 2, 18, 0), "9.0小时" },
        { "hour", shanghai(2026, 3, 2, 9, 0), shanghai(2026, 3, 2, 9, 30), "0.5小时" },
        { "day", shanghai(2026, 3, 2, 0, 0, 1), shanghai(2026, 3, 2, 12, 0, 1), "1.0天" },
        { "day", shanghai(2026, 3, 1, 0, 0, 1), shanghai(2026, 3, 3, 12, 0, 1), "3.0天" },
        { "hour", shanghai(2026, 3, 2, 18, 0), shanghai(2026, 3, 2, 9, 0), "---" },
    };
    for (const auto& c : cases) {
        // The range is handed over as JSON text, not as an object, with both ends in milliseconds.
        Json value = Json { { "start", c.start * 1000 }, { "end", c.end * 1000 } }.dump();
        auto cell = std::dynamic_pointer_cast<ReviewTableViewCell_timeRange>(
            ReviewTableViewCell::cellWithDict(rangeField("r", "timeRange", c.accuracy, value), true));
        ASSERT_TRUE(cell && cell->startTimeView() && cell->endTimeView());
        EXPECT_EQ(cell->startTimeView()->title(), "从\"起\"") << "a quoted title stays a title";
        EXPECT_EQ(cell->endTimeView()->title(), "到\\止");
        EXPECT_EQ(cell->summaryLabel()->text(), c.summary) << c.accuracy << " " << c.start;
        if (std::string(c.summary) == "---") {
            EXPECT_TRUE(isAbsent(cell->getCellInput()));
            // The message is put together from the row titles, end first, so it follows whatever
            // labels the form sets.
            EXPECT_EQ(cell->validateCell(), "到\\止不得早于从\"起\"");
        } else {
            EXPECT_EQ(cell->validateCell(), "");
        }
    }
}

TEST_F(ComposerTest, ARangeWhoseRowsCannotBeMadeIsAnErrorNotAnEmptyRow)
{
    // A half-day row that the factory makes as something else (a later
    // registration gone wrong) leaves the range without rows.
    ReviewTableViewCell::registerCellClass("halfDay", [] { return makeReviewCell<ReviewTableViewCell_text>(); });
    auto cell = std::dynamic_pointer_cast<ReviewTableViewCell_timeRange>(
        ReviewTableViewCell::cellWithDict(rangeField("r", "timeRange", "day", Json(Json::value_t::discarded)), true));
    // Put back before the first assertion, since a failed ASSERT leaves the test at once and later
    // tests would then get text cells for half days.
    ReviewTableViewCell::registerCellClass("halfDay", [] { return makeReviewCell<ReviewTableViewCell_halfDay>(); });
    ASSERT_TRUE(cell);
    // Without rows there is nothing to read, so the value is absent and validation reports an
    // error of its own instead of letting the field pass.
    EXPECT_FALSE(cell->startTimeView());
    EXPECT_TRUE(isAbsent(cell->getCellInput()));
    EXPECT_EQ(cell->validateCell(), "时间区间有误");
}

// The total counts half days: the first range covers a morning and an afternoon, two halves, and
// the second starts and ends in the same morning, one half. That gives 3, shown as "1.5天"; without
// the second range 2 halves remain, "1.0天".
TEST_F(ComposerTest, APeriodSumsItsRangesAndRemovingOneCountsAsAChange)
{
    Json items = Json::array({
        { { "start", shanghai(2026, 3, 2, 0, 0, 1) * 1000 }, { "end", shanghai(2026, 3, 2, 12, 0, 1) * 1000 } },
        { { "start", shanghai(2026, 3, 5, 0, 0, 1) * 1000 }, { "end", shanghai(2026, 3, 5, 0, 0, 1) * 1000 } },
    });
    Json form { { "id", "leave" }, { "type", "leave" },
        { "children", Json::array({ rangeField("p", "period", "day", Json { { "items", items } }) }) } };
    routes.addForm(form);
    auto screen = openEdit("r5", form);
    auto period = std::dynamic_pointer_cast<ReviewTableViewCell_period>(cellOf(*screen, "p"));
    ASSERT_TRUE(period);
    ASSERT_EQ(period->timeRangeCells().size(), 2u);
    EXPECT_EQ(period->totalCount(), 3);
    EXPECT_EQ(period->totalLabel()->text(), "1.5天");
    EXPECT_EQ(period->totalTitleLabel()->text(), "共计请假时间");
    EXPECT_NE(period->timeRangeCells()[0]->typeID(), period->timeRangeCells()[1]->typeID());
    // Loading stored ranges must not count as an edit, otherwise the change checked after the
    // removal would prove nothing.
    EXPECT_FALSE(screen->dataHasBeenChanged());

    period->timeRangeCells()[1]->didDeleteRange();
    driver->wait(0.2);
    EXPECT_TRUE(screen->dataHasBeenChanged());
    EXPECT_EQ(period->totalLabel()->text(), "1.0天");
    ASSERT_TRUE(driver->tap(NormalReviewCreateViewController::kCancelTitle));
    EXPECT_TRUE(driver->visibleAlert()) << "the cancel prompt guards a removed range";
    ASSERT_TRUE(driver->answerAlert(NormalReviewCreateViewController::kSavePromptTitle)) << driver->dump();
    driver->wait(0.3);
    ASSERT_TRUE(waitForSent(1));
    const Json packed = routes.sent()[0].body()["properties"]["p"];
    // The sum is sent as text without the unit that the label shows.
    EXPECT_EQ(packed["sum"], "1.0");
    EXPECT_EQ(packed["accuracy"], "day");
    EXPECT_EQ(packed["items"].size(), 1u);

    // This removes the last range. The field is required, so the empty period now fails
    // validation, and the message quotes the total's title rather than the field's.
    period->timeRangeCells()[0]->didDeleteRange();
    EXPECT_EQ(period->validateCell(), "\"共计请假时间\"是必填项");
}

} // namespace
} // namespace composertest

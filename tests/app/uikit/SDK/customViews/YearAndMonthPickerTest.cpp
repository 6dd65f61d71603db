/*
 * Checks the year and month picker and, in the last test, the accessory view with an icon and
 * titles. The picker tests set a minimum, a maximum and a date, call resetContent to fill the
 * wheels, then advance a virtual clock so the delayed turn to the date takes place. Wheel contents
 * are read through the picker's row and title methods, and dates chosen by spinning are collected
 * in a shared list. The time zone is fixed for each test, since the dates compared are midnights.
 */
#include "SDK/categories/CalendarAdditions.h"
#include "SDK/customViews/QZIconAndTitleAccessoryView.h"
#include "SDK/customViews/QZYearAndMonthPickerView.h"

#include "platform/foundation/TimeZone.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class YearAndMonthPickerTest : public apptest::AppTest {
protected:
    // The zone is changed before a test body makes its first date. The members are already built
    // by then, so zone_ has saved the previous default.
    YearAndMonthPickerTest()
    {
        EXPECT_TRUE(platform::TimeZone::setDefault("Asia/Shanghai"));
        window->makeKeyAndVisible();
        window->setRootViewController(root);
        driver.settle();
        root->view()->setBackgroundColor(platform::Color::whiteColor());
        picker->setFrame(platform::Rect(0, 300, 320, 216));
        root->view()->addSubview(picker);
        picker->setDateChangedBlock([this](double date) { reported.push_back(date); });
    }
    // The default zone is shared by the whole process, so it is put back for the tests that run
    // afterwards.
    ~YearAndMonthPickerTest() override { platform::TimeZone::setDefault(zone_); }

    // Day 1 is the default because the picker reports the first of a month.
    static double day(int year, int month, int day = 1) { return Calendar::defaultCalendar().dateFromComponents(year, month, day); }
    // Row counts are asked for on each call, so the list follows the months of the year that is
    // selected at the moment.
    std::vector<std::string> titles(int component)
    {
        std::vector<std::string> out;
        for (int row = 0; row < picker->numberOfRows(component); ++row)
            out.push_back(picker->titleFor(row, component));
        return out;
    }
    // Gives the title of the selected row, which may still be the row from before a delayed turn.
    std::string shown(int component) { return picker->titleFor(picker->selectedRow(component), component); }

    // Has to be initialised before the constructor body sets another default zone.
    std::string zone_ = platform::TimeZone::defaultName();
    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> root = std::make_shared<platform::ViewController>();
    platform::testing::ScreenDriver driver { window };
    std::shared_ptr<QZYearAndMonthPickerView> picker = QZYearAndMonthPickerView::create();
    std::vector<double> reported;
};

} // namespace

TEST_F(YearAndMonthPickerTest, WheelsSpanTheRangeAndTurnToTheDateAfterAMoment)
{
    picker->setMinimumDate(day(2014, 3, 15));
    picker->setMaximumDate(day(2016, 2, 10));
    picker->setDate(day(2015, 6, 20));
    EXPECT_EQ(picker->numberOfRows(0), 0);  // nothing before the owner resets it
    picker->resetContent();

    EXPECT_EQ(titles(0), (std::vector<std::string> { "2014年", "2015年", "2016年" }));
    ASSERT_EQ(picker->components().size(), 3u);
    // One list of months for each year: March to December for 2014, all twelve for 2015, and
    // January and February for 2016. The days 15 and 10 in the limits do not shorten the lists.
    EXPECT_EQ(picker->components()[0], (std::vector<int> { 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }));
    EXPECT_EQ(picker->components()[1].size(), 12u);
    EXPECT_EQ(picker->components()[2], (std::vector<int> { 1, 2 }));
    EXPECT_EQ(picker->minYear(), 2014);

    // The turn comes 0.2 seconds after the reset. At 0.19 the wheel is still on its first row, and
    // at 0.19 + 0.02 = 0.21 it has moved.
    clock.advance(0.19);
    EXPECT_EQ(shown(0), "2014年");
    clock.advance(0.02);
    EXPECT_EQ(shown(0), "2015年");
    EXPECT_EQ(shown(1), "6月");
    EXPECT_TRUE(reported.empty());  // turning from code reports nothing
}

TEST_F(YearAndMonthPickerTest, DatesOutsideTheRangeTurnToItsEnds)
{
    struct Case {
        double date;
        const char* year;
        const char* month;
    };
    const Case cases[] = {
        { day(2013, 12, 31), "2014年", "3月" },
        { day(2016, 7, 1), "2016年", "2月" },
        { day(2014, 3, 1), "2014年", "3月" },  // the minimum's month though before its day
    };
    // The same picker serves all the cases, so each one sets the limits and the date afresh and
    // resets the content before waiting out the delay.
    for (auto& c : cases) {
        picker->setMinimumDate(day(2014, 3, 15));
        picker->setMaximumDate(day(2016, 2, 10));
        picker->setDate(c.date);
        picker->resetContent();
        clock.advance(0.2);
        EXPECT_EQ(shown(0), c.year);
        EXPECT_EQ(shown(1), c.month);
    }
}

TEST_F(YearAndMonthPickerTest, SpinningTheWheelsReportsTheFirstOfTheMonth)
{
    picker->setMinimumDate(day(2014, 3, 15));
    picker->setMaximumDate(day(2016, 2, 10));
    picker->setDate(day(2015, 6, 20));
    picker->resetContent();
    clock.advance(0.2);

    // Row 5 counts from January, as 2015 has all its months. June was already selected, and
    // spinning to it still reports once.
    ASSERT_TRUE(driver.spinPicker(*picker, 1, 5));  // June
    ASSERT_EQ(reported.size(), 1u);
    // The 20th that was set is dropped: a spin yields the first of the month at midnight, and the
    // picker's own date changes with it.
    EXPECT_EQ(reported[0], day(2015, 6, 1));
    EXPECT_EQ(Calendar::defaultCalendar().components(reported[0]).hour, 0);
    EXPECT_EQ(picker->date(), day(2015, 6, 1));

    // The month wheel shrinks from twelve rows to two, so the old row 5 is gone and the selection
    // lands on the last row, February. One spin of the year gives one report.
    ASSERT_TRUE(driver.spinPicker(*picker, 0, 2));  // 2016: only January and February
    EXPECT_EQ(titles(1), (std::vector<std::string> { "1月", "2月" }));
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[1], day(2016, 2, 1));

    // The month keeps its row and not its name: February was row 1, and with 2014 starting at
    // March, row 1 is April.
    ASSERT_TRUE(driver.spinPicker(*picker, 0, 0));  // back to 2014, from March
    EXPECT_EQ(titles(1).front(), "3月");
    EXPECT_EQ(reported.back(), day(2014, 4, 1));

    std::string path = (std::filesystem::current_path() / "uikit-year-month-picker.png").string();
    ASSERT_TRUE(driver.screenshot(path));
}

TEST_F(YearAndMonthPickerTest, AMinimumAfterTheMaximumLeavesTheWheelsEmpty)
{
    picker->setMinimumDate(day(2017, 1, 1));
    picker->setMaximumDate(day(2016, 1, 1));
    // With no year between the limits, neither the delayed turn nor a title lookup may fail for
    // want of rows; the lookup answers an empty string.
    picker->resetContent();
    clock.advance(0.2);
    EXPECT_EQ(picker->numberOfRows(0), 0);
    EXPECT_EQ(picker->numberOfRows(1), 0);
    EXPECT_EQ(picker->titleFor(0, 1), "");
    EXPECT_TRUE(reported.empty());

    // An owner that sets nothing gets the same empty wheels.
    auto bare = QZYearAndMonthPickerView::create();
    bare->resetContent();
    // The initial limits are already the wrong way round, which is why a picker without dates has
    // no rows.
    EXPECT_GT(bare->minimumDate(), bare->maximumDate());
    EXPECT_EQ(bare->numberOfRows(0), 0);
}

TEST_F(YearAndMonthPickerTest, AccessoryStylesLayOutIconAndTexts)
{
    auto twoLines = std::make_shared<QZIconAndTitleAccessoryView>(platform::Rect(10, 20, 300, 60));
    auto caption = std::make_shared<QZIconAndTitleAccessoryView>(platform::Rect(10, 100, 300, 50));
    auto plain = std::make_shared<QZIconAndTitleAccessoryView>(platform::Rect(10, 170, 300, 60));
    for (auto& view : { twoLines, caption, plain }) {
        view->setBackgroundColor(platform::Color::hex(0xF4F5F7));
        view->setIconBackgroundColor(platform::Color::hex(0x2888E5));
        // The image is partly transparent, so the icon's background colour shows through in the
        // picture.
        view->setIconImage(platform::Image::solid({ 60, 60 }, platform::Color::rgb(26, 179, 148, 0.6)));
        root->view()->addSubview(view);
    }
    twoLines->setStyle(QZIconAndTitleAccessoryView::kStyleTwoLines);
    twoLines->setFirstLine("外勤签到：上海浦东新区张江高科技园区");
    twoLines->setSecondLine("2026-12-14 09:30 王小明");
    caption->setStyle(QZIconAndTitleAccessoryView::kStyleSmallCaption);
    caption->setFirstLine("第三季度项目进度与预算调整的说明，请各位同事在周五前审阅并回复意见");
    caption->setSmallTitle("文档");
    plain->setFirstLine("没有设置样式");
    plain->setSecondLine("标签保留自己的字体");
    driver.settle();

    // The icon is a square as high as the view, 60 here. The text starts 10 after it at 70 and
    // ends 10 before the right edge, at 300 - 10 = 290. The first line starts 5 from the top and
    // the second ends 5 from the bottom, at 55.
    EXPECT_EQ(twoLines->imageView()->frame(), platform::Rect(0, 0, 60, 60));
    EXPECT_EQ(twoLines->iconBackgroundView()->frame(), twoLines->imageView()->frame());
    EXPECT_EQ(twoLines->firstTitleLabel()->frame().x(), 70);
    EXPECT_EQ(twoLines->firstTitleLabel()->frame().y(), 5);
    EXPECT_EQ(twoLines->firstTitleLabel()->frame().maxX(), 290);
    EXPECT_EQ(twoLines->secondTitleLabel()->frame().x(), 70);
    EXPECT_DOUBLE_EQ(twoLines->secondTitleLabel()->frame().maxY(), 55);
    EXPECT_TRUE(twoLines->smallLabel()->isHidden());
    EXPECT_EQ(twoLines->firstTitleLabel()->font().pointSize(), 14);
    // The icon lies over its background.
    EXPECT_EQ(twoLines->subviews().back(), std::static_pointer_cast<platform::View>(twoLines->imageView()));

    auto small = caption->smallLabel()->frame();
    // The small label ends 7 before the right edge: 300 - 7 = 293. In this 50-point view the title
    // starts at 50 + 10 = 60 and stops 7 short of the small label, whose x depends on its text.
    EXPECT_EQ(small.maxX(), 293);
    EXPECT_EQ(small.y(), 0);
    EXPECT_EQ(small.height(), 50);
    EXPECT_EQ(caption->firstTitleLabel()->frame(), platform::Rect(60, 0, small.x() - 7 - 60, 50));
    EXPECT_TRUE(caption->secondTitleLabel()->isHidden());
    EXPECT_EQ(caption->firstTitleLabel()->numberOfLines(), 2);
    EXPECT_EQ(caption->smallLabel()->font().pointSize(), 10);

    // Without a style it lays out as two lines in the labels' own fonts.
    EXPECT_EQ(plain->style(), QZIconAndTitleAccessoryView::kStyleTwoLines);
    EXPECT_EQ(plain->firstTitleLabel()->frame().x(), 70);
    // Setting the two-line style explicitly gives 14 points; a view left at that same value by
    // default keeps 17.
    EXPECT_EQ(plain->firstTitleLabel()->font().pointSize(), 17);

    std::string path = (std::filesystem::current_path() / "uikit-icon-title-accessory.png").string();
    ASSERT_TRUE(driver.screenshot(path));
}

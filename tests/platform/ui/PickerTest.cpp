/*
 * Tests the date picker and the wheel view it is built on. The first fixture turns wheels by
 * title, as a user would, and compares the resulting date, the titles on show and the ValueChanged
 * events recorded along the way. The second counts layout passes, to show that a picker settles
 * after each change and does not keep asking for more layout. Dates are seconds since 1970 in UTC,
 * so what the wheels show depends on the picker's time zone.
 */
#include "ScreenFixture.h"

#include "platform/ui/PickerView.h"

#include "platform/foundation/RunLoop.h"

#include <functional>

using namespace platform;

namespace {

constexpr double kSunday1906 = 1797159960.0;     // 2026-12-13 19:06:00 in Shanghai
constexpr double kLeapJan31 = 1706666400.0;      // 2024-01-31 10:00:00 in Shanghai
constexpr double kQuarterPast = 1781491499.0;    // 2026-06-15 10:44:59 in Shanghai
constexpr double kDay = 86400;

// Reads the title of the selected row on each wheel, left to right. It asks the wheels and not the
// date, so the two can be checked against each other.
std::vector<std::string> shownTitles(const DatePicker& picker)
{
    std::vector<std::string> out;
    PickerView& wheels = picker.wheels();
    for (int c = 0; c < wheels.numberOfComponents(); ++c)
        out.push_back(wheels.titleFor(wheels.selectedRow(c), c));
    return out;
}

} // namespace

class DatePickerWheels : public ScreenFixture {
protected:
    void SetUp() override
    {
        root = std::make_shared<ViewController>();
        show(root);
        picker = std::make_shared<DatePicker>(Rect(0, 400, 375, 216));
        // A fixed zone keeps the expected titles independent of the machine's own setting.
        picker->setTimeZone("Asia/Shanghai");
        picker->addTarget(ControlEvent::ValueChanged, [this](Control&) { changes.push_back(picker->date()); });
        root->view()->addSubview(picker);
    }

    // Turns one wheel to the row with that title, as the user would.
    bool spinTo(DatePicker& date, int component, const std::string& title)
    {
        PickerView& wheels = date.wheels();
        // Rows are looked up by title at the time of each spin because a title's row number can
        // move: limits shorten the year wheel, for instance.
        for (int r = 0; r < wheels.numberOfRows(component); ++r)
            if (wheels.titleFor(r, component) == title)
                return driver.spinPicker(wheels, component, r);
        // A title without a row gives false, so the ASSERT_TRUE around the call stops the test
        // instead of letting it go on from the wrong date.
        return false;
    }

    std::shared_ptr<ViewController> root;
    std::shared_ptr<DatePicker> picker;
    // Holds the picker's date at each ValueChanged event, in order. Tests compare it to see both
    // which dates were reported and how often.
    std::vector<double> changes;
};

TEST_F(DatePickerWheels, EachModeShowsItsChineseColumns)
{
    struct Case {
        DatePickerMode mode;
        double date;
        std::string zone;
        std::vector<std::string> titles;
    };
    // The zone alone can change the day: twelve hours before 19:06 in Shanghai is 07:06 on the
    // 13th there, but 23:06 on the 12th in UTC. New York, 13 hours behind Shanghai in December,
    // shows 06:06. Dates far out of range are held at the first day of year 1 and the last day of
    // year 9999.
    const Case cases[] = {
        { DatePickerMode::Date, kSunday1906, "Asia/Shanghai", { "2026年", "12月", "13日" } },
        { DatePickerMode::Time, kSunday1906, "Asia/Shanghai", { "19", "06" } },
        { DatePickerMode::DateAndTime, kSunday1906, "Asia/Shanghai", { "12月13日 周日", "19", "06" } },
        // The virtual clock's now is today.
        { DatePickerMode::DateAndTime, testsupport::VirtualClock::kDefaultStart, "Asia/Shanghai", { "今天", "17", "00" } },
        { DatePickerMode::DateAndTime, kSunday1906, "America/New_York", { "12月13日 周日", "06", "06" } },
        { DatePickerMode::Date, kSunday1906 - 12 * 3600, "Asia/Shanghai", { "2026年", "12月", "13日" } },
        { DatePickerMode::Date, kSunday1906 - 12 * 3600, "UTC", { "2026年", "12月", "12日" } },
        { DatePickerMode::Date, -1e300, "UTC", { "1年", "1月", "1日" } },
        { DatePickerMode::Date, 1e300, "UTC", { "9999年", "12月", "31日" } },
    };
    for (const auto& c : cases) {
        picker->setTimeZone(c.zone);
        picker->setMode(c.mode);
        picker->setDate(c.date);
        EXPECT_EQ(shownTitles(*picker), c.titles) << c.zone << " " << int(c.mode);
        for (const auto& t : c.titles)
            EXPECT_TRUE(driver.isShown(t)) << t;
    }
    // All the settings above were made from code, so none of them may have been reported as a
    // change.
    EXPECT_TRUE(changes.empty());
}

TEST_F(DatePickerWheels, DayWheelFollowsTheMonthsLength)
{
    struct Case {
        std::string year, month;
        int days;
    };
    // The years cover the whole leap rule: 2024 divides by 4, 1900 divides by 100 but not by 400,
    // and 2000 divides by 400.
    const Case cases[] = {
        { "2024年", "2月", 29 }, { "2026年", "2月", 28 }, { "2000年", "2月", 29 },
        { "1900年", "2月", 28 }, { "2026年", "4月", 30 }, { "2026年", "12月", 31 },
    };
    picker->setMode(DatePickerMode::Date);
    for (const auto& c : cases) {
        // Starting again from the 13th, a day that exists in each month, keeps the year and month
        // spins from being cut to a shorter month.
        picker->setDate(kSunday1906);
        ASSERT_TRUE(spinTo(*picker, 0, c.year)) << c.year;
        ASSERT_TRUE(spinTo(*picker, 1, c.month)) << c.month;
        EXPECT_EQ(picker->wheels().numberOfRows(2), c.days) << c.year << c.month;
    }

    // The 31st moved to February lands on its last day; the time of day stays.
    picker->setDate(kLeapJan31);
    // The spins in the loop above were recorded too and would spoil the exact comparison below.
    changes.clear();
    ASSERT_TRUE(spinTo(*picker, 1, "2月"));
    EXPECT_EQ(shownTitles(*picker), (std::vector<std::string> { "2024年", "2月", "29日" }));
    // January 31 plus 29 days is February 29, still at 10:00. The move and the cut to the month's
    // last day are reported as one change.
    EXPECT_EQ(picker->date(), kLeapJan31 + 29 * kDay);
    EXPECT_EQ(changes, (std::vector<double> { kLeapJan31 + 29 * kDay }));
}

TEST_F(DatePickerWheels, LimitsBoundTheWheelsAndSpinsSpringBack)
{
    picker->setMode(DatePickerMode::Date);
    picker->setMinimumDate(kSunday1906 - 400 * kDay);  // 2025-11-08
    picker->setMaximumDate(kSunday1906);
    // Thirty days past the maximum is pulled back to the maximum itself, even when set from code.
    picker->setDate(kSunday1906 + 30 * kDay);
    EXPECT_EQ(picker->date(), kSunday1906);
    EXPECT_EQ(picker->wheels().numberOfRows(0), 2);  // 2025年 and 2026年 only

    struct Case {
        int component;
        std::string title;
        double date;
    };
    // Each spin starts from the date the last one left. October 13, 2026 turned to 2025 falls
    // before the minimum and becomes November 8; December then gives December 8, 2025, and 2026
    // gives December 8, 2026. Day 20 still has a row although it is past the maximum, so it can be
    // picked and is pulled back to the 13th.
    const Case cases[] = {
        { 1, "10月", kSunday1906 - 61 * kDay },  // inside the limits
        { 0, "2025年", kSunday1906 - 400 * kDay },  // 2025-10-13 is before the minimum
        { 1, "12月", kSunday1906 - 370 * kDay },  // 2025-12-08
        { 0, "2026年", kSunday1906 - 5 * kDay },
        { 2, "20日", kSunday1906 },  // past the maximum
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(spinTo(*picker, c.component, c.title)) << c.title;
        EXPECT_EQ(picker->date(), c.date) << c.title;
    }
    EXPECT_EQ(shownTitles(*picker), (std::vector<std::string> { "2026年", "12月", "13日" }));
    ASSERT_EQ(changes.size(), 5u);

    // Springing back to where it stood moves nothing.
    ASSERT_TRUE(spinTo(*picker, 2, "20日"));
    EXPECT_EQ(shownTitles(*picker)[2], "13日");
    // The date was already at the maximum, so the spin ends on the same date and no sixth event is
    // sent.
    EXPECT_EQ(changes.size(), 5u);

    picker->setMode(DatePickerMode::DateAndTime);
    // The day wheel has a row for both ends of the range: 400 days apart makes 401 rows.
    EXPECT_EQ(picker->wheels().numberOfRows(0), 401);
}

TEST_F(DatePickerWheels, MinuteIntervalStepsTheMinuteWheel)
{
    picker->setMode(DatePickerMode::Time);
    picker->setMinuteInterval(15);
    // This reference is used again after the interval has changed, so the picker has to keep the
    // same wheel view throughout.
    PickerView& wheels = picker->wheels();
    ASSERT_EQ(wheels.numberOfRows(1), 4);
    EXPECT_EQ(wheels.titleFor(3, 1), "45");

    // Set from code the date stays as given; the wheel shows the step before.
    picker->setDate(kQuarterPast);
    EXPECT_EQ(picker->date(), kQuarterPast);
    EXPECT_EQ(shownTitles(*picker), (std::vector<std::string> { "10", "30" }));
    // Turning the hour wheel takes the minute from the wheel as well: 10:44:59 was showing 10:30,
    // so the result is 11:30:00 and the odd 14 minutes 59 seconds are dropped.
    ASSERT_TRUE(spinTo(*picker, 0, "11"));
    EXPECT_EQ(picker->date(), kQuarterPast - 14 * 60 - 59 + 3600);  // 11:30:00

    // Unlike setDate(), pick() stores the date cut down to the step.
    picker->pick(kQuarterPast);
    EXPECT_EQ(picker->date(), kQuarterPast - 14 * 60 - 59);  // 10:30:00

    // 7 and 45 do not divide an hour evenly, and 60 is refused although it does. A refused value
    // sets the interval to 1; it does not keep the 15 from before.
    for (int bad : { 0, 7, 45, -15, 60 }) {
        picker->setMinuteInterval(bad);
        EXPECT_EQ(picker->minuteInterval(), 1) << bad;
    }
    EXPECT_EQ(wheels.numberOfRows(1), 60);
}

// Goes through the setters first, none of which may report anything, then spins by hand. The
// target and the onValueChanged callback are counted separately, and both must see the same two
// changes.
TEST_F(DatePickerWheels, ValueChangedComesOnlyFromTheUser)
{
    int callbacks = 0;
    picker->onValueChanged = [&](DatePicker&) { ++callbacks; };
    picker->setMode(DatePickerMode::DateAndTime);
    picker->setDate(kSunday1906, true);
    picker->setMinuteInterval(5);
    picker->setMinimumDate(kSunday1906 - kDay);
    picker->setTimeZone("Asia/Tokyo");
    // An unknown zone name is ignored and the previous zone stays in force.
    picker->setTimeZone("Not/AZone");
    EXPECT_EQ(picker->timeZone(), "Asia/Tokyo");
    picker->setTimeZone("Asia/Shanghai");
    EXPECT_TRUE(changes.empty());

    // A spin takes the time the wheels show: 19:06 stands on the 19:05 step.
    ASSERT_TRUE(spinTo(*picker, 0, "12月14日 周一"));
    ASSERT_TRUE(spinTo(*picker, 2, "10"));
    ASSERT_TRUE(spinTo(*picker, 2, "10"));  // same row: nothing moved
    // The first spin gives 19:05 on the next day, a day less 60 seconds after the start. The
    // second gives 19:10, a day plus 240 seconds. The third adds nothing.
    EXPECT_EQ(changes, (std::vector<double> { kSunday1906 + kDay - 60, kSunday1906 + kDay + 240 }));
    EXPECT_EQ(callbacks, 2);
    EXPECT_NE(picker->dump().find("date=\"2026-12-14 19:10\""), std::string::npos) << picker->dump();
}

TEST_F(DatePickerWheels, WheelsOfGivenWidthsSitCentred)
{
    struct YearMonthDay : PickerViewDataSource, PickerViewDelegate {
        int numberOfComponents(PickerView&) override { return 6; }
        // Odd wheels hold a single unit label and even ones the numbers 1 to 12. Halving the
        // wheel's index picks the unit: 1, 3 and 5 give 0, 1 and 2.
        int numberOfRows(PickerView&, int component) override { return component % 2 ? 1 : 12; }
        std::string titleForRow(PickerView&, int row, int component) override
        {
            static const char* const kUnits[] = { "年", "月", "日" };
            return component % 2 ? kUnits[component / 2] : std::to_string(row + 1);
        }
        double widthForComponent(PickerView&, int component) override { return widths[std::size_t(component)]; }
        double rowHeight(PickerView&, int) override { return 30; }
        std::vector<double> widths { 70, 35, 60, 35, 50, 35 };
    };
    auto source = std::make_shared<YearMonthDay>();
    auto wheels = std::make_shared<PickerView>(Rect(0, 100, 320, 216));
    wheels->setDataSource(source);
    wheels->setDelegate(source);
    root->view()->addSubview(wheels);
    struct Case {
        std::string title;
        double x, width;
    };
    // The widths add up to 285 of 320 points, leaving 17.5 on either side. The first unit starts
    // at 17.5 + 70 = 87.5, the second at 87.5 + 35 + 60 = 182.5, and the third at 182.5 + 35 + 50
    // = 267.5.
    const Case cases[] = { { "年", 87.5, 35 }, { "月", 182.5, 35 }, { "日", 267.5, 35 } };
    for (const auto& c : cases) {
        auto label = driver.findText(c.title);
        ASSERT_TRUE(label) << c.title;
        Rect r = label->convertRect(label->bounds(), nullptr);
        EXPECT_EQ(r.x(), c.x) << c.title;
        EXPECT_EQ(r.width(), c.width) << c.title;
        EXPECT_EQ(r.height(), 30) << c.title;
    }
}

namespace {

// Two wheels of ten rows, titled "row/component"; counts its layout passes.
class CountingPicker : public PickerView, public PickerViewDataSource, public PickerViewDelegate {
public:
    using PickerView::PickerView;
    using PickerView::numberOfComponents;
    using PickerView::numberOfRows;
    // These overrides would hide the PickerView functions of the same names, which take no picker
    // argument; the using lines above keep both forms callable.
    int numberOfComponents(PickerView&) override { return components; }
    int numberOfRows(PickerView&, int) override { return 10; }
    std::string titleForRow(PickerView&, int row, int component) override
    {
        return std::to_string(row) + "/" + std::to_string(component);
    }
    void layoutSubviews() override
    {
        ++passes;
        PickerView::layoutSubviews();
    }
    // A new value takes effect on the wheels once reloadAllComponents() is called.
    int components = 2;
    int passes = 0;
};

} // namespace

class PickerLayout : public ScreenFixture {
protected:
    void SetUp() override
    {
        root = std::make_shared<ViewController>();
        show(root);
        picker = std::make_shared<CountingPicker>(Rect(0, 300, 320, 216));
        picker->setDataSource(picker);
        picker->setDelegate(picker);
        root->view()->addSubview(picker);
        driver.settle();
    }

    // The loop has nothing left to do and another pass changes nothing.
    void expectAtRest()
    {
        // False means that the loop found nothing due. A picker that asked for layout again during
        // its own layout would keep it busy.
        EXPECT_FALSE(RunLoop::main().runOnce(0));
        EXPECT_FALSE(picker->needsLayout());
        const int passes = picker->passes;
        // This is a copy of the list, and the comparison below is by pointer, so wheels rebuilt
        // with the same content would still be noticed.
        const auto wheels = picker->subviews();
        window->layoutIfNeeded();
        driver.settle();
        EXPECT_EQ(picker->passes, passes);
        EXPECT_TRUE(picker->subviews() == wheels) << "the wheels were built again";
    }

    std::shared_ptr<ViewController> root;
    std::shared_ptr<CountingPicker> picker;
};

// Row 0 is selected on both wheels, and at this height two rows beyond the selected one are
// visible, so row 2 is shown and row 3 is not.
TEST_F(PickerLayout, PickerInAWindowComesToRest)
{
    expectAtRest();
    EXPECT_TRUE(driver.isShown("0/0"));
    EXPECT_TRUE(driver.isShown("2/1"));
    EXPECT_FALSE(driver.isShown("3/1"));
}

TEST_F(PickerLayout, WheelsFollowWhatChangesAndRestAgain)
{
    struct Case {
        std::string what;
        std::function<void()> change;
        std::vector<std::string> shown;
        std::vector<std::string> gone;
        std::size_t wheels;
    };
    // The cases build on each other: rows 5 and 9, chosen in the first two, must survive the
    // change of width. The ASSERT_TRUE inside the first lambda leaves just that lambda, so the
    // checks in the loop still run if the spin fails.
    const Case cases[] = {
        { "user spin", [&] { ASSERT_TRUE(driver.spinPicker(*picker, 0, 5)); }, { "5/0", "7/0", "3/0" }, { "0/0" }, 2 },
        { "code select", [&] { picker->selectRow(9, 1); }, { "9/1", "7/1" }, { "2/1" }, 2 },
        { "wider", [&] {
            // Two equal wheels share 375 points, so the last one starts at 187.5. The settle is
            // needed because the wheels get their new frames in the layout pass.
            picker->setFrame(Rect(0, 300, 375, 216));
            driver.settle();
            EXPECT_EQ(picker->subviews().back()->frame(), Rect(187.5, 0, 187.5, 216));
        }, { "5/0", "9/1" }, {}, 2 },
        { "third wheel", [&] { picker->components = 3; picker->reloadAllComponents(); }, { "0/2", "2/2" }, {}, 3 },
        { "no wheels", [&] { picker->components = 0; picker->reloadAllComponents(); }, {}, { "5/0", "9/1" }, 0 },
    };
    for (const auto& c : cases) {
        c.change();
        driver.settle();
        for (const auto& t : c.shown)
            EXPECT_TRUE(driver.isShown(t)) << c.what << " " << t;
        for (const auto& t : c.gone)
            EXPECT_FALSE(driver.isShown(t)) << c.what << " " << t;
        EXPECT_EQ(picker->subviews().size(), c.wheels) << c.what;
        // Checked after each case, since a change may show the right rows and still leave layout
        // being requested over and over.
        expectAtRest();
    }
}

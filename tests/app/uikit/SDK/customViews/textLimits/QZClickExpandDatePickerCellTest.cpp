/*
 * Tests a table row that opens to show a date picker below its band, driven by taps, calls from
 * code and turns of the picker. A tap reaches the host screen, which toggles the cell; the cell's
 * expand block then makes the table ask for row heights again. An opening or closing runs the
 * "will" hook, the block and, on a later turn of the main queue, the "did" hook, so tests settle
 * before they look for the last one. Dates are compared as text, so the fixture fixes the time
 * zone first.
 */
#include "SDK/customViews/textLimits/DateExpandCell.h"
#include "SDK/customViews/textLimits/QZClickExpandDatePickerCell.h"

#include "platform/foundation/TimeZone.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::DatePickerMode;
using platform::IndexPath;
using platform::Rect;

namespace {

// 2026-03-02 17:00 in Shanghai: the test clock's start.
constexpr double kExpandNow = testsupport::VirtualClock::kDefaultStart;
// 2026-05-01 09:30 in Shanghai.
constexpr double kExpandMayDay = 1777599000.0;

// The due-date row of a compose screen: its title on the left, the date on
// the right, 44 points high when closed (as its interface file lays it out).
class DueDateCell : public QZClickExpandDatePickerCell {
public:
    DueDateCell() : QZClickExpandDatePickerCell(platform::TableViewCellStyle::Default, "DueDateCell")
    {
        title = std::make_shared<platform::Label>();
        title->setText("截止日期");
        title->setFont(platform::Font::systemFont(16));
        contentView()->addSubview(title);
        auto date = std::make_shared<platform::Label>();
        date->setTextAlignment(platform::TextAlignment::Right);
        date->setTextColor(platform::Color::hex(0x2888E5));
        date->setFont(platform::Font::systemFont(15));
        contentView()->addSubview(date);
        setDateLabel(date);
        // Height of the closed band, 0 until set. The row's content height and the picker's top
        // edge both follow from it.
        setBaseHeight(44);
    }
    void layoutSubviews() override
    {
        // The base class places the date label too, so it must run first or it would undo the
        // frame set below.
        QZClickExpandDatePickerCell::layoutSubviews();
        title->setFrame(Rect(15, 0, 120, 44));
        // Ends 15 points short of the right edge: in a 375-point row the label runs from 140 to
        // 360.
        dateLabel()->setFrame(Rect(140, 0, bounds().width() - 155, 44));
    }

    std::shared_ptr<platform::Label> title;
    // One shared log for both hooks and the expand block, so that their order can be checked.
    std::vector<std::string> events;

protected:
    void viewWillChangeExpand(bool expanded) override
    {
        events.push_back(std::string("will ") + (expanded ? "open" : "close"));
        // This override takes the place of the base hook, so the call is passed on to keep what
        // the base class does before a change.
        QZClickExpandDatePickerCell::viewWillChangeExpand(expanded);
    }
    void viewDidChangeExpand(bool expanded) override
    {
        events.push_back(std::string("did ") + (expanded ? "open" : "close"));
    }
};

// A compose form: the due-date row between two plain rows; a tap on the row
// opens or closes it, and the table asks the heights again when it does.
class ExpandHostScreen : public platform::ViewController,
                         public platform::TableViewDataSource,
                         public platform::TableViewDelegate {
public:
    void viewDidLoad() override
    {
        ViewController::viewDidLoad();
        table = std::make_shared<platform::TableView>(view()->bounds());
        // shared_from_this() needs a shared pointer that already owns the screen, so this cannot
        // move into the constructor.
        table->setDataSource(std::dynamic_pointer_cast<ExpandHostScreen>(shared_from_this()));
        table->setDelegate(std::dynamic_pointer_cast<ExpandHostScreen>(shared_from_this()));
        view()->addSubview(table);
        // The cell keeps the block, so a strong reference to the cell in it would form a cycle.
        // The table, which shows the cell, is held weakly as well.
        std::weak_ptr<platform::TableView> weakTable = table;
        std::weak_ptr<DueDateCell> weakCell = dueDate;
        dueDate->setExpandBlock([weakTable, weakCell](bool expanded) {
            if (auto cell = weakCell.lock())
                cell->events.push_back(std::string("block ") + (expanded ? "open" : "close"));
            if (auto table = weakTable.lock()) {
                // An empty update makes the table ask for the heights again without reloading its
                // rows.
                table->beginUpdates();
                table->endUpdates();
            }
        });
        dueDate->setDatePickerValueChangedBlock([this] { ++valueChanges; });
    }
    int numberOfRows(platform::TableView&, int) override { return 3; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const IndexPath& path) override
    {
        // The same object is returned each time, so the open state, the date and the picker
        // survive a new request for the row.
        if (path.row == 1)
            return dueDate;
        auto cell = std::make_shared<platform::TableViewCell>();
        cell->textLabel()->setText(path.row == 0 ? "任务：整理季度回款" : "提醒：提前一天");
        return cell;
    }
    std::optional<double> heightForRow(platform::TableView&, const IndexPath& path) override
    {
        // Read when the table asks, so a change of state shows in the layout just after the next
        // update.
        return path.row == 1 ? double(dueDate->contentHeight()) : 44.0;
    }
    void didSelectRow(platform::TableView& tableView, const IndexPath& path) override
    {
        tableView.deselectRow(path, false);
        if (path.row == 1)
            dueDate->toggleExpand();
    }

    // Built together with the screen, because viewDidLoad() already attaches blocks to it.
    std::shared_ptr<DueDateCell> dueDate = std::make_shared<DueDateCell>();
    std::shared_ptr<platform::TableView> table;
    int valueChanges = 0;
};

class QZClickExpandDatePickerCellTest : public apptest::AppTest {
protected:
    QZClickExpandDatePickerCellTest()
    {
        // Set before the window loads the screen, so the dates the cell writes are in this zone.
        EXPECT_TRUE(platform::TimeZone::setDefault("Asia/Shanghai"));
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        driver.settle();
    }
    // The default zone is shared by the whole process and would otherwise carry over into later
    // tests.
    ~QZClickExpandDatePickerCellTest() override { platform::TimeZone::resetDefault(); }

    DueDateCell& cell() { return *screen->dueDate; }
    // Asks the table and not the cell, so a stale row height shows up even when the cell's own
    // height is right.
    Rect rowRect(int row) { return screen->table->rectForRow(IndexPath::forRow(row, 0)); }

    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<ExpandHostScreen> screen = std::make_shared<ExpandHostScreen>();
    platform::testing::ScreenDriver driver { window };
};

} // namespace

TEST_F(QZClickExpandDatePickerCellTest, TapOpensThePickerOnTodayAndReportsThePickedDate)
{
    // Closed and without a date: no text, no picker, one band high.
    EXPECT_FALSE(cell().expanded());
    EXPECT_EQ(cell().dateLabel()->text(), "");
    EXPECT_FALSE(cell().hasDatePicker());
    EXPECT_EQ(rowRect(1).height(), 44);

    // The touch lands on the title, but it is the table's row selection that toggles the cell.
    ASSERT_TRUE(driver.tap(cell().title));
    EXPECT_TRUE(cell().expanded());
    EXPECT_EQ(cell().contentHeight(), 44 + 216);
    EXPECT_EQ(rowRect(1).height(), 260);
    // The row below has to move down by the picker's height as well.
    EXPECT_EQ(rowRect(2).y(), rowRect(1).maxY());
    auto picker = cell().datePicker();
    EXPECT_EQ(picker->frame(), Rect(0, 44, 375, 216));
    EXPECT_EQ(picker->datePickerMode(), DatePickerMode::Date);
    EXPECT_TRUE(driver.isVisible(*picker));
    // Opened without a date, the row takes today's.
    ASSERT_TRUE(cell().date());
    // "Today" comes from the virtual clock, so the exact second is known.
    EXPECT_EQ(*cell().date(), kExpandNow);
    // The text shows a time although the picker offers dates only; format and picker mode are
    // separate settings.
    EXPECT_EQ(cell().dateLabel()->text(), "2026-3-2 17:00");
    EXPECT_EQ(cell().events, (std::vector<std::string> { "will open", "block open", "did open" }));

    // The user turns the day wheel to the 20th.
    ASSERT_TRUE(driver.spinPicker(picker->wheels(), 2, 19));
    // Just the turn of the wheel counts. Filling in today's date on opening did not run the block.
    EXPECT_EQ(screen->valueChanges, 1);
    ASSERT_TRUE(cell().date());
    // Row 19 counts from zero and means the 20th: 18 days after the 2nd, with the time of day
    // kept.
    EXPECT_EQ(*cell().date(), kExpandNow + 18 * 86400);
    EXPECT_EQ(cell().dateLabel()->text(), "2026-3-20 17:00");
    EXPECT_TRUE(driver.screenshot("expand_date_cell.png"));

    // Another tap on the band closes it; the picker is out of sight and the
    // date stays as picked.
    cell().events.clear();
    ASSERT_TRUE(driver.tap(cell().title));
    EXPECT_FALSE(cell().expanded());
    EXPECT_EQ(rowRect(1).height(), 44);
    EXPECT_FALSE(driver.isVisible(*picker));
    EXPECT_EQ(cell().dateLabel()->text(), "2026-3-20 17:00");
    EXPECT_EQ(cell().events, (std::vector<std::string> { "will close", "block close", "did close" }));
    EXPECT_EQ(screen->valueChanges, 1);
}

TEST_F(QZClickExpandDatePickerCellTest, ChangesOnlyWhenTheStateDoesAndKeepsAGivenDate)
{
    // No picker exists yet, so the cell has to remember mode and date until the first opening.
    cell().setDatePickerMode(DatePickerMode::DateAndTime);
    cell().setDate(kExpandMayDay);
    EXPECT_EQ(cell().dateLabel()->text(), "2026-5-1 09:30");

    // Asking for the state it is in does nothing at all.
    cell().changeExpandTo(false);
    driver.settle();
    // Checked after settling, so a "did" hook queued for later would be caught too.
    EXPECT_TRUE(cell().events.empty());
    // The picker is made on first opening, not by a request to stay closed.
    EXPECT_FALSE(cell().hasDatePicker());

    cell().changeExpandTo(true);
    // The hook after the change waits for the next turn of the main queue.
    EXPECT_EQ(cell().events, (std::vector<std::string> { "will open", "block open" }));
    driver.settle();
    EXPECT_EQ(cell().events.back(), "did open");
    cell().changeExpandTo(true);
    driver.settle();
    // Still the three events of the first opening; the repeated request adds none.
    EXPECT_EQ(cell().events.size(), 3u);
    // The picker opens on the row's date, in the row's mode.
    EXPECT_EQ(cell().datePicker()->date(), kExpandMayDay);
    EXPECT_EQ(cell().datePicker()->datePickerMode(), DatePickerMode::DateAndTime);
    // Opening fills in the current time only when the row has no date.
    EXPECT_EQ(*cell().date(), kExpandMayDay);

    // A date set from code moves the picker and sends nothing.
    cell().setDate(kExpandNow);
    EXPECT_EQ(cell().datePicker()->date(), kExpandNow);
    EXPECT_EQ(screen->valueChanges, 0);
    cell().setDateFormat("yyyy年M月d日");
    // A new format rewrites the label at once, without the date being set again.
    EXPECT_EQ(cell().dateLabel()->text(), "2026年3月2日");
    cell().setDatePickerMode(DatePickerMode::Time);
    EXPECT_EQ(cell().datePicker()->datePickerMode(), DatePickerMode::Time);
    // The date can be cleared while the row is open, and this empties the label.
    cell().setDate(std::nullopt);
    EXPECT_EQ(cell().dateLabel()->text(), "");
}

TEST_F(QZClickExpandDatePickerCellTest, PlainCellStartsClosedOnDatesOnlyAndLaysOutItsOwnLabel)
{
    auto cell = std::make_shared<QZClickExpandDatePickerCell>(Rect(0, 0, 320, 50));
    auto& plain = *cell;
    EXPECT_EQ(plain.datePickerMode(), DatePickerMode::Date);
    EXPECT_EQ(plain.dateFormat(), "yyyy-M-d HH:mm");
    EXPECT_EQ(plain.baseHeight(), 0);
    EXPECT_EQ(plain.contentHeight(), 0);
    plain.setBaseHeight(50);
    plain.setDate(kExpandMayDay);
    // The label's frame is set during layout, so layout is forced before it is read.
    plain.layoutIfNeeded();
    // 15 points are left free on each side: 320 - 30 = 290.
    EXPECT_EQ(plain.dateLabel()->frame(), Rect(15, 0, 290, 50));
    EXPECT_EQ(plain.dateLabel()->text(), "2026-5-1 09:30");
    // Outside any table it still opens; the later hook finds it gone.
    plain.toggleExpand();
    // 50 for the band plus 216 for the picker.
    EXPECT_EQ(plain.contentHeight(), 266);
    EXPECT_EQ(plain.datePicker()->frame().y(), 50);
    // Destroys the cell while its "did" hook is still queued; settling then runs the queue. The
    // reference "plain" must not be used from here on.
    cell.reset();
    driver.settle();
}

TEST_F(QZClickExpandDatePickerCellTest, TitleForFormatWritesTheDateInTheCalendarsZone)
{
    const struct {
        const char* format;
        const char* text;
    } cases[] = {
        { "yyyy-M-d HH:mm", "2026-5-1 09:30" },
        { "yyyy-MM-dd", "2026-05-01" },
        { "M月d日 EEEE", "5月1日 星期五" },
        { "HH:mm", "09:30" },
    };
    // The patterns cover numbers with and without a leading zero, and a weekday name, which must
    // come out in Chinese.
    for (const auto& c : cases)
        EXPECT_EQ(titleForFormat(kExpandMayDay, c.format), c.text) << c.format;
    ASSERT_TRUE(platform::TimeZone::setDefault("UTC"));
    // The same instant reads eight hours earlier, so the zone is looked up at each call and not
    // kept from the first. The fixture's destructor restores the default.
    EXPECT_EQ(titleForFormat(kExpandMayDay, "yyyy-M-d HH:mm"), "2026-5-1 01:30");
}

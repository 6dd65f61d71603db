/*
 * Shows the reports of a chosen day, week or month, with the subordinates who did and did not
 * submit one. The first table section is a single row that holds the mode tabs, date bar, picker
 * and people list; the second holds the reports. Appearing and switching mode go through
 * showDisplayMode, which clears the old data, while a picked date goes through didSelectDate; both
 * end in loadDataForcely, whose reply updateUIWithStatistics stores and displays. Fold flags drive
 * both the frames and the row height, so changing one calls for layoutSummary and then a table
 * reload.
 */
#include "work/reports/QZMyReportManagerViewController.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/CalendarAdditions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/QZYearAndMonthPickerView.h"
#include "baseViewController/NavigationAddition.h"
#include "baseViewController/QZGetTextViewController.h"
#include "contacts/Contact.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PickerView.h"
#include "work/calendar/KRCalendar/KRDateFormatter.h"
#include "work/detailPage/QZReportDetailViewController.h"
#include "work/reports/QZReceiveReportTableViewCell.h"
#include "work/reports/QZReport.h"
#include "work/reports/QZReportSubordinateVC.h"
#include "work/reports/QZReportSubordinatesListView.h"
#include "work/reports/ReportStatistics.h"

using namespace platform;

namespace {

// The index is the display mode, 0 day, 1 week and 2 month, the same number that the tabs,
// dateBarText and the loader use.
constexpr const char* kModeTitles[3] = { "日报", "周报", "月报" };
constexpr Color kSelectedModeColor = Color::rgb(40, 136, 229);
constexpr Color kModeColor = Color::rgb(102, 102, 102);

// One formatter serves all callers and keeps the pattern and zone of its last use, so go through
// formatted, which sets both each time. It must not be used from two threads at once.
KRDateFormatter& barFormatter()
{
    static KRDateFormatter formatter;
    return formatter;
}

std::string formatted(const char* pattern, double date)
{
    auto& formatter = barFormatter();
    formatter.setTimeZone(Calendar::defaultCalendar().timeZoneId());
    formatter.setDateFormat(pattern);
    return formatter.stringFromDate(date);
}

// The Monday that starts the calendar week of the date, at midnight.
double startOfWeek(double date)
{
    const auto& calendar = Calendar::defaultCalendar();
    const double day = calendar.startOfDay(date);
    // The days to go back are (weekday + 5) % 7: Monday (2) gives 0, Wednesday (4) gives 2,
    // Saturday (7) gives 5 and Sunday (1) gives 6. Sunday thus closes the week that began six days
    // earlier.
    const int weekday = calendar.components(day).weekday;  // 1 Sunday ... 7 Saturday
    return calendar.dateByAddingDays(day, -((weekday + 5) % 7));
}

} // namespace

QZMyReportManagerViewController::QZMyReportManagerViewController()
    : loader_(std::make_unique<ReportStatisticsLoader>())
{
}

QZMyReportManagerViewController::~QZMyReportManagerViewController() = default;

std::shared_ptr<QZMyReportManagerViewController> QZMyReportManagerViewController::self()
{
    return std::static_pointer_cast<QZMyReportManagerViewController>(sharedFromThis());
}

// The text for the date bar in the given mode. A mode outside 0 to 2 yields an empty string.
std::string QZMyReportManagerViewController::dateBarText(int mode, double date)
{
    switch (mode) {
    case 0:
        return formatted("yyyy年M月d日 EEEE", date);
    case 1: {
        const double start = startOfWeek(date);
        // One second before the next Monday is still Sunday, so the range names the last day that
        // belongs to the week. For Wednesday the 15th it runs from the 13th to the 19th. Going by
        // calendar days keeps this right when a week has a clock change in it.
        const double end = Calendar::defaultCalendar().dateByAddingDays(start, 7) - 1;
        return formatted("yyyy年M月d日", start) + " - " + formatted("yyyy年M月d日", end);
    }
    case 2:
        return formatted("yyyy年M月", date);
    default:
        return {};
    }
}

void QZMyReportManagerViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    attachBackButtonTitle(*this, "返回");
    // Set before the first appearance, because viewWillAppear shows and loads whatever period
    // stands here. No request is sent from viewDidLoad itself.
    selectedDate_ = RunLoop::main().now();
    setTitle("汇报管理");
    std::weak_ptr<QZMyReportManagerViewController> weak = self();
    auto subordinates = barButtonWithImage(bundleImage("report_subordinate_management"), [weak](BarButtonItem&) {
        if (auto screen = weak.lock())
            screen->manageSubordinates();
    });
    subordinates->setAccessibilityLabel("汇报下属");
    navigationItem().setRightBarButtonItem(subordinates);
    view()->setBackgroundColor(Color::rgb(244, 246, 248));
    tableView_ = std::make_shared<TableView>(view()->bounds(), TableViewStyle::Grouped);
    tableView_->setAccessibilityIdentifier("QZMyReportManager.table");
    tableView_->setDataSource(std::static_pointer_cast<TableViewDataSource>(self()));
    tableView_->setDelegate(std::static_pointer_cast<TableViewDelegate>(self()));
    view()->addSubview(tableView_);
    buildSummary();
}

// Creates the controls once and keeps them in a cell that is never dequeued, so they hold their
// state across table reloads. Parts made with no height or at the top get their real frames from
// layoutSummary.
void QZMyReportManagerViewController::buildSummary()
{
    const double width = view()->bounds().size.width;
    reportSummaryCell_ = std::make_shared<TableViewCell>();
    reportSummaryCell_->setSelectionStyle(TableViewCellSelectionStyle::None);
    auto content = reportSummaryCell_->contentView();
    std::weak_ptr<QZMyReportManagerViewController> weak = self();
    const double modeWidth = width / 3;
    // The handler captures the mode by value, so each tab reports its own number. Both views are
    // stored by that number for restyling the titles and measuring the slider.
    for (int mode = 0; mode < 3; ++mode) {
        auto tapArea = std::make_shared<View>(Rect(modeWidth * mode, 0, modeWidth, kModeBarHeight));
        tapArea->setTag(mode);
        tapArea->setAccessibilityIdentifier(std::string("QZMyReportManager.mode") + std::to_string(mode));
        auto label = std::make_shared<Label>(Rect(0, 0, modeWidth, kModeBarHeight));
        label->setText(kModeTitles[mode]);
        label->setTextAlignment(TextAlignment::Center);
        tapArea->addSubview(label);
        tapArea->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak, mode](GestureRecognizer&) {
            if (auto screen = weak.lock())
                screen->didTapDisplayMode(mode);
        }));
        content->addSubview(tapArea);
        displayModeViews_[std::size_t(mode)] = tapArea;
        displayModeLabels_[std::size_t(mode)] = label;
    }
    // Lies over the lowest 2 points of the tab bar. Just its x position changes later, when
    // layoutSummary moves it under the chosen tab.
    slider_ = std::make_shared<View>(Rect(0, kModeBarHeight - 2, modeWidth, 2));
    slider_->setBackgroundColor(kSelectedModeColor);
    content->addSubview(slider_);

    dateContainerView_ = std::make_shared<View>(Rect(0, kModeBarHeight, width, kDateBarHeight));
    dateContainerView_->setBackgroundColor(Color::rgb(250, 251, 252));
    dateContainerView_->setAccessibilityIdentifier("QZMyReportManager.dateBar");
    dateLabel_ = std::make_shared<Label>(Rect(0, 0, width, kDateBarHeight));
    dateLabel_->setTextAlignment(TextAlignment::Center);
    dateLabel_->setFont(Font::systemFont(15));
    dateLabel_->setTextColor(Color::rgb(51, 51, 51));
    dateContainerView_->addSubview(dateLabel_);
    dateContainerView_->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto screen = weak.lock())
            screen->didTapDateContainer();
    }));
    content->addSubview(dateContainerView_);

    // With clipping on, a height of 0 is enough to hide the picker inside, so it need not be
    // removed when folded.
    datePickerContainerView_ = std::make_shared<View>(Rect(0, kModeBarHeight + kDateBarHeight, width, 0));
    datePickerContainerView_->setClipsToBounds(true);
    content->addSubview(datePickerContainerView_);

    listBar_ = std::make_shared<View>(Rect(0, 0, width, kListBarHeight));
    auto listTitle = std::make_shared<Label>(Rect(12, 0, width / 2, kListBarHeight));
    listTitle->setText("汇报下属");
    listTitle->setFont(Font::systemFont(14));
    listTitle->setTextColor(Color::rgb(139, 144, 151));
    listBar_->addSubview(listTitle);
    collapseButton_ = std::make_shared<Button>(Rect(width - 72, 0, 60, kListBarHeight));
    collapseButton_->setTitleColor(kSelectedModeColor);
    collapseButton_->setAccessibilityIdentifier("QZMyReportManager.collapse");
    collapseButton_->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto screen = weak.lock())
            screen->didPressCollapseButton();
    });
    listBar_->addSubview(collapseButton_);
    content->addSubview(listBar_);

    subordinatesListView_ = std::make_shared<QZReportSubordinatesListView>(Rect(0, 0, width, 0));
    subordinatesListView_->setClipsToBounds(true);
    content->addSubview(subordinatesListView_);
    // Sits inside the people list and therefore folds away with it. It stays hidden until a reply
    // names people who have not reported.
    remindAllButton_ = std::make_shared<Button>(Rect(width - 102, 8, 90, 28));
    remindAllButton_->setTitle("一键提醒");
    remindAllButton_->setTitleColor(kSelectedModeColor);
    remindAllButton_->setAccessibilityIdentifier("QZMyReportManager.remindAll");
    remindAllButton_->setHidden(true);
    remindAllButton_->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto screen = weak.lock())
            screen->didPressRemindAllButton();
    });
    subordinatesListView_->addSubview(remindAllButton_);

    // One shared cell is enough here, as the report section has just a single row when there are
    // no reports.
    emptyListCell_ = std::make_shared<TableViewCell>();
    emptyListCell_->setSelectionStyle(TableViewCellSelectionStyle::None);
    auto emptyText = std::make_shared<Label>(Rect(0, 0, width, kReportRowHeight));
    emptyText->setText("暂无汇报");
    emptyText->setTextAlignment(TextAlignment::Center);
    emptyText->setTextColor(Color::rgb(153, 153, 153));
    emptyListCell_->contentView()->addSubview(emptyText);

    // Neither picker is added to a view yet: showDisplayMode puts the one that fits the mode into
    // the container. Both report through didSelectDate, so the rest of the screen need not know
    // which is in use.
    datePicker_ = std::make_shared<DatePicker>(Rect(0, 0, width, 162));
    datePicker_->setMode(DatePickerMode::Date);
    datePicker_->setTimeZone(Calendar::defaultCalendar().timeZoneId());
    datePicker_->setLocale("zh_CN");
    const double now = RunLoop::main().now();
    datePicker_->setDate(now);
    // Periods that start after the moment the view loaded cannot be picked. The month picker gets
    // the same upper limit.
    datePicker_->setMaximumDate(now);
    datePicker_->addTarget(ControlEvent::ValueChanged, [weak](Control& control) {
        if (auto screen = weak.lock())
            screen->didSelectDate(static_cast<DatePicker&>(control).date());
    });
    monthPicker_ = QZYearAndMonthPickerView::create(Rect(0, 0, width, 162));
    monthPicker_->setMaximumDate(now);
    monthPicker_->setMinimumDate(Calendar::defaultCalendar().dateFromComponents(2014, 1, 1));
    monthPicker_->setDateChangedBlock([weak](double date) {
        if (auto screen = weak.lock())
            screen->didSelectDate(date);
    });
}

void QZMyReportManagerViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    // Reloads the same mode and date on each appearance, so coming back from a report's details
    // shows fresh data. The people list is folded again until the reply arrives.
    showDisplayMode(displayMode_, selectedDate_, false);
}

void QZMyReportManagerViewController::viewDidLayoutSubviews()
{
    QZViewController::viewDidLayoutSubviews();
    if (tableView_)
        tableView_->setFrame(view()->bounds());
    layoutSummary();
}

// Stacks the parts from top to bottom: tabs, date bar, picker, list bar, people. The heights must
// add up to what summaryRowHeight returns, or the table row cuts parts off or leaves a gap, so
// change both together.
void QZMyReportManagerViewController::layoutSummary()
{
    if (!reportSummaryCell_)
        return;
    const double width = view()->bounds().size.width;
    // The width comes from the tabs as built, since they are not resized here. Using the current
    // view width could put the slider beside its tab after a resize.
    const double modeWidth = displayModeViews_[0] ? displayModeViews_[0]->frame().size.width : width / 3;
    auto slide = slider_->frame();
    slide.origin.x = displayMode_ * modeWidth;
    slider_->setFrame(slide);
    const double pickerHeight = showDatePicker_ ? kPickerHeight : 0;
    datePickerContainerView_->setFrame(Rect(0, kModeBarHeight + kDateBarHeight, width, pickerHeight));
    if (placedPicker_)
        placedPicker_->setFrame(Rect(0, 0, width, 162));
    const double barTop = kModeBarHeight + kDateBarHeight + pickerHeight;
    listBar_->setFrame(Rect(0, barTop, width, kListBarHeight));
    // The height depends on the people the list holds, so new data must be in the list before this
    // runs.
    const double listHeight = hideSubordinatesListView_ ? 0 : subordinatesListView_->contentHeight();
    subordinatesListView_->setFrame(Rect(0, barTop + kListBarHeight, width, listHeight));
    subordinatesListView_->setHidden(hideSubordinatesListView_);
}

// Adds up the same parts as layoutSummary from the same two flags. The table asks for it through
// heightForRow, which is why a fold is followed by reloadData.
double QZMyReportManagerViewController::summaryRowHeight() const
{
    const double pickerHeight = showDatePicker_ ? kPickerHeight : 0;
    const double listOffset = kModeBarHeight + kDateBarHeight + pickerHeight + kListBarHeight;
    return listOffset + (hideSubordinatesListView_ ? 0 : subordinatesListView_->contentHeight());
}

bool QZMyReportManagerViewController::isLoading() const
{
    return loader_->isLoading();
}

// Changes the flag and the button but moves nothing: the caller must run layoutSummary and reload
// the table afterwards. With inert set the button ignores taps, which keeps an unfilled list from
// being opened while a request runs.
void QZMyReportManagerViewController::setListFolded(bool folded, bool inert)
{
    hideSubordinatesListView_ = folded;
    collapseButton_->setTitle(folded ? "展开" : "收起");
    collapseButton_->setUserInteractionEnabled(!inert);
}

// Starts a mode afresh: folds picker and list, drops the old data, restyles the tabs, swaps the
// picker and asks for the new period. Before the view loads it does nothing, as the controls do
// not exist.
void QZMyReportManagerViewController::showDisplayMode(int mode, double date, bool /*animated*/)
{
    if (!isViewLoaded())
        return;
    showDatePicker_ = false;
    setListFolded(true, true);
    // Cleared before the request, so the people and reports of the former period never stand under
    // the new date.
    reportedSubordinates_.clear();
    delayedReportedSubordinates_.clear();
    unreportedSubordinates_.clear();
    reports_.reset();
    // Must be set before setSelectedDate, layoutSummary and loadDataForcely, which all read the
    // mode from here.
    displayMode_ = mode;
    for (int i = 0; i < 3; ++i) {
        auto& label = displayModeLabels_[std::size_t(i)];
        label->setFont(Font::systemFont(i == mode ? 17.58 : 16.41));
        label->setTextColor(i == mode ? kSelectedModeColor : kModeColor);
    }
    setSelectedDate(date);
    // The old picker leaves first, so the container never holds two. The pointer is reset as well,
    // and a mode outside 0 to 2 then has none.
    if (placedPicker_)
        placedPicker_->removeFromSuperview();
    placedPicker_.reset();
    if (mode == 2) {
        monthPicker_->resetContent();
        placedPicker_ = monthPicker_;
    } else if (mode == 0 || mode == 1) {
        placedPicker_ = datePicker_;
    }
    if (placedPicker_)
        datePickerContainerView_->addSubview(placedPicker_);
    layoutSummary();
    // The table shows the folded, empty state at once, and the request then fills it.
    tableView_->reloadData();
    loadDataForcely(true);
}

void QZMyReportManagerViewController::setSelectedDate(double date)
{
    // The date is stored even if the label cannot show it yet. Storing does not load anything;
    // that is left to the caller.
    selectedDate_ = date;
    if (displayMode_ >= 0 && displayMode_ <= 2 && dateLabel_)
        dateLabel_->setText(dateBarText(displayMode_, date));
}

void QZMyReportManagerViewController::didTapDisplayMode(int mode)
{
    // Tapping the current tab keeps the date already chosen and sends no request.
    if (mode == displayMode_)
        return;
    // A new kind of period starts at the current one.
    showDisplayMode(mode, RunLoop::main().now(), true);
}

// Called by both pickers. The tolerance drops a change that lands on the date already shown, which
// would only repeat the last request. The picker stays open and the old list stays visible until
// the reply comes.
void QZMyReportManagerViewController::didSelectDate(double date)
{
    if (std::fabs(date - selectedDate_) < kSameDateTolerance)
        return;
    setSelectedDate(date);
    loadDataForcely(true);
}

void QZMyReportManagerViewController::didTapDateContainer()
{
    showDatePicker_ = !showDatePicker_;
    layoutSummary();
    // Reloading makes the table ask for the summary row's height again; without it the row would
    // keep its old height around the moved parts.
    tableView_->reloadData();
}

void QZMyReportManagerViewController::didPressCollapseButton()
{
    // The button can be pressed only when not inert, so it stays usable after the toggle.
    setListFolded(!hideSubordinatesListView_, false);
    layoutSummary();
    tableView_->reloadData();
}

// The flag is ignored and each call sends a request for the current mode and date.
void QZMyReportManagerViewController::loadDataForcely(bool)
{
    showHudInView(view());
    std::weak_ptr<QZMyReportManagerViewController> weak = self();
    loader_->load(displayMode_, selectedDate_,
        [weak](const ReportStatistics& statistics, const std::optional<std::string>& message) {
            auto screen = weak.lock();
            if (!screen)
                return;
            hideHudInView(screen->view());
            // The statistics are applied even when there is an error message. That step makes the
            // fold button respond again after showDisplayMode had switched it off.
            if (message)
                AlertBox::showMessage(*message, 2);
            screen->updateUIWithStatistics(statistics);
        });
}

// Takes over a reply in the order the views need: data into the list first, then the fold state,
// then the frames that depend on the list's height, and the table reload last.
void QZMyReportManagerViewController::updateUIWithStatistics(const ReportStatistics& statistics)
{
    reportedSubordinates_ = statistics.reported;
    delayedReportedSubordinates_ = statistics.delayed;
    unreportedSubordinates_ = statistics.unreported;
    reports_ = statistics.reports;
    // Modes count from 0 but report types from 1, so week mode 1 becomes type 2. The date goes
    // from seconds to milliseconds after rounding down: 1000.75 becomes 1000000.
    subordinatesListView_->configServeDate(displayMode_ + 1, std::int64_t(std::floor(selectedDate_)) * 1000);
    // Negative counts become 0 before the cast, since -1 would turn into a huge unsigned number.
    // The late count is taken from the list itself.
    subordinatesListView_->setreportedCount(std::uint64_t(std::max<std::int64_t>(0, statistics.committed)),
        std::uint64_t(std::max<std::int64_t>(0, statistics.uncommitted)), delayedReportedSubordinates_.size());
    subordinatesListView_->setReportedSubordinates(reportedSubordinates_, unreportedSubordinates_,
        delayedReportedSubordinates_);
    // The list has just been given new people, so the button is raised again to keep their views
    // from covering it.
    subordinatesListView_->bringSubviewToFront(remindAllButton_.get());
    remindAllButton_->setHidden(unreportedSubordinates_.empty());
    setListFolded(false, false);
    // Comes after the list has its people and is unfolded; earlier it would place the list with
    // the former height.
    layoutSummary();
    tableView_->reloadData();
}

// Opens an editor with a proposed reminder, and sends the edited text to those who have not
// reported once the user confirms.
void QZMyReportManagerViewController::didPressRemindAllButton()
{
    // Clamping keeps the index inside the three labels whatever the mode holds.
    const auto& modeLabel = displayModeLabels_[std::size_t(std::clamp(displayMode_, 0, 2))];
    // Built from the text on screen, so in week mode it names the whole span from the date bar
    // followed by 周报.
    const std::string proposal = "你" + dateLabel_->text() + "的" + modeLabel->text() + "没有提交，请按时提交。";
    auto editor = std::make_shared<QZGetTextViewController>();
    editor->setBackTitle("取消");
    editor->setNavTitle(kRemindTitle);
    editor->setMyText(proposal);
    std::weak_ptr<QZMyReportManagerViewController> weak = self();
    // The editor keeps this block, so holding the editor strongly in it would keep the editor
    // alive through itself.
    std::weak_ptr<QZGetTextViewController> weakEditor = editor;
    editor->setSuccessBlock([weak, weakEditor] {
        auto screen = weak.lock();
        auto shown = weakEditor.lock();
        if (!screen || !shown)
            return;
        showHudInView(screen->view());
        // The recipients are read when the user confirms, not when the editor opened, so data that
        // arrived in between counts.
        const Json body { { "targetIds", Contact::toIds(screen->unreportedSubordinates_) },
            { "messageContent", shown->myText() } };
        // The reply handler holds the screen strongly, unlike the block around it. The screen thus
        // lives until the answer comes and its progress display can be taken down.
        apiRequest("assistant/remind/batch", ApiRequestMethod::POST, body,
            [screen, weakEditor](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
                hideHudInView(screen->view());
                // Posted before the outcome is looked at, so the editor gets it after a failure
                // too. In that case it also stays open with its text, and the user can send again.
                NotificationCenter::defaultCenter().post(kSetQZGetTextViewControllerEnabledNotification);
                if (message) {
                    AlertBox::showMessage(*message, 2);
                    return;
                }
                if (auto shownEditor = weakEditor.lock())
                    if (auto navigation = shownEditor->navigationController())
                        navigation->popViewController(true);
                AlertBox::showMessage("提醒成功", 2);
            });
    });
    if (auto navigation = navigationController())
        navigation->pushViewController(editor, true);
}

void QZMyReportManagerViewController::manageSubordinates()
{
    auto screen = std::make_shared<QZReportSubordinateVC>();
    screen->setTitle("汇报下属");
    openViewController(screen);
}

// --- Table ---

int QZMyReportManagerViewController::numberOfRows(TableView&, int section)
{
    if (section == 0)
        return 1;
    // Without reports the section still has one row, which cellForRow fills with the empty-list
    // cell.
    return reports_ && !reports_->empty() ? int(reports_->size()) : 1;
}

std::shared_ptr<TableViewCell> QZMyReportManagerViewController::cellForRow(TableView& table, const IndexPath& path)
{
    if (path.section == 0)
        return reportSummaryCell_;
    // Covers a missing list, an empty one and a row outside the list, so the access below stays in
    // range.
    if (!reports_ || reports_->empty() || path.row < 0 || std::size_t(path.row) >= reports_->size())
        return emptyListCell_;
    // A reused cell still carries its former report, which setReport replaces. A new cell is made
    // when the table has none of this type to give back.
    auto cell = std::dynamic_pointer_cast<QZReceiveReportTableViewCell>(
        table.dequeueReusableCell(QZReceiveReportTableViewCell::kReuseIdentifier));
    if (!cell)
        cell = std::make_shared<QZReceiveReportTableViewCell>();
    cell->setReport((*reports_)[std::size_t(path.row)]);
    return cell;
}

std::optional<double> QZMyReportManagerViewController::heightForRow(TableView&, const IndexPath& path)
{
    // The summary row's height changes with the folds and the number of people, while the report
    // rows and the empty-list row share a fixed one.
    return path.section == 0 ? summaryRowHeight() : kReportRowHeight;
}

std::optional<double> QZMyReportManagerViewController::heightForHeader(TableView&, int section)
{
    return section == 0 ? 14 : 10;
}

bool QZMyReportManagerViewController::shouldHighlightRow(TableView&, const IndexPath& path)
{
    // Keeps the summary and the empty-list row from lighting up under a finger, as a tap on them
    // opens nothing.
    return path.section == 1 && reports_ && !reports_->empty();
}

void QZMyReportManagerViewController::didSelectRow(TableView& table, const IndexPath& path)
{
    table.deselectRow(path, true);
    // The last test also stops a tap on the empty-list row: its row 0 is not below a size of 0.
    if (path.section != 1 || !reports_ || path.row < 0 || std::size_t(path.row) >= reports_->size())
        return;
    auto detail = std::make_shared<QZReportDetailViewController>();
    detail->setReportId((*reports_)[std::size_t(path.row)]->reportId());
    // A deleted report leaves when this screen shows again and reloads.
    detail->onDelete = [](const std::string&) { };
    if (auto navigation = navigationController())
        navigation->pushViewController(detail, true);
}

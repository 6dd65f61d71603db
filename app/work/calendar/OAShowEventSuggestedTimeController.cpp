/*
 * Shows a scrolling list of 30 days, one table section a day and one row an hour, with a header
 * naming the day in view. The factory stores the reference date and the data source; viewDidLoad
 * then wires the table, sends one request for the whole span and scrolls to the reference hour.
 * The reply fills the data source before the table reloads, and cellForRow reads the days back
 * from there. Scroll position decides the current day: scrollViewDidScroll turns the offset into a
 * section, and the two day buttons move the offset by one day's height.
 */
#include "work/calendar/OAShowEventSuggestedTimeController.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/categories/CalendarAdditions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/PullRefreshTableView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "work/calendar/KRCalendar/KRDateFormatter.h"
#include "work/calendar/OASETTimeListTableViewCell.h"
#include "work/calendar/OASuggestedTimeDataSource.h"

namespace {

std::string suggestedTimeHeaderText(double date)
{
    // One formatter serves all calls, and the static flag beside it makes the pattern be set just
    // once. The time zone is set on each call, so the text follows the default calendar's zone if
    // that changes.
    static KRDateFormatter formatter;
    static const bool patterned = (formatter.setDateFormat("M月d日"), true);
    (void)patterned;
    formatter.setTimeZone(Calendar::defaultCalendar().timeZoneId());
    return formatter.stringFromDate(date);
}

} // namespace

std::shared_ptr<OAShowEventSuggestedTimeController> OAShowEventSuggestedTimeController::
    initWithUsersDepartmentsQunsAndDefaultDate(ContactList users, ContactList departs, ContactList quns, double defaultDate)
{
    auto screen = std::make_shared<OAShowEventSuggestedTimeController>();
    screen->referenceDate_ = defaultDate;
    // The source has to be in place before the view loads: viewDidLoad and cellForRow use it
    // without a null check, and only calendar() has a fallback.
    screen->dataSource_
        = OASuggestedTimeDataSource::initWithUsersDepartmentsQuns(std::move(users), std::move(departs), std::move(quns));
    return screen;
}

OAShowEventSuggestedTimeController::OAShowEventSuggestedTimeController()
    : QZViewController(kInterfaceName)
{
}

const Calendar& OAShowEventSuggestedTimeController::calendar() const
{
    return dataSource_ ? dataSource_->calendar() : Calendar::defaultCalendar();
}

void OAShowEventSuggestedTimeController::loadView()
{
    auto root = std::make_shared<platform::View>(platform::Rect(0, 0, 375, 603));
    root->setBackgroundColor(platform::Color::whiteColor());
    currentDateLabel_ = std::make_shared<platform::Label>();
    currentDateLabel_->setFont(platform::Font::systemFont(16));
    currentDateLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    currentDateLabel_->setTextAlignment(platform::TextAlignment::Center);
    root->addSubview(currentDateLabel_);
    // The buttons belong to this screen and keep their blocks, so a strong pointer in a block
    // would form a cycle and the screen would never be freed. shared_from_this also requires that
    // a shared_ptr already owns the screen when the view loads.
    std::weak_ptr<OAShowEventSuggestedTimeController> weak
        = std::static_pointer_cast<OAShowEventSuggestedTimeController>(shared_from_this());
    // Builds either button; the step is a member function pointer, called on the screen only if it
    // still exists at the tap.
    const auto dayButton = [&](const char* title, const char* identifier, void (OAShowEventSuggestedTimeController::*step)()) {
        auto button = std::make_shared<platform::Button>();
        button->setTitle(title);
        button->setTitleColor(platform::Color::rgb(40, 136, 229));
        button->setAccessibilityIdentifier(identifier);
        button->addTarget(platform::ControlEvent::TouchUpInside, [weak, step](platform::Control&) {
            if (auto self = weak.lock())
                ((*self).*step)();
        });
        root->addSubview(button);
        return button;
    };
    previousButton_ = dayButton("前一天", "OAShowEventSuggestedTimeController.previous", &OAShowEventSuggestedTimeController::go2PreviousDate);
    nextButton_ = dayButton("后一天", "OAShowEventSuggestedTimeController.next", &OAShowEventSuggestedTimeController::go2NextDate);
    timeListContainer_ = std::make_shared<PullRefreshTableView>();
    timeListContainer_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    root->addSubview(timeListContainer_);
    // Built here but left out of the root view until showEmptyView adds it, which is why layout
    // checks for a superview before sizing it.
    emtpyView_ = std::make_shared<platform::View>();
    emtpyView_->setBackgroundColor(platform::Color::whiteColor());
    auto emptyText = std::make_shared<platform::Label>();
    emptyText->setText("暂时无法获取同事的忙闲时间");
    emptyText->setFont(platform::Font::systemFont(14));
    emptyText->setTextColor(platform::Color::rgb(155, 155, 155));
    emptyText->setTextAlignment(platform::TextAlignment::Center);
    emptyText->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    emptyText->setFrame({ 0, 180, 375, 20 });
    emtpyView_->addSubview(emptyText);
    setView(root);
}

void OAShowEventSuggestedTimeController::viewWillLayoutSubviews()
{
    QZViewController::viewWillLayoutSubviews();
    const auto bounds = view()->bounds();
    previousButton_->setFrame({ 0, 0, 80, kHeaderHeight });
    nextButton_->setFrame({ bounds.width() - 80, 0, 80, kHeaderHeight });
    currentDateLabel_->setFrame({ 80, 0, bounds.width() - 160, kHeaderHeight });
    // The table takes what is left under the header, held at 0 when the view is shorter than the
    // header.
    timeListContainer_->setFrame({ 0, kHeaderHeight, bounds.width(), std::max(0.0, bounds.height() - kHeaderHeight) });
    if (emtpyView_->superview())
        emtpyView_->setFrame({ 0, 0, bounds.width(), bounds.height() });
}

void OAShowEventSuggestedTimeController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    setTitle("日程建议时间");
    auto self = std::static_pointer_cast<OAShowEventSuggestedTimeController>(shared_from_this());
    timeListContainer_->setShowsVerticalScrollIndicator(false);
    timeListContainer_->setShowsHorizontalScrollIndicator(false);
    timeListContainer_->setScrollsToTop(false);
    timeListContainer_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    timeListContainer_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    // Gives the table its frame now, because the scroll to the reference row below centres that
    // row in the table's height.
    viewWillLayoutSubviews();
    setCurrentDate(referenceDate_);
    showHudInView(view());
    // Whole local days, so that the first and the last day are asked for
    // all their hours rather than from the reference's time of day.
    std::weak_ptr<OAShowEventSuggestedTimeController> weak = self;
    // With index 15 of 30 this asks for 15 days before the reference day and 14 after it, the same
    // 30 days that dayOfSection gives to sections 0 to 29.
    dataSource_->getRemoteSuggestedTimeIn(OASuggestedTimeDataSource::wholeDaysAround(referenceDate_, kReferenceDateIndex,
                                              kDayCount - kReferenceDateIndex - 1),
        [weak](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            auto screen = weak.lock();
            // The reply may arrive after the screen is gone; there is then nothing left to update.
            if (!screen)
                return;
            // An absent or empty message takes the reload branch; a text is shown and the empty
            // view covers the list. The progress display is removed in both cases.
            if (message && !message->empty()) {
                AlertBox::showMessage(*message, 2);
                screen->showEmptyView();
            } else {
                screen->timeListContainer_->reloadData();
            }
            hideHudInView(screen->view());
        });
    // Fills the list without waiting for the reply; a day that has no map yet is drawn as free.
    timeListContainer_->reloadData();
    const auto parts = calendar().components(referenceDate_);
    // Rounds up to the next full hour: 9:30 gives ceil(9.5) = 10. From 23:01 on the result would
    // be 24, which is no row, so it is held at 23.
    const int row = std::min(static_cast<int>(std::ceil(parts.hour + parts.minute / 60.0)), 23);
    // Layout comes before the scroll so that the target row already has its place in the table.
    timeListContainer_->layoutIfNeeded();
    timeListContainer_->scrollToRow({ kReferenceDateIndex, row }, platform::TableViewScrollPosition::Middle, false);
}

double OAShowEventSuggestedTimeController::dayOfSection(int section) const
{
    const auto& reckoner = calendar();
    // Section 15 is the reference day, section 0 lies 15 days before it and section 29 lies 14
    // days after. Stepping by calendar days from midnight keeps sections on day boundaries even
    // where a day is not 24 hours long.
    return reckoner.dateByAddingDays(reckoner.startOfDay(referenceDate_), section - kReferenceDateIndex);
}

void OAShowEventSuggestedTimeController::setCurrentDate(double date)
{
    // The flag is needed because currentDate_ starts at 0, itself a real moment: without it, a
    // first date on that same local day would be taken for no change. Scrolling calls this
    // constantly, and the test spares formatting the header again within one day.
    if (hasCurrentDate_ && calendar().isDateInSameDayAsDate(date, currentDate_))
        return;
    hasCurrentDate_ = true;
    currentDate_ = date;
    if (currentDateLabel_)
        currentDateLabel_->setText(suggestedTimeHeaderText(date));
}

std::shared_ptr<platform::TableViewCell> OAShowEventSuggestedTimeController::cellForRow(platform::TableView& table,
    const platform::IndexPath& path)
{
    // The cast gives null both when no spare cell exists and when the spare is of another type; a
    // new cell is made in either case.
    auto cell = std::dynamic_pointer_cast<OASETTimeListTableViewCell>(
        table.dequeueReusableCell(OASETTimeListTableViewCell::kReuseIdentifier));
    if (!cell)
        cell = OASETTimeListTableViewCell::create();
    // The row number is the hour. A day without a stored map comes back as null, which the cell
    // shows as free.
    cell->showQuartersInHour(dataSource_->getLocalSuggestedTimeInDay(dayOfSection(path.section)), path.row);
    return cell;
}

void OAShowEventSuggestedTimeController::scrollViewDidScroll(platform::ScrollView& scrollView)
{
    if (&scrollView != timeListContainer_.get())
        return;
    // An offset of 16500 gives 16500 / 1056 = 15.6, so section 15. Pulling past either end gives
    // values such as -1 or 30, which the clamp brings back to a real section.
    const int section = std::clamp(static_cast<int>(std::floor(scrollView.contentOffset().y / kDayHeight)), 0, kDayCount - 1);
    setCurrentDate(dayOfSection(section));
}

void OAShowEventSuggestedTimeController::go2PreviousDate()
{
    const auto offset = timeListContainer_->contentOffset();
    const double y = offset.y - kDayHeight;
    // The one point of slack absorbs rounding in the offset: 1055.5 - 1056 = -0.5 still counts as
    // a full step back. From further inside the first day the list goes to its top instead.
    if (y > -1) {
        currentDate_ = calendar().dateByAddingDays(currentDate_, -1);
        timeListContainer_->setContentOffset({ offset.x, y }, true);
    } else {
        timeListContainer_->setContentOffset({ offset.x, 0 }, true);
    }
}

void OAShowEventSuggestedTimeController::go2NextDate()
{
    const auto offset = timeListContainer_->contentOffset();
    const double y = offset.y + kDayHeight;
    // The top of the last day: 30 * 1056 - 1056 = 30624. A step that reaches or passes it ends
    // exactly there, so the list is never sent beyond its content.
    const double limit = timeListContainer_->contentSize().height - kDayHeight;
    if (y < limit) {
        currentDate_ = calendar().dateByAddingDays(currentDate_, 1);
        timeListContainer_->setContentOffset({ offset.x, y }, true);
    } else {
        timeListContainer_->setContentOffset({ offset.x, limit }, true);
    }
}

void OAShowEventSuggestedTimeController::showEmptyView()
{
    const auto bounds = view()->bounds();
    // Sized here because viewWillLayoutSubviews skips this view until it has been added.
    emtpyView_->setFrame({ 0, 0, bounds.width(), bounds.height() });
    view()->addSubview(emtpyView_);
    view()->bringSubviewToFront(emtpyView_.get());
}

/*
 * Shows one day's events in a table and reloads that day from the server on a pull at either end.
 * create() builds the table and its Source, which holds the list weakly and reads its rows
 * straight from events_. reloadData() takes the day's events from the calendar's data source
 * through setEvents(), which filters and orders them before the table reloads. A pull goes from
 * Source to requestDataFromServer(), and the reply comes back over the main queue to
 * finishLoading(), which closes the spinners. A generation number, raised when the day changes
 * during a reload, makes older replies leave the table alone.
 */
#include "work/calendar/KRCalendar/KRCalendarEventListView.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "SDK/customViews/PullRefreshTableViewDataSource.h"
#include "SDK/customViews/RefreshTableHeaderView.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/Label.h"
#include "work/calendar/KRCalendar/KRCalendar.h"
#include "work/calendar/KRCalendar/KRCalendarDataSource.h"
#include "work/calendar/KRCalendar/KRCalendarEventCell.h"
#include "work/calendar/KRCalendar/KRCalendarEventListTableView.h"
#include "work/calendar/OAEvent.h"
#include "work/calendar/OAEventManager.h"

// The table's rows and drag handling: the kit's pull to refresh, plus what
// the day list adds (the calendar screen's pan switch, the load-more footer).
class KRCalendarEventListView::Source : public PullRefreshTableViewDataSource {
public:
    // The list owns this object through source_, so a strong pointer back would keep both alive
    // for good. The callbacks that need the list lock it first and cope with one that is gone.
    explicit Source(std::weak_ptr<KRCalendarEventListView> list)
        : list_(std::move(list))
    {
    }

    // A day with no events still has one row, the one emptyCell_ fills. heightForRow() and
    // cellForRow() test events_ in the same way, and the three have to agree.
    int numberOfRows(platform::TableView&, int) override
    {
        auto list = list_.lock();
        return list && !list->events_.empty() ? static_cast<int>(list->events_.size()) : 1;
    }
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override
    {
        auto list = list_.lock();
        return list && !list->events_.empty() ? KRCalendarEventCell::kHeight : kEmptyRowHeight;
    }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const platform::IndexPath& path) override
    {
        auto list = list_.lock();
        // Has to come before the indexing below: on an empty day row 0 exists in the table but not
        // in events_.
        if (!list || list->events_.empty())
            return list ? list->emptyCell_ : std::make_shared<platform::TableViewCell>();
        // A dequeue that yields nothing, or a cell of another class, ends as a null pointer here,
        // and a new cell is made.
        auto cell = std::dynamic_pointer_cast<KRCalendarEventCell>(table.dequeueReusableCell(KRCalendarEventCell::kReuseIdentifier));
        if (!cell)
            cell = KRCalendarEventCell::create();
        // A reused cell was filled for another row, so calendar, event and date are all replaced
        // before reloadData().
        cell->setCalendarManager(list->calendarManager_);
        cell->setEvent(list->events_[static_cast<std::size_t>(path.row)]);
        cell->setDate(list->date_);
        cell->reloadData();
        return cell;
    }
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override
    {
        // Done before the checks, so that the highlight also goes when the tap leads nowhere, as
        // on the empty row.
        table.deselectRow(path, false);
        auto list = list_.lock();
        if (!list || list->events_.empty() || !list->calendarManager_)
            return;
        const auto row = static_cast<std::size_t>(path.row);
        // events_ can be shorter than what the table shows if setEvents() ran and the table has
        // not reloaded yet.
        if (row >= list->events_.size())
            return;
        if (auto source = list->calendarManager_->dataSource())
            source->calendarDidSelected(*list->calendarManager_, list->events_[row]);
    }

    void reloadTableViewDataSource() override
    {
        if (auto list = list_.lock())
            list->pullDownToRefresh();
    }

    void scrollViewDidScroll(platform::ScrollView& scrollView) override
    {
        auto list = list_.lock();
        if (!list)
            return;
        const double y = scrollView.contentOffset().y;
        // Only the visible page may write this: the appearance belongs to the whole calendar, and
        // a page off screen would overwrite the shown page's value. At y = 0 or pulled below the
        // top the switch is on; scrolled to y = 10 it is off.
        if (list->isVisible_ && list->calendarManager_)
            list->calendarManager_->calendarAppearance().enableWeekToMonthSwitch = y <= 0;
        const bool weekMode = list->calendarManager_ && list->calendarManager_->calendarAppearance().isWeekMode;
        // From here on only a drag in week mode counts; scrolling caused by animation or by code
        // adds no footer.
        if (!scrollView.isDragging() || !weekMode)
            return;
        PullRefreshTableViewDataSource::scrollViewDidScroll(scrollView);
        auto table = list->tableView_;
        if (isReloading()) {
            // Keeps the inset in step with the pull while a reload runs: at y = -20 the top inset
            // becomes 20 or kLoadingInset, whichever is less. A pull beyond the present top inset
            // changes nothing.
            if (y < 0 && y >= -table->contentInset().top)
                table->setContentInset({ std::min(-y, kLoadingInset), 0, 0, 0 });
            else if (y >= 0)
                table->setContentInset({ 0, 0, kBottomInset, 0 });
        }
        const double content = table->contentSize().height;
        const double visible = table->bounds().size.height;
        // True once the drag passes the end of the rows. With content 600 high and 400 visible
        // that is y > 200; with content 200 high it is y > 0. This runs on each scroll step, so
        // the footer's presence is what stops a second request.
        if (y > content - std::min(content, visible) && !table->refreshFooterView()) {
            auto footer = std::make_shared<RefreshTableHeaderView>(
                platform::Rect(0, std::max(content, visible), table->bounds().size.width, kFooterHeight));
            footer->setBackgroundColor(platform::Color::clear());
            table->setRefreshFooterView(footer);
            table->addSubview(footer);
            std::weak_ptr<KRCalendarEventListView> weak = list;
            // Only a weak pointer crosses the delay, so a list destroyed in the meantime is not
            // kept alive and gets no call.
            platform::DispatchQueue::main().asyncAfter(kPullUpDelay, [weak] {
                if (auto self = weak.lock())
                    self->pullUpToRefresh();
            });
        }
    }

    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool decelerate) override
    {
        // Read before the base call, which may start a reload. Only the change from false to true
        // opens the inset, so letting go during a running reload does not animate again.
        const bool wasReloading = isReloading();
        PullRefreshTableViewDataSource::scrollViewDidEndDragging(scrollView, decelerate);
        if (isReloading() && !wasReloading) {
            auto table = tableView();
            platform::View::animate(kOpenSeconds, [table] { table->setContentInset({ kLoadingInset, 0, kBottomInset, 0 }); });
        }
    }

    // Ends both kinds of pull: the top inset closes, and the footer goes if there is one. Setting
    // the table's footer to null is what allows scrollViewDidScroll() to add the next one.
    void finishLoading()
    {
        dataSourceDidFinishLoadingNewData();
        auto table = tableView();
        if (!table)
            return;
        platform::View::animate(kCloseSeconds, [table] { table->setContentInset({ 0, 0, kBottomInset, 0 }); });
        if (auto footer = table->refreshFooterView()) {
            footer->removeFromSuperview();
            table->setRefreshFooterView(nullptr);
        }
    }

private:
    std::weak_ptr<KRCalendarEventListView> list_;
};

std::shared_ptr<KRCalendarEventListView> KRCalendarEventListView::create(platform::Rect frame)
{
    // setUp() calls shared_from_this(), which works only once a shared_ptr owns the list, so it
    // cannot move into the constructor.
    auto list = std::shared_ptr<KRCalendarEventListView>(new KRCalendarEventListView(frame));
    list->setUp();
    return list;
}

KRCalendarEventListView::KRCalendarEventListView(platform::Rect frame)
    : View(frame)
{
}

KRCalendarEventListView::~KRCalendarEventListView() = default;

void KRCalendarEventListView::setUp()
{
    tableView_ = KRCalendarEventListTableView::create(bounds());
    tableView_->setBackgroundColor(platform::Color::clear());
    addSubview(tableView_);
    source_ = PullRefreshTableViewDataSource::create<Source>(tableView_,
        std::static_pointer_cast<KRCalendarEventListView>(shared_from_this()));
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);

    emptyCell_ = std::make_shared<platform::TableViewCell>();
    emptyCell_->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    auto empty = std::make_shared<platform::Label>();
    empty->setText("暂无日程");
    empty->setFont(platform::Font::systemFont(14));
    empty->setTextColor(platform::Color::rgb(155, 155, 155));
    empty->setTextAlignment(platform::TextAlignment::Center);
    // Higher on the small screen, where the grid leaves less room.
    const double top = platform::Screen::main().height() == 480 ? 25 : 63;
    empty->setFrame({ 0, top, 320, 20 });
    empty->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    empty->setAccessibilityIdentifier("KRCalendarEventListView.empty");
    emptyCell_->contentView()->addSubview(empty);
}

void KRCalendarEventListView::setCalendarManager(const std::weak_ptr<KRCalendar>& calendar)
{
    calendarManager_ = calendar.lock();
    tableView_->setCalendarManager(calendar);
}

void KRCalendarEventListView::setDate(std::optional<double> date)
{
    // Raising the generation makes a reply still under way fail its test in
    // requestDataFromServer(), so it cannot close a spinner started for the new day. Setting the
    // same day again leaves the reload running.
    if (date != date_ && source_->isReloading()) {
        ++requestGeneration_;
        source_->finishLoading();
    }
    date_ = date;
}

void KRCalendarEventListView::reloadData()
{
    // Without a date, calendar or data source the old events_ stay, and the table reloads from
    // them.
    if (date_ && calendarManager_) {
        if (auto source = calendarManager_->dataSource())
            setEvents(source->calendarEvents(*calendarManager_, *date_));
    }
    tableView_->reloadData();
}

void KRCalendarEventListView::setEvents(const std::vector<std::shared_ptr<OAEvent>>& events)
{
    // Two lists, since each is sorted on its own. Statuses 1, 0, 2, 0 give the two events with 0,
    // then the one with 1; the 2 is dropped. Null entries go as well, so the rows can be used
    // without a check.
    std::vector<std::shared_ptr<OAEvent>> unanswered, accepted;
    for (const auto& event : events) {
        if (!event)
            continue;
        if (event->inviteStatus() == 0)
            unanswered.push_back(event);
        else if (event->inviteStatus() == 1)
            accepted.push_back(event);
    }
    events_ = OAEvent::sortedEventsByDefault(std::move(unanswered));
    for (auto& event : OAEvent::sortedEventsByDefault(std::move(accepted)))
        events_.push_back(std::move(event));
}

void KRCalendarEventListView::requestDataFromServer()
{
    if (!date_ || !calendarManager_)
        return;
    const auto& calendar = calendarManager_->calendarAppearance().calendar();
    const double start = calendar.startOfDay(*date_);
    // To the next local midnight: the days the clocks change are 23 or 25
    // hours long.
    const double end = calendar.dateByAddingDays(start, 1);
    // Copied now and compared when the reply comes: sent at 3 and still 3, it closes the spinner;
    // if setDate() has raised it to 4, it is ignored.
    const unsigned generation = requestGeneration_;
    std::weak_ptr<KRCalendarEventListView> weak = std::static_pointer_cast<KRCalendarEventListView>(shared_from_this());
    OAEventManager::sharedInstance().getRemoteEventsFrom(start, end, std::nullopt,
        [weak, generation](const Json&, const std::optional<std::string>&, const std::optional<std::string>&) {
            // The weak pointer is locked only after the hop, so the list is read, and if need be
            // released, on the main thread. The reply's arguments are not looked at: the spinner
            // closes whatever they hold.
            platform::DispatchQueue::main().async([weak, generation] {
                auto self = weak.lock();
                // The store has the day's events either way; a list that has
                // moved on to another day keeps its own state.
                if (self && self->requestGeneration_ == generation)
                    self->doneLoadingTableViewData();
            });
        });
}

void KRCalendarEventListView::doneLoadingTableViewData() { source_->finishLoading(); }

void KRCalendarEventListView::layoutSubviews() { tableView_->setFrame(bounds()); }

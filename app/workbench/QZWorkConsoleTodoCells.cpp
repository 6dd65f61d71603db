/*
 * Fills three workbench cards, for approvals, tasks and the day's calendar events, along one
 * common path. A reload gets the data, and a render step decides on the header's label from the
 * full count, cuts the list to the rows shown, swaps it in, reloads the table and reports the
 * change in rows. Approvals can draw stored rows before the server answers, while tasks and
 * calendar start 0.1 s after the request. Each card also reloads itself on a notification, and its
 * callbacks hold it weakly.
 */
#include "workbench/QZWorkConsoleTodoCells.h"

#include <variant>

#include <nlohmann/json.hpp>

#include "PushDispatchTable.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/utils/AmbushPoint/AmbushPointManager.h"
#include "approvals/ApprovalScreens.h"
#include "approvals/QZAllReviewModel.h"
#include "approvals/QZMyAllReviewTableViewCell.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"
#include "shell/ObjectTypeRouter.h"
#include "shell/QZPlaceholderViewController.h"
#include "store/LocalCache.h"
#include "tasks/QRBTask.h"
#include "tasks/QRBTaskCellStyle1.h"
#include "work/calendar/KRCalendar/KRCalendarEventCell.h"
#include "work/calendar/OAEvent.h"
#include "work/calendar/OAEventInMemDB.h"
#include "workbench/WorkConsoleCardData.h"

namespace {

// Show, hide or reload by the number of rows before and after.
void reportRowChange(QZWorkConsoleCell& card, std::size_t oldCount, std::size_t newCount, bool heightChanged,
                     const std::function<void(unsigned)>& report)
{
    (void)card;
    // The shared rule is asked first. Only when it names no action does a different count, or a
    // new height on a card that has rows, become a reload; a height change with no rows is not
    // reported.
    if (auto action = WorkConsoleCardData::layoutActionForCounts(oldCount, newCount))
        report(*action);
    else if (newCount != oldCount || (heightChanged && newCount > 0))
        report(QZWorkConsoleBaseCell_UILayoutProtocol::kReload);
}

template<class Card>
std::weak_ptr<Card> weakCard(Card& card)
{
    // sharedFromThis() needs the card to be owned by a shared pointer already, so this can't be
    // used in a constructor. The cast gives callbacks the card's own type, and they get null once
    // the card is gone.
    return std::weak_ptr<Card>(std::dynamic_pointer_cast<Card>(card.sharedFromThis()));
}

} // namespace

// --- Approvals ---

QZWorkConsoleCell_review::~QZWorkConsoleCell_review()
{
    // The observer is registered under this address, so the registration must not outlive the
    // card.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void QZWorkConsoleCell_review::internalInit()
{
    QZWorkConsoleCell::internalInit();
    titleLabel()->setText(kTitle);
    rightHeaderLabel()->setHidden(true);
    auto weak = weakCard(*this);
    platform::NotificationCenter::defaultCenter().addObserver(this, kReviewBackLogRefreshKey, [weak](const platform::Notification&) {
        // Not forced, so the stored rows are drawn again before the fetch is sent.
        if (auto card = weak.lock())
            card->reloadData(false);
    });
}

void QZWorkConsoleCell_review::reloadData(bool force)
{
    auto& store = LocalCache::instance();
    // Stored rows fill the card while the request is under way; a forced reload skips them and
    // leaves the present rows until the reply.
    if (!force)
        renderUIWithJsonDict(store.queryMyListItems(kCacheKey, std::nullopt, 0, WorkConsoleCardData::kAskedRows));
    auto weak = weakCard(*this);
    apiRequest(kApi, ApiRequestMethod::GET, { { "limit", "6" }, { "offset", "0" } },
        [weak](const Json& data, const std::optional<std::string>&, const std::optional<std::string>& status) {
            auto card = weak.lock();
            // A status other than "0", or none at all, leaves both the store and the rows as they
            // are.
            if (!card || status.value_or("") != "0")
                return;
            // A successful reply without an items array counts as an empty list, so it clears the
            // stored rows and empties the card.
            Json items = data.is_object() && data.contains("items") && data["items"].is_array() ? data["items"] : Json::array();
            auto& cache = LocalCache::instance();
            // The old rows go first, so approvals the server no longer lists do not stay in the
            // store beside the new ones.
            cache.removeMyListItems(kCacheKey, std::nullopt);
            cache.insertMyListItems(kCacheKey, std::nullopt, items);
            card->renderUIWithJsonDict(items);
        });
}

void QZWorkConsoleCell_review::renderUIWithJsonDict(const Json& items)
{
    // Counted before the cut, because the header's label depends on how many came and not on how
    // many are shown. Anything but an array counts as none.
    const std::size_t received = items.is_array() ? items.size() : 0;
    rightHeaderLabel()->setHidden(!WorkConsoleCardData::showsViewAll(received));
    Json shown = Json::array();
    for (std::size_t i = 0; i < WorkConsoleCardData::shownRows(received); ++i)
        shown.push_back(items[i]);
    // Read before the list is replaced; afterwards the two counts would be equal and no change
    // would be reported.
    const std::size_t oldCount = reviewList_.size();
    reviewList_ = QZModel::objectsWithArrayOfDictionaries<QZAllReviewModel>(shown);
    tableView()->reloadData();
    setNeedsLayout();
    reportRowChange(*this, oldCount, reviewList_.size(), false, [this](unsigned action) { reportLayout(action); });
}

std::shared_ptr<platform::TableViewCell> QZWorkConsoleCell_review::cellForRow(platform::TableView&, const platform::IndexPath& path)
{
    // A new cell is made for each call, so settings from an earlier row can't carry over.
    auto cell = std::make_shared<QZMyAllReviewTableViewSendCell>(QZMyAllReviewTableViewSendCell::kPendingIdentifier);
    cell->setShouldHideBottomSeparator(true);
    if (path.row >= 0 && std::size_t(path.row) < reviewList_.size()) {
        cell->setShouldHideStatus(true);
        cell->setReviewObj(reviewList_[std::size_t(path.row)]);
        if (cell->departmentLabel)
            cell->departmentLabel->setHidden(true);
    }
    return cell;
}

void QZWorkConsoleCell_review::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    // A tap on a row the list no longer has opens nothing and brings the table back in line with
    // the list.
    if (path.row < 0 || std::size_t(path.row) >= reviewList_.size()) {
        table.reloadData();
        return;
    }
    const auto& review = reviewList_[std::size_t(path.row)];
    openViewController(QZPlaceholderViewController::screenOrPlaceholder(
        "ReviewDetailVC", ReviewRecordRef { review->type(), review->mId() }, "审批详情"));
}

void QZWorkConsoleCell_review::openDetailList()
{
    AmbushPointManager::shareInstanced().saveAmbushPointWithCode("M10100");
    openViewController(QZPlaceholderViewController::screenOrPlaceholder("QZMyAllReviewViewController", true, "审批"));
}

// --- Tasks ---

QZWorkConsoleCell_task::~QZWorkConsoleCell_task()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void QZWorkConsoleCell_task::internalInit()
{
    QZWorkConsoleCell::internalInit();
    titleLabel()->setText(kTitle);
    rightHeaderLabel()->setHidden(true);
    // One cell is made for each row that can be shown and kept for the card's life. onDataChange()
    // fills them and cellForRow() hands them out by index, so they do not pass through the table's
    // reuse queue.
    for (std::size_t i = 0; i < WorkConsoleCardData::kShownRows; ++i) {
        auto cell = std::make_shared<QRBTaskCellStyle1>();
        cell->setClipsToBounds(true);
        taskCells_.push_back(cell);
    }
    auto weak = weakCard(*this);
    platform::NotificationCenter::defaultCenter().addObserver(this, kActivityBackLogRefreshKey, [weak](const platform::Notification&) {
        if (auto card = weak.lock())
            card->reloadData(false);
    });
}

void QZWorkConsoleCell_task::reloadData(bool)
{
    auto weak = weakCard(*this);
    // The fetch itself runs later and looks the card up again, so a card removed within the 0.1 s
    // sends no request.
    platform::RunLoop::main().schedule(0.1, [weak] {
        if (auto card = weak.lock())
            card->getTaskList();
    });
}

void QZWorkConsoleCell_task::getTaskList()
{
    auto weak = weakCard(*this);
    apiRequest(kApi, ApiRequestMethod::GET, { { "created", true }, { "limit", 6 }, { "offset", 0 }, { "projectOnly", false } },
        [weak](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            auto card = weak.lock();
            // A message means the fetch failed; the tasks already on the card stay.
            if (!card || message)
                return;
            auto tasks = QRBModel::objectsWithArrayOfDictionaries<QRBTask>(jsonArrayAtPath(data, "items"));
            // Taken before the cut: with 6 tasks received the total stays 6 however short the list
            // becomes, and the header's label is decided by it.
            const std::size_t total = tasks.size();
            if (tasks.size() > WorkConsoleCardData::kShownRows)
                tasks.resize(WorkConsoleCardData::kShownRows);
            card->onDataChange(std::move(tasks), total);
        });
}

void QZWorkConsoleCell_task::onDataChange(std::vector<std::shared_ptr<QRBTask>> tasks, std::size_t total)
{
    // Both are read before the list is replaced, since tableViewHeight() multiplies by its size.
    const std::size_t oldCount = taskList_.size();
    const double oldHeight = tableViewHeight();
    taskList_ = std::move(tasks);
    // Bounded by both sizes, as a caller may pass more tasks than there are cells.
    for (std::size_t i = 0; i < taskList_.size() && i < taskCells_.size(); ++i) {
        // These cells are not dequeued, so they are reset here by hand before they take another
        // task.
        taskCells_[i]->prepareForReuse();
        taskCells_[i]->setTask(taskList_[i]);
    }
    rightHeaderLabel()->setHidden(!WorkConsoleCardData::showsViewAll(total));
    tableView()->reloadData();
    setNeedsLayout();
    reportRowChange(*this, oldCount, taskList_.size(), tableViewHeight() != oldHeight, [this](unsigned action) { reportLayout(action); });
}

double QZWorkConsoleCell_task::tableViewHeight()
{
    // All rows have the same height, the one heightForRow() gives, so 2 tasks take twice
    // heightForTask() and none take 0.
    return QRBTaskCellStyle1::heightForTask() * double(taskList_.size());
}

std::shared_ptr<platform::TableViewCell> QZWorkConsoleCell_task::cellForRow(platform::TableView&, const platform::IndexPath& path)
{
    // Checked against the fixed cells and not the task list; an index beyond them gets a plain
    // empty cell.
    if (path.row >= 0 && std::size_t(path.row) < taskCells_.size())
        return taskCells_[std::size_t(path.row)];
    return std::make_shared<platform::TableViewCell>();
}

std::optional<double> QZWorkConsoleCell_task::heightForRow(platform::TableView&, const platform::IndexPath&)
{
    return QRBTaskCellStyle1::heightForTask();
}

void QZWorkConsoleCell_task::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    // The cells can outnumber the tasks, so the tap is checked against the task list.
    if (path.row >= 0 && std::size_t(path.row) < taskList_.size())
        showDetailForObjectType(QRBTask::kObjectType, taskList_[std::size_t(path.row)]->objectId());
}

void QZWorkConsoleCell_task::openDetailList()
{
    AmbushPointManager::shareInstanced().saveAmbushPointWithCode("M10082");
    openViewController(QZPlaceholderViewController::screenOrPlaceholder("QZMyTaskViewController", std::monostate {}, "我的任务"));
}

// --- Calendar ---

QZWorkConsoleCell_calendar::~QZWorkConsoleCell_calendar()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void QZWorkConsoleCell_calendar::internalInit()
{
    QZWorkConsoleCell::internalInit();
    titleLabel()->setText(kTitle);
    rightHeaderLabel()->setHidden(true);
    auto weak = weakCard(*this);
    platform::NotificationCenter::defaultCenter().addObserver(this, OAEventInMemDB::kEventStoreLookupCacheDidSetupNotification,
        [weak](const platform::Notification&) {
            if (auto card = weak.lock())
                card->reloadData(false);
        });
}

void QZWorkConsoleCell_calendar::reloadData(bool)
{
    // Fixed once per reload: the lookup 0.1 s later, the filter and the rows all use this moment,
    // so a reload just before midnight does not mix two days.
    date_ = platform::RunLoop::main().now();
    auto weak = weakCard(*this);
    platform::RunLoop::main().schedule(0.1, [weak] {
        if (auto card = weak.lock())
            card->refreshUIWithData(OAEventInMemDB::sharedInstance().eventsInDay(card->date_));
    });
}

void QZWorkConsoleCell_calendar::refreshUIWithData(const std::vector<std::shared_ptr<OAEvent>>& eventsOfDay)
{
    // The events are narrowed again by date_, so the count below, taken before the cut, is of the
    // events that passed and not of those handed in.
    auto kept = WorkConsoleCardData::todaysEvents(eventsOfDay, date_);
    rightHeaderLabel()->setHidden(!WorkConsoleCardData::showsViewAll(kept.size()));
    if (kept.size() > WorkConsoleCardData::kShownRows)
        kept.resize(WorkConsoleCardData::kShownRows);
    // The old count has to be taken before the move below, or the report would compare the new
    // list with itself.
    const std::size_t oldCount = events_.size();
    events_ = std::move(kept);
    tableView()->reloadData();
    setNeedsLayout();
    reportRowChange(*this, oldCount, events_.size(), false, [this](unsigned action) { reportLayout(action); });
}

std::shared_ptr<platform::TableViewCell> QZWorkConsoleCell_calendar::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    // The calendar's own day-list row, so an event reads the same here as in
    // the calendar; it has no calendar screen behind it on the workbench.
    auto cell = std::dynamic_pointer_cast<KRCalendarEventCell>(table.dequeueReusableCell(KRCalendarEventCell::kReuseIdentifier));
    // The reuse queue may have nothing to give, or a cell of another type, and then a new one is
    // made.
    if (!cell)
        cell = KRCalendarEventCell::create();
    if (path.row >= 0 && std::size_t(path.row) < events_.size()) {
        cell->setShouldHideBottomSeparator(true);
        cell->setCalendarManager({});
        cell->setEvent(events_[std::size_t(path.row)]);
        cell->setDate(date_);
        // Comes last, after the event and the date are both set, so the cell does not refresh with
        // values from its earlier row.
        cell->reloadData();
    }
    return cell;
}

void QZWorkConsoleCell_calendar::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, false);
    if (path.row < 0 || std::size_t(path.row) >= events_.size())
        return;
    const auto& event = events_[std::size_t(path.row)];
    // An event without an identifier can't be looked up by the router, so the tap only clears the
    // selection.
    if (!event->eventIdentifier().empty())
        showDetailForObjectType("107", event->eventIdentifier());
}

void QZWorkConsoleCell_calendar::openDetailList()
{
    AmbushPointManager::shareInstanced().saveAmbushPointWithCode("M10515");
    openViewController(QZPlaceholderViewController::screenOrPlaceholder("OACalendarViewController", std::monostate {}, "日程"));
}

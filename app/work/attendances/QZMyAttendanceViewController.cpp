/*
 * Runs the user's list of outdoor records on a two-card base screen, of which it uses the first
 * card alone. The chosen filter, activityType, goes into the request parameters, and those
 * parameters also name the stored list that a deletion has to update. Each record arrives as JSON
 * and is parsed into a QZAttendance when its row is built, when it is tapped and when a deleted id
 * is searched for. A deletion reported by the detail screen first changes the stored list, then,
 * after a short delay, the loaded list and the table.
 */
#include "work/attendances/QZMyAttendanceViewController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/OncePrompts.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "contacts/Contact.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "store/LocalCache.h"
#include "store/LocalCacheWorkItems.h"
#include "work/attendances/LocationMapViewController.h"
#include "work/attendances/OutdoorRequests.h"
#include "work/attendances/QZAttendance.h"
#include "work/attendances/QZReceiveAttendanceTableViewCell.h"
#include "work/detailPage/QZWorkStatusDetailViewController.h"

using namespace platform;

// Uses new because the constructor is protected; the shared owner is needed by self(), which
// throws without one.
std::shared_ptr<QZMyAttendanceViewController> QZMyAttendanceViewController::create()
{
    return std::shared_ptr<QZMyAttendanceViewController>(new QZMyAttendanceViewController());
}

QZMyAttendanceViewController::QZMyAttendanceViewController() = default;

std::shared_ptr<QZMyAttendanceViewController> QZMyAttendanceViewController::self()
{
    return std::static_pointer_cast<QZMyAttendanceViewController>(shared_from_this());
}

void QZMyAttendanceViewController::viewDidLoad()
{
    TwoCardTableViewController::viewDidLoad();
    std::weak_ptr<QZMyAttendanceViewController> weak = self();
    navigationItem().setLeftBarButtonItem(std::make_shared<BarButtonItem>("返回", BarButtonItemStyle::Plain,
        [weak](BarButtonItem&) {
            if (auto self = weak.lock())
                self->back();
        }));
    setTitle(kTitle);
    if (historyButton)
        historyButton->setHidden(true);
    // The two lists run in step: the same index is the same filter in both, and type() returns
    // that index. They are emptied first so that the filters start at 0 whatever was in them.
    activityNames.clear();
    activityTypes.clear();
    for (const auto& filter : kOutdoorListFilters) {
        activityNames.emplace_back(filter.name);
        activityTypes.emplace_back(filter.type);
    }
    // The first filter is chosen at the start. Both front() calls need kOutdoorListFilters to hold
    // at least one entry.
    activityName = activityNames.front();
    activityType = activityTypes.front();
    if (!isHistory() && rightButtonView)
        navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(rightButtonView));
    // Comes after the names and the chosen filter are set, so that the drop-down can be built from
    // them.
    prepareTopCenterDropList();
    setBlankPage("blank_task_business");
    if (auto table = firstTableView())
        table->setSeparatorStyle(TableViewCellSeparatorStyle::None);
}

void QZMyAttendanceViewController::viewDidLayoutSubviews()
{
    TwoCardTableViewController::viewDidLayoutSubviews();
    // Runs after the base's own layout, so the single-list frames have the last word;
    // viewWillAppear does the same.
    showOneList();
}

void QZMyAttendanceViewController::viewWillAppear(bool animated)
{
    TwoCardTableViewController::viewWillAppear(animated);
    showOneList();
}

// Can be run any number of times: it sets the same hidden flags and derives the frames from the
// view's current size. Without a first card or table it stops once the second card is hidden.
void QZMyAttendanceViewController::showOneList()
{
    if (auto second = secondCardView())
        second->setHidden(true);
    auto card = firstCardView();
    auto table = firstTableView();
    if (!card || !table)
        return;
    // The card's header and the line under it go; the list takes the card,
    // down to the bottom of the screen.
    for (const auto& subview : card->subviews())
        if (subview != table)
            subview->setHidden(true);
    const platform::Rect box = view()->bounds();
    const double top = card->frame().y();
    // With a view 600 high and the card at 100, the card becomes 500 high. The max keeps the
    // height from going negative when the card starts below the view's bottom.
    card->setFrame(platform::Rect(0, top, box.width(), std::max(0.0, box.height() - top)));
    table->setFrame(platform::Rect(0, 0, card->bounds().width(), card->bounds().height()));
}

// Gives the position, not the type that is sent: were "4" the last of four filters, this would
// return 3. A type that is not in the list counts as the first filter.
int QZMyAttendanceViewController::type() const
{
    for (std::size_t i = 0; i < activityTypes.size(); ++i)
        if (activityTypes[i] == activityType)
            return static_cast<int>(i);
    return 0;
}

void QZMyAttendanceViewController::viewDidAppear(bool animated)
{
    TwoCardTableViewController::viewDidAppear(animated);
    showFeatureCard("外勤", "showOutsideFeatureCard", bundleImage("page_outdoor"), "外勤工作轻松记录\n你的努力老板看得到",
                    "我知道了", nullptr);
}

// Before viewDidLoad has chosen a filter the type is empty, and the first filter's type is sent in
// its place.
Json QZMyAttendanceViewController::firstRequestParam() const
{
    // The type sent is the filter's own ("4" for copied to me), not its
    // place in the list.
    return Json { { "type", activityType.empty() ? std::string(kOutdoorListFilters[0].type) : activityType } };
}

std::shared_ptr<TableViewCell> QZMyAttendanceViewController::cellForObject(const Json& item, TableView& table)
{
    auto cell = std::dynamic_pointer_cast<QZReceiveAttendanceTableViewCell>(
        table.dequeueReusableCell(QZReceiveAttendanceTableViewCell::kReuseIdentifier));
    // The cast gives null both when the table has no spare row and when the spare one is of
    // another class; either way a new cell is made.
    if (!cell)
        cell = std::make_shared<QZReceiveAttendanceTableViewCell>();
    cell->setAttendance(std::make_shared<QZAttendance>(item));
    // The block captures nothing and takes the record from the cell, so it stays right when the
    // cell is reused for another row.
    cell->iconClick = [](const std::shared_ptr<QZAttendance>& attendance) {
        if (attendance && attendance->createdByUser())
            openProfileForId(attendance->createdByUser()->cid());
    };
    return cell;
}

double QZMyAttendanceViewController::firstCellHeight(const IndexPath&)
{
    return QZReceiveAttendanceTableViewCell::kRowHeight;
}

// Does nothing for a record without an id or when the registry makes no detail screen.
void QZMyAttendanceViewController::didTapCellForObject(const Json& item)
{
    QZAttendance record(item);
    if (!record.attendanceId())
        return;
    auto detail = ScreenFactoryRegistry::make<std::string>(kDetailScreen, *record.attendanceId());
    if (!detail)
        return;
    // A record deleted in its detail leaves this list too.
    if (auto workDetail = std::dynamic_pointer_cast<QZWorkStatusDetailViewController>(detail)) {
        std::weak_ptr<QZMyAttendanceViewController> weak = self();
        workDetail->onDelete = [weak](const std::string& deletedId) {
            if (auto list = weak.lock())
                list->onRecordDeleted(deletedId);
        };
    }
    if (auto navigation = navigationController())
        navigation->pushViewController(detail, true);
}

// The stored list is changed at once, using the filter chosen at this moment; the visible row
// follows after kDeleteDelay. If the screen is gone by then, the stored list is already up to
// date.
void QZMyAttendanceViewController::onRecordDeleted(const std::string& recordId)
{
    deleteObjectId = recordId;
    LocalCache::instance().removeMyListItems(kListApi, firstRequestParam().dump());
    std::weak_ptr<QZMyAttendanceViewController> weak = self();
    RunLoop::main().schedule(kDeleteDelay, [weak, recordId] {
        auto self = weak.lock();
        if (!self)
            return;
        // Looked up when the row goes, not when the deletion was told: rows
        // may have moved meanwhile, and a repeated notice finds nothing.
        const auto& items = self->activities(0);
        for (std::size_t row = 0; row < items.size(); ++row) {
            // A record without an id matches nothing, not even an empty recordId, since an empty
            // optional is unequal to any string.
            if (QZAttendance(items[row]).attendanceId() == recordId) {
                self->deleteCell({ 0, static_cast<int>(row) });
                // The loop has to end here: deleteCell has just changed the list that items refers
                // to.
                return;
            }
        }
    });
}

// The record leaves the data before the table is told, because an animated row removal must find
// the row count already lowered. When the last record goes, the table is reloaded as a whole
// instead.
void QZMyAttendanceViewController::deleteCell(const IndexPath& indexPath)
{
    if (!removeActivityAt(0, indexPath.row))
        return;
    auto table = firstTableView();
    if (!table)
        return;
    if (!activities(0).empty())
        table->deleteRows({ indexPath }, TableViewRowAnimation::Right);
    else
        table->reloadData();
}

void QZMyAttendanceViewController::showCompose()
{
    tapReport();
}

void QZMyAttendanceViewController::tapReport()
{
    std::weak_ptr<QZMyAttendanceViewController> weak = self();
    auto picker = LocationMapViewController::create();
    // The picker opens the way to a new record, and through this callback the list is loaded again
    // when the picker asks for it.
    picker->OnRefresh = [weak] {
        if (auto self = weak.lock())
            self->refresh();
    };
    presentOnTop(NavigationController::create(picker));
}

void QZMyAttendanceViewController::searchClick()
{
    // The search screen (outdoor records are type 2) comes from the search
    // subsystem when it is there.
    if (auto search = ScreenFactoryRegistry::make<int>("SubSearchViewController", 2))
        if (auto navigation = navigationController())
            navigation->pushViewController(search, true);
}

// Above another screen in the stack this pops; as the stack's root, or without a navigation
// controller, the screen was presented and is dismissed.
void QZMyAttendanceViewController::back()
{
    if (navigationController() && navigationController()->viewControllers().size() > 1)
        navigationController()->popViewController(true);
    else
        dismissViewController(true);
}

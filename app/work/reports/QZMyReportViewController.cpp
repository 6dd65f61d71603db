/*
 * Runs the user's report list on top of a two-card base screen, of which only the first card is
 * kept visible. The chosen filter becomes the request parameter, the reply's records are reduced
 * to JSON objects, and each object is wrapped in a QZReport when a cell or a tap needs it. The
 * same parameter also names the stored page to drop when a report is deleted. Callbacks that can
 * run later hold the screen weakly and do nothing once it is gone.
 */
#include "work/reports/QZMyReportViewController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/OncePrompts.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "shell/QZPlaceholderViewController.h"
#include "store/LocalCache.h"
#include "store/LocalCacheWorkItems.h"
#include "work/QZComposeViewController.h"
#include "work/detailPage/QZReportDetailViewController.h"
#include "work/reports/QZMyReportManagerViewController.h"
#include "work/reports/QZReceiveReportTableViewCell.h"
#include "work/reports/QZReport.h"

using namespace platform;

namespace {

// Pairs the title shown in the drop list with the type sent in the request, so the two cannot
// drift apart.
struct ReportFilter {
    const char* name;
    const char* type;
};
// "抄送我的" is type 4 on the server, not its place in the list.
constexpr ReportFilter kReportFilters[] = {
    { "全部汇报", "0" }, { "我发出的", "1" }, { "我接收的", "2" }, { "抄送我的", "4" },
};

} // namespace

QZMyReportViewController::QZMyReportViewController() = default;

std::shared_ptr<QZMyReportViewController> QZMyReportViewController::self()
{
    // Works only while a shared_ptr owns the screen, so it must not be called from the
    // constructor. The static cast holds because the object is of this class.
    return std::static_pointer_cast<QZMyReportViewController>(shared_from_this());
}

void QZMyReportViewController::viewDidLoad()
{
    TwoCardTableViewController::viewDidLoad();
    // The screen owns its navigation item, which owns the button and its closure. A strong capture
    // would close that circle and keep the screen alive for good.
    std::weak_ptr<QZMyReportViewController> weak = self();
    navigationItem().setLeftBarButtonItem(std::make_shared<BarButtonItem>("返回", BarButtonItemStyle::Plain,
        [weak](BarButtonItem&) {
            if (auto screen = weak.lock())
                screen->back();
        }));
    setTitle("我的汇报");
    // Hidden first and shown again further down only for users who may manage subordinates, so
    // hidden is the default.
    if (historyButton)
        historyButton->setHidden(true);
    // The two lists run in parallel: index 3 is "抄送我的" in one and "4" in the other. Clearing them
    // first keeps a second run from leaving eight entries instead of four.
    activityNames.clear();
    activityTypes.clear();
    for (const auto& filter : kReportFilters) {
        activityNames.emplace_back(filter.name);
        activityTypes.emplace_back(filter.type);
    }
    activityName = activityNames.front();
    activityType = activityTypes.front();
    if (QZUser::currentUser().isManageSubordinateEnabled() && historyButton) {
        historyButton->setHidden(false);
        historyButton->setImage(bundleImage("report_management"));
    }
    if (rightButtonView)
        navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(rightButtonView));
    prepareTopCenterDropList();
    setBlankPage("blank_report_sign");
    for (const auto& table : { firstTableView(), secondTableView() })
        if (table)
            table->setSeparatorStyle(TableViewCellSeparatorStyle::None);
}

void QZMyReportViewController::viewWillAppear(bool animated)
{
    TwoCardTableViewController::viewWillAppear(animated);
    showOneList();
}

void QZMyReportViewController::viewDidLayoutSubviews()
{
    TwoCardTableViewController::viewDidLayoutSubviews();
    // Comes after the base's own layout so that the one-card frames are the last ones set.
    showOneList();
}

void QZMyReportViewController::showOneList()
{
    // Done before the early return, so the second card is hidden even when the first card or its
    // table is missing.
    if (auto second = secondCardView())
        second->setHidden(true);
    auto card = firstCardView();
    auto table = firstTableView();
    if (!card || !table)
        return;
    // Only the first list is used: it takes its card down to the bottom.
    for (const auto& subview : card->subviews())
        if (subview != table)
            subview->setHidden(true);
    const Rect box = view()->bounds();
    const double top = card->frame().y();
    // In a 375 by 600 view with the card's top at 40, the card becomes 375 by 560. A top below the
    // view's bottom gives height 0 instead of a negative one.
    card->setFrame(Rect(0, top, box.width(), std::max(0.0, box.height() - top)));
    // Measured in the card's own coordinates, hence the origin 0, 0, and read after the card has
    // taken its new size.
    table->setFrame(Rect(0, 0, card->bounds().width(), card->bounds().height()));
}

void QZMyReportViewController::viewDidAppear(bool animated)
{
    TwoCardTableViewController::viewDidAppear(animated);
    showFeatureCard("汇报", kFeatureCardKey, bundleImage("page_report"), "工作进展，实时同步\n深度沟通，迅速决策", "我知道了",
        dropDownLabel());
}

Json QZMyReportViewController::firstRequestParam() const
{
    // An empty type falls back to "0", all reports. onReportDeleted uses the text of this object
    // as part of the store key, so a change to its fields changes that key too.
    return Json { { "type", activityType.empty() ? std::string(kReportFilters[0].type) : activityType } };
}

Json QZMyReportViewController::parseArrayOfDictionary(Json array)
{
    // Anything but an array counts as an empty list. Inside an array, entries that are not objects
    // are dropped: an object, a null and a 5 leave one item.
    if (!array.is_array())
        return Json::array();
    // The records are the hook's own: moved, not copied, into the items.
    Json items = Json::array();
    items.get_ref<Json::array_t&>().reserve(array.size());
    for (auto& dict : array)
        if (dict.is_object())
            items.push_back(std::move(dict));
    return items;
}

std::shared_ptr<TableViewCell> QZMyReportViewController::cellForObject(const Json& item, TableView& table)
{
    auto cell = std::dynamic_pointer_cast<QZReceiveReportTableViewCell>(
        table.dequeueReusableCell(QZReceiveReportTableViewCell::kReuseIdentifier));
    // The cast gives null both for an empty reuse queue and for a cell of another class. Either
    // way a new cell is made, and its constructor sets the same reuse identifier.
    if (!cell)
        cell = std::make_shared<QZReceiveReportTableViewCell>();
    cell->setReport(std::make_shared<QZReport>(item));
    return cell;
}

double QZMyReportViewController::firstCellHeight(const IndexPath&)
{
    return QZReceiveReportTableViewCell::kRowHeight;
}

void QZMyReportViewController::didTapCellForObject(const Json& item)
{
    QZReport report(item);
    // Without an id there is nothing for the detail screen to open, so the tap is ignored.
    if (report.reportId().empty())
        return;
    auto detail = std::make_shared<QZReportDetailViewController>();
    detail->setReportId(report.reportId());
    std::weak_ptr<QZMyReportViewController> weak = self();
    detail->onDelete = [weak](const std::string& deletedId) {
        if (auto screen = weak.lock())
            screen->onReportDeleted(deletedId);
    };
    if (auto navigation = navigationController())
        navigation->pushViewController(detail, true);
}

void QZMyReportViewController::onReportDeleted(const std::string& reportId)
{
    deleteObjectId = reportId;
    // The next load of this filter must not show the report from the store.
    LocalCache::instance().removeMyListItems(kListApi, firstRequestParam().dump());
    std::weak_ptr<QZMyReportViewController> weak = self();
    // The id is captured by value because the caller's reference need not last until the timer
    // fires.
    RunLoop::main().schedule(kDeleteDelay, [weak, reportId] {
        auto screen = weak.lock();
        if (!screen)
            return;
        // Looked up when the row goes: rows may have moved meanwhile.
        const auto& items = screen->activities(0);
        for (std::size_t row = 0; row < items.size(); ++row)
            if (QZReport(items[row]).reportId() == reportId) {
                // deleteCell changes the very list that items refers to, so the loop must end
                // right after it. If no row has the id any more, nothing happens.
                screen->deleteCell({ 0, static_cast<int>(row) });
                return;
            }
    });
}

void QZMyReportViewController::deleteCell(const IndexPath& indexPath)
{
    // The data goes first, since the table's row count must already match when deleteRows runs. If
    // nothing was removed, the table stays untouched.
    if (!removeActivityAt(0, indexPath.row))
        return;
    auto table = firstTableView();
    if (!table)
        return;
    // With three rows, two remain and the deleted one fades out. When the last row goes, the whole
    // table is reloaded instead.
    if (!activities(0).empty())
        table->deleteRows({ indexPath }, TableViewRowAnimation::Fade);
    else
        table->reloadData();
}

void QZMyReportViewController::searchClick()
{
    const Json arguments { { "type", 1 }, { "needShowKeyBoard", true } };
    openViewControllerAnimated(
        QZPlaceholderViewController::screenOrPlaceholder(std::string("SubSearchViewController"), arguments, "搜索"), true);
}

void QZMyReportViewController::showHistory()
{
    auto manager = std::make_shared<QZMyReportManagerViewController>();
    // Set before opening, because the setter only stores the mode: 0 starts the screen on day
    // reports.
    manager->setDisplayMode(0);
    openViewController(manager);
}

void QZMyReportViewController::showCompose()
{
    tapReport();
}

void QZMyReportViewController::tapReport()
{
    std::weak_ptr<QZMyReportViewController> weak = self();
    QZComposeViewController::composeWithActionSheetWithOnRefresh([weak] {
        if (auto screen = weak.lock())
            screen->refresh();
    });
}

void QZMyReportViewController::back()
{
    // With two or more screens on the stack this one is popped. As the only one, or without a
    // navigation controller, it is dismissed.
    if (navigationController() && navigationController()->viewControllers().size() > 1)
        navigationController()->popViewController(true);
    else
        dismissViewController(true);
}

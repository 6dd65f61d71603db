/*
 * Shows a paged list of document records grouped under time headings, which can also serve as a
 * file picker. Cached rows are drawn first, the first server page then replaces them, and
 * scrolling to the end appends further pages. An answered page request ends in
 * doneLoadingTableViewData, which resets the pull state. Picks live in one map shared by the
 * ticks, the action bar and the picking search, so a change goes into that map and is followed by
 * a redraw. The group chat variant reuses this flow with its own request address, record builder
 * and pop target.
 */
#include "files/OAMyFileCenterController.h"

#include "OAAppDelegate.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/PullRefreshTableView.h"
#include "SDK/customViews/RefreshTableHeaderView.h"
#include "files/FileDisplayViewController.h"
#include "files/FileItems.h"
#include "files/FilePickingSearch.h"
#include "files/FilesActionBarView.h"
#include "files/NetDiskAccess.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "files/OAFileCenterRecordCell.h"
#include "files/OAFileCenterTimeLineCell.h"
#include "files/ThreadFileCenterRecord.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "shell/QZPlaceholderViewController.h"
#include "store/LocalCache.h"

#include <nlohmann/json.hpp>

namespace {

constexpr double kCentreMessageSeconds = 2;
constexpr double kLoadMoreHeight = 44;
constexpr double kActionBarHeight = 50;
constexpr const char* kLoadMoreIdentifier = "LoadMoreCell";
constexpr const char* kEmptyIdentifier = "OAMyFileCenterEmptyCell";
// The refresh header opens this far while a page loads; a list pulled
// further than kPullDownTrigger asks for the first page again.
constexpr double kPullHeaderInset = 60;
constexpr double kPullDownTrigger = -65;
constexpr double kPullBottomInset = 52;
constexpr double kPullFooterHeight = 57;
// Seconds between showing the footer and asking for the next page.
constexpr double kPullUpDelay = 0.3;
constexpr double kGotoTopSide = 44;

// With a maximum of 9 this gives "最多添加9个文档!".
std::string limitText(std::int64_t maximum)
{
    return "最多添加" + std::to_string(maximum) + "个文档!";
}

} // namespace

OAMyFileCenterController::OAMyFileCenterController() = default;

std::shared_ptr<OAMyFileCenterController> OAMyFileCenterController::self()
{
    // The cast is unchecked; it holds because this object is itself an OAMyFileCenterController.
    return std::static_pointer_cast<OAMyFileCenterController>(sharedFromThis());
}

// --- Loading the view ---

void OAMyFileCenterController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    setTitle(kTitle);
    setEdgesForExtendedLayout(platform::RectEdge::None);
    auto root = view();
    root->setBackgroundColor(platform::Color::rgb(244, 246, 248));
    // The buttons and the bar are kept by this screen, so their blocks hold it weakly; a strong
    // capture would form a cycle and the screen would never be freed.
    std::weak_ptr<OAMyFileCenterController> weak = self();
    if (selectMode) {
        navigationItem().setRightBarButtonItem(barButtonWithTitle("取消", [weak](platform::BarButtonItem&) {
            if (auto screen = weak.lock())
                screen->cancelSelect();
        }));
    }

    auto bounds = root->bounds();
    // The list gives up the bar's height while picking: a root 600 high leaves a list of 550, and
    // the bar is then placed at y 550. The button back to the top is positioned from the same
    // reduced height, so it stays clear of the bar.
    if (selectMode)
        bounds.size.height -= kActionBarHeight;
    tableView = std::make_shared<PullRefreshTableView>(bounds);
    tableView->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableView->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    tableView->setContentInset({ 0, 0, kPullBottomInset, 0 });
    // A short list is pulled like a long one.
    tableView->setAlwaysBounceVertical(true);
    tableView->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self()));
    tableView->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self()));
    auto searchButton = std::make_shared<platform::Button>(platform::Rect { { 0, 0 }, { bounds.size.width, 44 } });
    searchButton->setTitle("搜索");
    searchButton->setTitleColor(platform::Color::rgb(153, 153, 153));
    searchButton->setBackgroundColor(platform::Color::rgb(244, 246, 248));
    searchButton->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto screen = weak.lock())
            screen->searchClick();
    });
    tableView->setTableHeaderView(searchButton);
    tableView->setTableFooterView(std::make_shared<platform::View>());
    root->addSubview(tableView);

    gotoTopButton = std::make_shared<platform::Button>(platform::Rect {
        { bounds.size.width - kGotoTopSide - 12, bounds.size.height - kGotoTopSide - 12 }, { kGotoTopSide, kGotoTopSide } });
    gotoTopButton->setAutoresizingMask(platform::Autoresizing::FlexibleLeftMargin | platform::Autoresizing::FlexibleTopMargin);
    gotoTopButton->setImage(bundleImage("filecenter_gototop"));
    gotoTopButton->setAccessibilityLabel("回到顶部");
    gotoTopButton->setHidden(true);
    gotoTopButton->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto screen = weak.lock())
            screen->gotoTop();
    });
    root->addSubview(gotoTopButton);

    if (selectMode) {
        actionBarView = std::make_shared<FilesActionBarView>(
            platform::Rect { { 0, bounds.size.height }, { bounds.size.width, kActionBarHeight } });
        actionBarView->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleTopMargin);
        actionBarView->setLable();
        actionBarView->setDoneText(doneBtnText);
        actionBarView->setMaxSelectedCount(maxSelectedCount);
        actionBarView->selectDoneBlock = [weak] {
            if (auto screen = weak.lock())
                screen->done();
        };
        // A toggle in the list of picks is this screen's toggle.
        actionBarView->selectFilesChanged = [weak](const std::map<std::string, FileItem>& files) {
            // The picks are copied into the existing map and the pointer is left alone, so a
            // search screen holding the same map sees the change too.
            auto screen = weak.lock();
            if (!screen)
                return;
            *screen->selectedRecords_ = files;
            platform::NotificationCenter::defaultCenter().post(kSelectionChange);
            screen->reload();
        };
        root->addSubview(actionBarView);
    }

    // Set before the cached rows are drawn, so that they already end in a load-more row while the
    // server has not yet said whether there is more.
    hasMoreData_ = true;
    const Records cached = requestDataFromDB(-1);
    // With nothing cached, the flag keeps the table at zero rows under the progress display.
    // Otherwise the text for an empty list would show before the server has answered.
    if (cached.empty()) {
        isFirstTimeRunning_ = true;
        showHudInView(root);
    }
    // The cached rows go in before the request is made; the answer clears them only if it brings
    // records of its own.
    addNewFileRecordsToUI(cached);
    pullDownToRefresh();
    updateActionBar();
}

void OAMyFileCenterController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    // The headings move on at midnight even when no page arrives.
    // Back from the file-picking search: its ticks are in the shared
    // selection.
    if (selectMode) {
        updateActionBar();
        // Redraws the ticks from the shared map, which may have changed while another screen was
        // in front.
        reload();
    } else if (list_.regroupIfDayChanged(platform::RunLoop::main().now())) {
        reload();
    }
}

void OAMyFileCenterController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    // Reports the current picks whenever the screen leaves view, whether or not done() was called,
    // so the receiver has to expect repeated and empty lists.
    if (selectFilesChanged)
        selectFilesChanged(selectedItems());
}

// --- Requests ---

std::string OAMyFileCenterController::getRequestApi(std::int64_t lastId) const
{
    // An id of -1 asks for the first page, giving "documents/list?id=-1&count=" and the page size;
    // later pages pass the id the list supplies.
    return "documents/list?id=" + std::to_string(lastId) + "&count=" + std::to_string(kPageCount);
}

OAMyFileCenterController::Records OAMyFileCenterController::requestDataFromDB(std::int64_t lastId) const
{
    // A query without a result is treated like an empty cache, so callers need only one check.
    return LocalCache::instance().queryFileRecordsAfter(lastId, kPageCount).value_or(Records {});
}

// Replaces the whole stored list, so the cache holds just the records passed in. The caller must
// not pass an empty list, which would wipe the cache; pullDownToRefresh checks for that and is the
// one place that saves. Pages loaded by pullUpToRefresh are not stored.
void OAMyFileCenterController::saveRecordsToDb(const Records& records) const
{
    auto& store = LocalCache::instance();
    store.removeAllFileRecords();
    store.insertFileRecords(records);
}

OAMyFileCenterController::Records OAMyFileCenterController::buildReords(const Json& items) const
{
    return OAFileCenterRecord::instancesFromArray(items).value_or(Records {});
}

// Names the controller that popBack returns to: the parent if there is one, else this screen.
std::shared_ptr<platform::ViewController> OAMyFileCenterController::getPopToVC()
{
    auto parent = parentViewController();
    return parent ? parent : sharedFromThis();
}

void OAMyFileCenterController::requestDataFromServer(std::int64_t lastId,
    std::function<void(const Json& data, const std::optional<std::string>& message)> completion)
{
    // The screen waits for its own page.
    auto screen = self();
    // Failures are announced here once for both kinds of refresh. The completion still runs after
    // a failure, because the callers have to clear their loading state either way.
    apiRequest(getRequestApi(lastId), ApiRequestMethod::GET, nullptr,
        [screen, completion = std::move(completion)](const Json& data, const std::optional<std::string>& message,
            const std::optional<std::string>&) {
            if (message)
                AlertBox::showMessage(*message, kCentreMessageSeconds);
            completion(data, message);
        });
}

// Asks for the first page and, if it holds records, puts it in place of both the list and the
// cache. A failed or empty answer leaves the present rows standing.
void OAMyFileCenterController::pullDownToRefresh()
{
    std::weak_ptr<OAMyFileCenterController> weak = self();
    requestDataFromServer(-1, [weak](const Json& data, const std::optional<std::string>& message) {
        auto screen = weak.lock();
        if (!screen)
            return;
        // Cleared on failure as well, and before the reload: from here on an empty list shows its
        // message row instead of no rows at all.
        screen->isFirstTimeRunning_ = false;
        if (!message) {
            const Json items = jsonArrayAtPath(data, "items");
            // A full page is taken to mean that more may follow. If the page size were 20, 20
            // items would keep the load-more row and 13 would remove it. The raw items are
            // counted, not the built records, so an element the builder dropped cannot make a full
            // page look short.
            screen->hasMoreData_ = items.size() == static_cast<std::size_t>(kPageCount);
            const Records records = screen->buildReords(items);
            if (!records.empty()) {
                screen->saveRecordsToDb(records);
                // Records are added to what the list holds, so the cached rows must go first or
                // the old and new pages would mix.
                screen->list_.clear();
                screen->addNewFileRecordsToUI(records);
            }
        }
        screen->reload();
        hideHudInView(screen->view());
        screen->doneLoadingTableViewData();
    });
}

// Appends the page after the last one loaded. Both the drag past the end and the appearing
// load-more row lead here, often for the same page; beginPullUp lets one of them through and
// endPullUp opens the way again when the answer arrives.
void OAMyFileCenterController::pullUpToRefresh()
{
    // There is no page to continue from, but a footer may already be showing, so the pull state is
    // still reset.
    if (list_.records().empty()) {
        doneLoadingTableViewData();
        return;
    }
    // The page already asked for answers this pull too.
    if (!list_.beginPullUp())
        return;
    std::weak_ptr<OAMyFileCenterController> weak = self();
    requestDataFromServer(list_.nextPageId(), [weak](const Json& data, const std::optional<std::string>& message) {
        auto screen = weak.lock();
        if (!screen)
            return;
        // Must run on failure too, or no further page could be requested.
        screen->list_.endPullUp();
        // A failure or an empty answer leaves hasMoreData_ as it was, so the load-more row
        // remains. An answer whose items are empty sets it to false, and the redraw then drops
        // that row.
        if (!message && data.is_object() && !data.empty()) {
            const Json items = jsonArrayAtPath(data, "items");
            screen->hasMoreData_ = items.size() == static_cast<std::size_t>(kPageCount);
            screen->addNewFileRecordsToUI(screen->buildReords(items));
        } else {
            screen->reload();
        }
        screen->doneLoadingTableViewData();
    });
}

PullRefreshTableView& OAMyFileCenterController::pullTable() const
{
    // Unchecked cast that relies on viewDidLoad having built the table as a PullRefreshTableView;
    // it must not be called before then.
    return static_cast<PullRefreshTableView&>(*tableView);
}

// Closes the gap held open at the top and takes the footer away after a load. It can be called
// when neither is showing, and does nothing before the table exists.
void OAMyFileCenterController::doneLoadingTableViewData()
{
    if (!tableView)
        return;
    auto table = std::static_pointer_cast<PullRefreshTableView>(tableView);
    // The block holds the table itself, so the animation does not depend on this screen staying
    // alive.
    platform::View::animate(0.3, [table] { table->setContentInset({ 0, 0, kPullBottomInset, 0 }); });
    if (auto header = table->refreshHeaderView())
        header->setCurrentDate();
    if (auto footer = table->refreshFooterView()) {
        footer->removeFromSuperview();
        // scrollViewDidScroll adds a footer only when none is set, so clearing the reference is
        // what allows the next pull at the end of the list.
        table->setRefreshFooterView(nullptr);
    }
}

// Follows the finger: hides the button back to the top, adjusts the inset while the header is
// loading and starts the next page at the end of the list.
void OAMyFileCenterController::scrollViewDidScroll(platform::ScrollView& scrollView)
{
    if (&scrollView != tableView.get())
        return;
    gotoTopButton->setHidden(true);
    // Movement without a finger on the list, such as the scroll started by gotoTop, must not begin
    // a load.
    if (!scrollView.isDragging())
        return;
    auto& table = pullTable();
    const double y = scrollView.contentOffset().y;
    auto header = table.refreshHeaderView();
    if (header && header->state() == RefreshTableHeaderView::Loading) {
        // Lets the opened header slide shut with the list. With a top inset of 60 and the list at
        // y -30, the inset becomes 30; once y reaches 0 it closes fully.
        if (y < 0 && -y <= scrollView.contentInset().top)
            scrollView.setContentInset({ std::min(-y, kPullHeaderInset), 0, 0, 0 });
        else if (y >= 0)
            scrollView.setContentInset({ 0, 0, kPullBottomInset, 0 });
    }
    const double contentHeight = scrollView.contentSize().height;
    const double tableHeight = scrollView.bounds().size.height;
    // True once the list is dragged past its end. Content 2000 high in a table of 600 passes at y
    // above 1400; content of 300 passes at any y above 0, since the smaller height is subtracted.
    // The footer check keeps one drag, which reports many scroll steps, from scheduling many
    // loads.
    if (y > contentHeight - std::min(tableHeight, contentHeight) && !list_.records().empty() && !table.refreshFooterView()) {
        // Placed below the content, or below the visible area when the content is shorter: at 2000
        // or at 600 for the two cases above.
        auto footer = std::make_shared<RefreshTableHeaderView>(platform::Rect {
            { 0, std::max(contentHeight, tableHeight) }, { scrollView.bounds().size.width, kPullFooterHeight } });
        footer->setBackgroundColor(platform::Color::clear());
        table.setRefreshFooterView(footer);
        table.addSubview(footer);
        std::weak_ptr<OAMyFileCenterController> weak = self();
        platform::RunLoop::main().schedule(kPullUpDelay, [weak] {
            if (auto screen = weak.lock())
                screen->pullUpToRefresh();
        });
    }
}

void OAMyFileCenterController::scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate)
{
    if (&scrollView != tableView.get())
        return;
    // Offsets are negative above the top, so letting go at -70 refreshes and at -60 does not. The
    // top inset then keeps the header visible until doneLoadingTableViewData closes it.
    if (scrollView.contentOffset().y <= kPullDownTrigger) {
        pullDownToRefresh();
        auto table = tableView;
        platform::View::animate(0.2, [table] { table->setContentInset({ kPullHeaderInset, 0, kPullBottomInset, 0 }); });
        return;
    }
    // A list that goes on gliding is handled in scrollViewDidEndDecelerating once it stops.
    if (!willDecelerate)
        offerGotoTop();
}

void OAMyFileCenterController::scrollViewDidEndDecelerating(platform::ScrollView& scrollView)
{
    if (&scrollView == tableView.get())
        offerGotoTop();
}

void OAMyFileCenterController::offerGotoTop()
{
    // A list come to rest more than a screen down offers the way back.
    gotoTopButton->setHidden(tableView->contentOffset().y <= tableView->bounds().size.height);
}

void OAMyFileCenterController::gotoTop()
{
    // A time group may be empty and then has no row to scroll to, so the first group with records
    // is the target: with sizes 0 and 3 that is section 1, row 0.
    for (int section = 0; section < static_cast<int>(list_.groupCount()); ++section)
        if (!list_.group(static_cast<std::size_t>(section)).empty()) {
            tableView->scrollToRow({ section, 0 }, platform::TableViewScrollPosition::Top, true);
            break;
        }
    gotoTopButton->setHidden(true);
}

// Adds records to the grouped list, then brings the picks, the bar and the table into step with
// it. Passing no records is allowed and still redraws, which pullUpToRefresh relies on for an
// empty last page.
void OAMyFileCenterController::addNewFileRecordsToUI(const Records& records)
{
    list_.addRecords(records, platform::RunLoop::main().now());
    // A fresh page builds new objects for records already picked. Each such pick is pointed at the
    // listed object under the same key; picks of the other file kind and picks not in the list
    // stay unchanged.
    for (const auto& record : list_.records()) {
        auto key = recordIdOfFileItem(record);
        if (auto it = selectedRecords_->find(key); it != selectedRecords_->end() && std::holds_alternative<Record>(it->second))
            it->second = record;
    }
    updateActionBar();
    reload();
}

void OAMyFileCenterController::reload()
{
    if (tableView)
        tableView->reloadData();
}

// --- Table ---

int OAMyFileCenterController::numberOfSections(platform::TableView&)
{
    // An empty list still needs one section to hold its message row.
    return list_.records().empty() ? 1 : static_cast<int>(list_.groupCount());
}

int OAMyFileCenterController::numberOfRows(platform::TableView&, int section)
{
    if (list_.records().empty())
        return isFirstTimeRunning_ ? 0 : 1;
    // The load-more row follows the last group's records: 5 records give 6 rows, with index 5 as
    // the extra one. isLoadMoreRow has to use the same condition, or cellForRow would read past
    // the end of the group.
    int rows = static_cast<int>(list_.group(static_cast<std::size_t>(section)).size());
    if (hasMoreData_ && section + 1 == static_cast<int>(list_.groupCount()))
        ++rows;
    return rows;
}

bool OAMyFileCenterController::isLoadMoreRow(const platform::IndexPath& indexPath) const
{
    if (list_.records().empty() || !hasMoreData_ || indexPath.section + 1 != static_cast<int>(list_.groupCount()))
        return false;
    // The extra row's index equals the size of the last group, so it is row 0 if that group is
    // empty.
    return indexPath.row == static_cast<int>(list_.group(list_.groupCount() - 1).size());
}

// Gives one of three cells: the message for an empty list, the load-more row or a record. The
// order of the checks matters, because only a record row has a valid index into its group.
std::shared_ptr<platform::TableViewCell> OAMyFileCenterController::cellForRow(platform::TableView& table,
    const platform::IndexPath& indexPath)
{
    if (list_.records().empty()) {
        auto cell = table.dequeueReusableCell(kEmptyIdentifier);
        if (!cell)
            cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, kEmptyIdentifier);
        cell->textLabel()->setText(kEmptyText);
        cell->textLabel()->setTextAlignment(platform::TextAlignment::Center);
        cell->textLabel()->setTextColor(platform::Color::rgb(153, 153, 153));
        return cell;
    }
    if (isLoadMoreRow(indexPath)) {
        auto cell = table.dequeueReusableCell(kLoadMoreIdentifier);
        if (!cell)
            cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, kLoadMoreIdentifier);
        cell->textLabel()->setText(kLoadMoreText);
        cell->textLabel()->setTextAlignment(platform::TextAlignment::Center);
        return cell;
    }
    // A failed cast and an empty reuse queue both give null, and a new cell is made.
    auto cell = std::dynamic_pointer_cast<OAFileCenterRecordCell>(table.dequeueReusableCell(OAFileCenterRecordCell::kReuseIdentifier));
    if (!cell)
        cell = std::make_shared<OAFileCenterRecordCell>();
    const auto group = list_.group(static_cast<std::size_t>(indexPath.section));
    const Record& record = group[static_cast<std::size_t>(indexPath.row)];
    cell->setRecord(record);
    // The last record of a group has no line below it: in a group of 3, rows 0 and 1 have one.
    cell->setShowSeperator(indexPath.row + 1 < static_cast<int>(group.size()));
    cell->setMode(selectMode, !selectMode);
    std::weak_ptr<OAMyFileCenterController> weak = self();
    // A reused cell still carries the blocks of its former row, so both are set each time. They
    // copy the shared record, which keeps them valid after the local group is gone and tied to
    // this record even if the rows move.
    cell->setDetailAction([weak, record](const OAFileCenterRecordCell::Item&) {
        if (auto screen = weak.lock())
            screen->processAction(record);
    });
    cell->setSelectBlock([weak, record](const OAFileCenterRecordCell::Item&) {
        if (auto screen = weak.lock())
            screen->changeSelectFile(record);
    });
    // The tick is read from the picks at each draw, which is why every change to them ends in a
    // reload.
    if (selectMode)
        cell->setIsRecordSelected(selectedRecords_->count(recordIdOfFileItem(record)) > 0);
    return cell;
}

std::optional<double> OAMyFileCenterController::heightForRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    if (list_.records().empty())
        return std::max(44.0, table.bounds().size.height - 100);
    return isLoadMoreRow(indexPath) ? kLoadMoreHeight : OAFileCenterRecordCell::kHeight;
}

std::optional<double> OAMyFileCenterController::heightForHeader(platform::TableView&, int section)
{
    if (list_.records().empty())
        return 0;
    // A group without records takes no heading space; viewForHeader returns a blank view under the
    // same condition.
    return list_.group(static_cast<std::size_t>(section)).empty() ? 0 : OAFileCenterTimeLineCell::kHeight;
}

std::shared_ptr<platform::View> OAMyFileCenterController::viewForHeader(platform::TableView& table, int section)
{
    if (list_.records().empty() || list_.group(static_cast<std::size_t>(section)).empty())
        return std::make_shared<platform::View>();
    auto header = std::make_shared<OAFileCenterTimeLineCell>(
        platform::Rect { { 0, 0 }, { table.bounds().size.width, OAFileCenterTimeLineCell::kHeight } });
    // Time lines and groups share one index, so the section number finds the heading for its
    // records.
    header->setTimeLine(list_.timeLines().at(static_cast<std::size_t>(section)));
    return header;
}

bool OAMyFileCenterController::shouldHighlightRow(platform::TableView&, const platform::IndexPath& indexPath)
{
    return !list_.records().empty() && !isLoadMoreRow(indexPath);
}

void OAMyFileCenterController::willDisplayCell(platform::TableView&, platform::TableViewCell&,
    const platform::IndexPath& indexPath)
{
    if (isLoadMoreRow(indexPath)) {
        std::weak_ptr<OAMyFileCenterController> weak = self();
        // Loading starts when the row comes into view, without a tap. Posting it to the main loop
        // keeps the load, and any table changes it makes, out of the table's own display pass.
        platform::RunLoop::main().post([weak] {
            if (auto screen = weak.lock())
                screen->pullUpToRefresh();
        });
    }
}

// Opens the record's file, in picking mode as well; picking itself goes through the cell's
// checkbox and changeSelectFile. The message and load-more rows do nothing, nor does a record
// without a file.
void OAMyFileCenterController::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    table.deselectRow(indexPath, true);
    if (list_.records().empty() || isLoadMoreRow(indexPath))
        return;
    const auto group = list_.group(static_cast<std::size_t>(indexPath.section));
    // Ignores a row index that no longer fits the group.
    if (static_cast<std::size_t>(indexPath.row) >= group.size())
        return;
    const Record& record = group[static_cast<std::size_t>(indexPath.row)];
    if (record->file())
        FileDisplayViewController::presentViewControllerWithItem(record->file()->getWorkFile());
}

// --- Selection ---

void OAMyFileCenterController::setSelectedFileRecords(const Items& items)
{
    selectedRecords_->clear();
    for (const auto& item : items)
        if (const std::string key = recordIdOfFileItem(item); !key.empty())
            (*selectedRecords_)[key] = item;
    updateActionBar();
    reload();
}

// The items come out in the order of their map keys, not in the order they were picked.
OAMyFileCenterController::Items OAMyFileCenterController::selectedItems() const
{
    Items items;
    for (const auto& [key, item] : *selectedRecords_)
        items.push_back(item);
    return items;
}

// Toggles one record and is the shared route for the checkbox and the picking search, so the limit
// and the notification apply to both.
void OAMyFileCenterController::changeSelectFile(const Record& record)
{
    if (!record)
        return;
    const std::string key = recordIdOfFileItem(record);
    // An erase count of 0 means the record was not picked, so this is an addition and the limit
    // applies. With a maximum of 9, a tenth pick is refused, while removing a pick works even at
    // the limit.
    if (selectedRecords_->erase(key) == 0) {
        if (static_cast<std::int64_t>(selectedRecords_->size()) >= maxSelectedCount) {
            AlertBox::showMessage(limitText(maxSelectedCount), kCentreMessageSeconds);
            // Nothing was added, but the redraw sets the ticks back to what the map holds. The
            // notification is skipped because the picks did not change.
            reload();
            return;
        }
        (*selectedRecords_)[key] = record;
    }
    platform::NotificationCenter::defaultCenter().post(kSelectionChange);
    updateActionBar();
    reload();
}

void OAMyFileCenterController::updateActionBar()
{
    // The bar is created only in picking mode, and only once the view has loaded.
    if (actionBarView)
        actionBarView->updateStatusBar(*selectedRecords_);
}

void OAMyFileCenterController::done()
{
    // Nothing picked, nothing to hand over.
    if (!selectFilesDone || selectedRecords_->empty())
        return;
    // Sorted by name because the map yields the picks by record key.
    selectFilesDone(sortFileItemsByName(selectedItems()));
}

void OAMyFileCenterController::cancelSelect()
{
    // With a cancel block set, closing the screen is left to that block. The picks are not cleared
    // here.
    if (cancelBlock)
        cancelBlock();
    else
        popOrDismissTop(true);
}

void OAMyFileCenterController::searchClick()
{
    // The unified search screens belong to the search subsystem.
    if (!selectFilesDone) {
        openViewControllerAnimated(QZPlaceholderViewController::screenOrPlaceholder("SubSearchViewController", 5, "搜索"), true);
        return;
    }
    // Picking: the search ticks into this screen's selection and its done
    // is this screen's done.
    auto me = self();
    FilePickingSearch request;
    // Shares the map itself, not a copy; viewWillAppear shows the result when this screen returns.
    request.selectFiles = selectedRecords_;
    request.maxSelected = maxSelectedCount;
    request.setSelected = [me](const Record& record) { me->changeSelectFile(record); };
    request.done = [me] { me->done(); };
    openViewControllerAnimated(QZPlaceholderViewController::screenOrPlaceholder("SelectSearchViewController", request, "搜索"), true);
}

// --- Row actions ---

void OAMyFileCenterController::processAction(const Record& record)
{
    // Remembered because the send and save steps run later, after the user has chosen from the
    // sheet. Each of them checks it again.
    curSelFile_ = record ? record->file() : nullptr;
    if (!curSelFile_)
        return;
    auto sheet = platform::AlertController::create(curSelFile_->fileName(), "", platform::AlertControllerStyle::ActionSheet);
    std::weak_ptr<OAMyFileCenterController> weak = self();
    sheet->addAction(platform::AlertAction::create(kSendTitle, platform::AlertActionStyle::Default,
        [weak](platform::AlertAction&) {
            if (auto screen = weak.lock())
                screen->handleSendTo();
        }));
    sheet->addAction(platform::AlertAction::create(kSaveTitle, platform::AlertActionStyle::Default,
        [weak](platform::AlertAction&) {
            if (auto screen = weak.lock())
                screen->handleSaveToNetDisk();
        }));
    sheet->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

// Returns to the controller given by getPopToVC, closing what was opened above it. Without a
// navigation controller nothing happens.
void OAMyFileCenterController::popBack()
{
    auto target = getPopToVC();
    if (auto navigation = target ? target->navigationController() : nullptr)
        navigation->popToViewController(target.get(), true);
}

void OAMyFileCenterController::handleSendTo()
{
    if (!curSelFile_)
        return;
    std::weak_ptr<OAMyFileCenterController> weak = self();
    OAAppDelegate::selectContactToSendFile(curSelFile_, [weak] {
        if (auto screen = weak.lock())
            screen->popBack();
    });
}

void OAMyFileCenterController::handleSaveToNetDisk()
{
    if (!curSelFile_)
        return;
    std::weak_ptr<OAMyFileCenterController> weak = self();
    OAAppDelegate::FolderPickerRequest request;
    // The chosen folder's id goes straight to saveTo; cancelling just returns to this screen.
    request.picked = [weak](const Json& folder) {
        if (auto screen = weak.lock())
            screen->saveTo(jsonStringAtPath(folder, "id"));
    };
    request.cancel = [weak] {
        if (auto screen = weak.lock())
            screen->popBack();
    };
    openViewController(QZPlaceholderViewController::screenOrPlaceholder(OAAppDelegate::kNetDiskFolderPicker, request,
        "选择文件夹"));
}

// Posts the remembered file to the chosen folder. Success shows a message and returns to the list;
// a failure shows its message and stays where the user is.
void OAMyFileCenterController::saveTo(const std::string& folderId)
{
    if (!curSelFile_)
        return;
    showGlobalLoading();
    std::weak_ptr<OAMyFileCenterController> weak = self();
    // The service takes a list of files, so the single id is wrapped in an array of one.
    const Json params = { { "folderId", folderId }, { "fileList", Json::array({ curSelFile_->fileID() }) } };
    apiRequest("onlinedisk/upload", ApiRequestMethod::POST, params,
        [weak](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            // Done before anything that needs the screen: the loading display is global and has to
            // go even if the screen has been closed in the meantime.
            hideGlobalLoading();
            if (message) {
                AlertBox::showMessage(*message, kCentreMessageSeconds);
                return;
            }
            AlertBox::showMessage(kSavedText, kCentreMessageSeconds);
            if (auto screen = weak.lock())
                screen->popBack();
        });
}

// --- The group chat's documents ---

void ThreadFileVC::viewDidLoad()
{
    // The base method sets a title of its own, so this screen's title has to be set after it.
    OAMyFileCenterController::viewDidLoad();
    setTitle(kTitle);
}

std::string ThreadFileVC::getRequestApi(std::int64_t lastId) const
{
    // Pages by id and count like the base address, with the chat added as a third parameter. The
    // chat id is passed through escaped so that it fits into the query.
    return "documents/list/chat?id=" + std::to_string(lastId) + "&count=" + std::to_string(kPageCount)
        + "&groupChat=" + netdiskaccess::escaped(threadTargetId_);
}

OAMyFileCenterController::Records ThreadFileVC::buildReords(const Json& items) const
{
    // Builds the chat's own record type; the base class then lists, groups and picks these like
    // other records.
    return ThreadFileCenterRecord::instancesFromArray(items).value_or(Records {});
}

std::shared_ptr<platform::ViewController> ThreadFileVC::getPopToVC()
{
    // Returns to this screen itself even when it has a parent, unlike the base version.
    return sharedFromThis();
}

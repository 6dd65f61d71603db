/*
 * Shows the tasks of one status and one filter, with two buttons for the status in the navigation
 * bar and a strip above the rows for the filter. The base loads the list and asks this class for
 * the address, the parameters and the cells. A change of either choice goes through onTapButton(),
 * and requests are built from activityType and taskType_. Rows are kept as JSON in list 0 and
 * become QRBTask objects for a cell or the detail screen. The detail reports changes by callback,
 * which are written into that list, while the composer's callback refreshes it.
 */
#include "tasks/QZMyTaskViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/OncePrompts.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/HLHorizontalSelectionList.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "shell/QZPlaceholderViewController.h"
#include "tasks/MyTaskFilters.h"
#include "tasks/QRBTask.h"
#include "tasks/QRBTaskCellStyle1.h"
#include "tasks/QZComposeTaskViewController.h"
#include "tasks/QZTaskDetailViewController2.h"

namespace {

constexpr double kStatusButtonWidth = 80;
constexpr double kStatusButtonHeight = 30;
constexpr double kFilterStripHeight = 44;
constexpr const char* kSearchScreen = "SubSearchViewController";
constexpr const char* kFeatureCardTitle = "任务";
constexpr const char* kFeatureCardKey = "showTaskFeatureCard";
constexpr const char* kFeatureCardImage = "page_task";
constexpr const char* kFeatureCardText = "布置任务，百忙不乱";
const platform::Color kInactiveStatusTitle = platform::Color::rgb(146, 195, 244);

} // namespace

QZMyTaskViewController::QZMyTaskViewController()
{
    // The stored page is what the first frame shows; the server's follows.
    setRequestsAfterStoredPageShows(true);
}

void QZMyTaskViewController::registerScreen()
{
    ScreenFactoryRegistry::registerFactory<std::monostate>(kClassName,
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> {
            return std::make_shared<QZMyTaskViewController>();
        });
}

std::shared_ptr<QZMyTaskViewController> QZMyTaskViewController::self()
{
    return std::static_pointer_cast<QZMyTaskViewController>(sharedFromThis());
}

// --- Hooks of the base ---

std::string QZMyTaskViewController::firstRequestAPI() const
{
    return mytasks::kApi;
}

Json QZMyTaskViewController::firstRequestParam() const
{
    // Both values are read at each call, so after a change of status or filter it is enough to
    // have the base load again.
    return mytasks::requestParams(taskType_, activityType);
}

std::shared_ptr<platform::TableViewCell> QZMyTaskViewController::cellForObject(const Json& item, platform::TableView& table)
{
    // The cast gives null both for an empty reuse queue and for a cell of another type; a new cell
    // is made in either case.
    auto cell = std::dynamic_pointer_cast<QRBTaskCellStyle1>(table.dequeueReusableCell(QRBTaskCellStyle1::kReuseIdentifier));
    if (!cell)
        cell = std::make_shared<QRBTaskCellStyle1>();
    // Runs for reused cells too, which would otherwise still show the task of their former row.
    cell->setTask(QRBModel::objectWithDictionary<QRBTask>(item));
    return cell;
}

double QZMyTaskViewController::firstCellHeight(const platform::IndexPath&)
{
    // Asked of the cell class without the task, so the height does not depend on what the row
    // holds.
    return QRBTaskCellStyle1::heightForTask();
}

double QZMyTaskViewController::secondCellHeight(const platform::IndexPath&)
{
    return QRBTaskCellStyle1::heightForTask();
}

void QZMyTaskViewController::didTapCellForObject(const Json& item)
{
    // The detail works on an object made from the row's JSON, so what happens there reaches the
    // list through the two callbacks below.
    auto detail = QZTaskDetailViewController2::instanceWithTask(QRBModel::objectWithDictionary<QRBTask>(item));
    // Weak, so that an open detail screen does not keep the list alive.
    std::weak_ptr<QZMyTaskViewController> weak = self();
    detail->onReturn = [weak](const std::shared_ptr<QRBTask>& task) {
        auto screen = weak.lock();
        if (!screen)
            return;
        screen->updateTaskListWithNewTask(task);
        if (auto table = screen->firstTableView())
            table->reloadData();
    };
    detail->onDelete = [weak](const std::shared_ptr<QRBTask>& task) {
        auto screen = weak.lock();
        if (!screen || !task)
            return;
        // The row is looked up by id when the deletion is reported and not remembered from the
        // tap, as the list may have been reloaded or shortened meanwhile.
        screen->delTableRows(screen->rowOfTask(task->objectId()), screen->firstTableView());
    };
    if (auto navigation = navigationController())
        navigation->pushViewController(detail, true);
}

void QZMyTaskViewController::showCompose()
{
    auto composer = std::make_shared<QZComposeTaskViewController>();
    std::weak_ptr<QZMyTaskViewController> weak = self();
    // A new task has no row here that could be updated in place, so the list is refreshed instead.
    composer->OnRefresh = [weak] {
        if (auto screen = weak.lock())
            screen->refresh();
    };
    presentOnTop(composer);
}

void QZMyTaskViewController::searchClick()
{
    const Json arguments { { "type", 3 }, { "needShowKeyBoard", true } };
    openViewControllerAnimated(QZPlaceholderViewController::screenOrPlaceholder(std::string(kSearchScreen), arguments, "搜索"), true);
}

void QZMyTaskViewController::viewDidAppear(bool animated)
{
    TwoCardTableViewController::viewDidAppear(animated);
    // Called at each appearance. Nothing here remembers whether the card was shown; that is left
    // to the call and its key.
    showFeatureCard(kFeatureCardTitle, kFeatureCardKey, bundleImage(kFeatureCardImage), kFeatureCardText, "我知道了", nullptr);
}

void QZMyTaskViewController::showHistory()
{
    // A second instance with its own lists and choices. It is marked as history before it opens,
    // so the mark is there when its view loads.
    auto history = std::make_shared<QZMyTaskViewController>();
    history->setIsHistory(true);
    openViewController(history);
}

// --- Rows changed in the detail ---

int QZMyTaskViewController::rowOfTask(const std::string& taskId) const
{
    // Gives the first row with this id, or -1. With ids a, b, c a search for b gives 1 and one for
    // x gives -1. An empty id matches no row, not even one whose own id reads as empty.
    const auto& items = activities(0);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!taskId.empty() && jsonStringAtPath(items[i], "id") == taskId)
            return int(i);
    return -1;
}

// Replaces the row's JSON with the task's serialized form. The loop does not stop at the first
// match, so a task listed twice is updated in both rows. The table is not touched: the caller
// reloads it.
void QZMyTaskViewController::updateTaskListWithNewTask(const std::shared_ptr<QRBTask>& task)
{
    if (!task || !task->isValid())
        return;
    const auto& items = activities(0);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (jsonStringAtPath(items[i], "id") == task->objectId())
            replaceActivityAt(0, int(i), task->serializedDictionary());
}

// Takes the row out of the data first and out of the table after that, since the table's row count
// has to agree with the data when a deletion is animated. The result is true only if a row was
// removed; another table than the first is refused before the data changes.
bool QZMyTaskViewController::delTableRows(int row, const std::shared_ptr<platform::TableView>& table)
{
    if (!table || table != firstTableView() || !removeActivityAt(0, row))
        return false;
    // Deleting one of three rows slides it out and leaves two; deleting the only row reloads the
    // whole table without the animation.
    if (activities(0).empty())
        table->reloadData();
    else
        table->deleteRows({ platform::IndexPath { 0, row } }, platform::TableViewRowAnimation::Right);
    return true;
}

// --- Building ---

void QZMyTaskViewController::viewDidLoad()
{
    TwoCardTableViewController::viewDidLoad();
    // Names and types are lists in step, and the starting status is entry 0 of both. That is also
    // the left button, which buildStatusButtons() makes the active one.
    activityNames = { mytasks::kStatusNames.begin(), mytasks::kStatusNames.end() };
    activityTypes = { mytasks::kStatusTypes.begin(), mytasks::kStatusTypes.end() };
    activityName = mytasks::kStatusNames[0];
    activityType = mytasks::kStatusTypes[0];
    taskType_ = mytasks::kFilterTypes[0];
    // Comes after the choices above, because the strip's titles are made from activityName.
    buildTableHeader();
    buildStatusButtons();
}

void QZMyTaskViewController::viewDidLayoutSubviews()
{
    // The base lays out its two cards first and the frames set below replace that, so this call
    // has to stay in front.
    TwoCardTableViewController::viewDidLayoutSubviews();
    // Only the first list is used: it takes the whole space under the
    // search field, without its card header (the status is in the bar).
    auto card = firstCardView();
    auto table = firstTableView();
    if (!card || !table)
        return;
    if (auto second = secondCardView())
        second->setHidden(true);
    if (auto header = firstButton())
        header->setHidden(true);
    const auto box = view()->bounds();
    const double top = searchBar() ? kSearchBarHeight : 0;
    // The card comes before the table, which takes its height from the card. The lower bound of
    // zero covers a view that is shorter than the search field.
    card->setFrame({ 0, top, box.width(), std::max(0.0, box.height() - top) });
    table->setFrame({ 0, 0, box.width(), card->bounds().height() });
}

void QZMyTaskViewController::buildTableHeader()
{
    const double width = platform::Screen::main().width();
    auto header = std::make_shared<platform::View>(platform::Rect(0, 0, width, kFilterStripHeight));
    header->setBackgroundColor(platform::Color::rgb(242, 244, 248));
    segmentParentView_ = std::make_shared<platform::View>(platform::Rect(0, 0, width, kFilterStripHeight));
    header->addSubview(segmentParentView_);
    selectionList_ = std::make_shared<HLHorizontalSelectionList>(platform::Rect(0, 0, width, kFilterStripHeight));
    // The inset shrinks with the screen: a width of 375 gives (375 - 265) / 8 = 13.75, a width of
    // 320 gives 6.875.
    selectionList_->buttonInset = (width - 265) / 8;
    selectionList_->setAccessibilityIdentifier("myTaskFilters");
    std::weak_ptr<QZMyTaskViewController> weak = self();
    // The strip gets its count and titles by calling these functions, so they are set before
    // reloadData().
    selectionList_->numberOfItems = [] { return mytasks::kFilterCount; };
    selectionList_->titleForItem = [weak](std::size_t index) {
        auto screen = weak.lock();
        return screen ? mytasks::filterTitle(index, screen->activityName) : std::string();
    };
    selectionList_->didSelectButtonWithIndex = [weak](std::size_t index) {
        if (auto screen = weak.lock())
            screen->selectFilter(index);
    };
    segmentParentView_->addSubview(selectionList_);
    selectionList_->reloadData();
    if (auto table = firstTableView()) {
        table->setTableHeaderView(header);
        table->setBackgroundColor(platform::Color::hex(0xF4F6F8));
    }
}

void QZMyTaskViewController::buildStatusButtons()
{
    titleSegmentControl_ = std::make_shared<platform::View>(platform::Rect(0, 0, 2 * kStatusButtonWidth, kStatusButtonHeight));
    titleSegmentControl_->setAccessibilityIdentifier("myTaskStatus");
    std::weak_ptr<QZMyTaskViewController> weak = self();
    // Makes one button and its underline, placed by index: index 1 gives a button from 80 to 160
    // and a line from 100 to 140. The button is the result and the line goes out through the
    // reference.
    auto make = [&](std::size_t index, std::shared_ptr<platform::View>& underline) {
        auto button = std::make_shared<platform::Button>(
            platform::Rect(double(index) * kStatusButtonWidth, 0, kStatusButtonWidth, kStatusButtonHeight));
        // The title doubles as the status name that titleSegmentControlValueChanged() hands to the
        // base, so it has to stay equal to an entry of activityNames.
        button->setTitle(mytasks::kStatusNames[index]);
        button->titleLabel()->setFont(platform::Font::systemFont(16));
        // The button owns its handler, so a strong hold on itself would never let it go.
        std::weak_ptr<platform::Button> weakButton = button;
        button->addTarget(platform::ControlEvent::TouchUpInside, [weak, weakButton](platform::Control&) {
            auto screen = weak.lock();
            auto tapped = weakButton.lock();
            if (screen && tapped)
                screen->titleSegmentControlValueChanged(tapped);
        });
        underline = std::make_shared<platform::View>(
            platform::Rect(double(index) * kStatusButtonWidth + 20, kStatusButtonHeight - 2, kStatusButtonWidth - 40, 2));
        underline->setBackgroundColor(platform::Color::whiteColor());
        titleSegmentControl_->addSubview(button);
        titleSegmentControl_->addSubview(underline);
        return button;
    };
    left_ = make(0, bottomWhiteLineLeft_);
    right_ = make(1, bottomWhiteLineRight_);
    active_ = left_;
    paintStatusButtons();
}

void QZMyTaskViewController::paintStatusButtons()
{
    // One comparison drives both colours and both lines, so exactly one button looks active.
    // active_ has to be set before this runs.
    const bool leftActive = active_ == left_;
    left_->setTitleColor(leftActive ? platform::Color::whiteColor() : kInactiveStatusTitle);
    right_->setTitleColor(leftActive ? kInactiveStatusTitle : platform::Color::whiteColor());
    bottomWhiteLineLeft_->setHidden(!leftActive);
    bottomWhiteLineRight_->setHidden(leftActive);
}

void QZMyTaskViewController::placeStatusButtons()
{
    auto navigation = navigationController();
    // On a narrow screen the buttons go into the bar itself, added first because centring needs a
    // superview. On a wider one, or without a navigation controller, they become the item's title
    // view.
    if (platform::Screen::main().width() < kNarrowScreenWidth && navigation) {
        auto bar = navigation->navigationBar();
        bar->addSubview(titleSegmentControl_);
        centerInSuperview(*titleSegmentControl_, true, true);
    } else {
        navigationItem().setTitleView(titleSegmentControl_);
    }
}

void QZMyTaskViewController::viewWillAppear(bool animated)
{
    TwoCardTableViewController::viewWillAppear(animated);
    // Repeated at each appearance, because viewWillDisappear() takes the buttons out again when
    // they sit in the bar itself.
    placeStatusButtons();
}

void QZMyTaskViewController::viewWillDisappear(bool animated)
{
    // In the bar itself the buttons would stay over the next screen.
    if (titleSegmentControl_ && navigationItem().titleView() != titleSegmentControl_)
        titleSegmentControl_->removeFromSuperview();
    TwoCardTableViewController::viewWillDisappear(animated);
}

// --- Status and filter ---

void QZMyTaskViewController::titleSegmentControlValueChanged(const std::shared_ptr<platform::Button>& button)
{
    // A tap on the status already shown ends here and loads nothing.
    if (!button || button == active_)
        return;
    active_ = button;
    paintStatusButtons();
    onTapButton(button->title());
    // The filter titles depend on activityName, so they are asked for again after the base has
    // been given the new status.
    selectionList_->reloadData();
}

void QZMyTaskViewController::selectFilter(std::size_t index)
{
    if (index >= mytasks::kFilterCount)
        return;
    // Set before onTapButton(), since the request parameters read it. The status name is passed on
    // unchanged, so only the filter differs in the new load.
    taskType_ = mytasks::kFilterTypes[index];
    // The strip is moved only if it shows another filter than the one asked for.
    if (selectionList_->selectedButtonIndex() != index)
        selectionList_->setSelectedButtonIndex(index);
    // The base empties both lists and reloads for the status it shows.
    onTapButton(activityName);
}

/*
 * Lists approval flows and reports the chosen one through refreshTitle_. The list in items_ is
 * filled by loadFlows and changed by addCreatedFlow and deleteFlowAt; the table's rows are those
 * items plus, outside manage mode, a final create row. Whether the screen is managing is kept only
 * in the table's editing flag, so that flag must be set before a reload. Drawing also records
 * state: cellForRow notes the marked row and the system flow, which deletion and viewDidDisappear
 * use later.
 */
#include "approvals/ApprovalBPMTableView.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "approvals/ApprovalFlowCell.h"
#include "approvals/ReviewDetailVC.h"
#include "approvals/ReviewRequests.h"
#include "approvals/addReviewsTableView.h"
#include "baseViewController/NavigationAddition.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableViewCell.h"

ApprovalBPMTableView::ApprovalBPMTableView()
    : systDict_(std::make_unique<Json>())
    , items_(std::make_unique<Json>(Json::array()))
{
}

ApprovalBPMTableView::~ApprovalBPMTableView()
{
    // The table can outlive the screen, as tableView() hands out shared pointers, so it is
    // detached here. It is null if the view was never loaded.
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
}

int ApprovalBPMTableView::total() const
{
    return static_cast<int>(items_->size());
}

bool ApprovalBPMTableView::isManaging() const
{
    return tableView_ && tableView_->isEditing();
}

void ApprovalBPMTableView::viewDidLoad()
{
    QZViewController::viewDidLoad();
    attachBackButton(*this);
    setTitle(kTitle);
    auto me = std::static_pointer_cast<ApprovalBPMTableView>(sharedFromThis());
    std::weak_ptr<ApprovalBPMTableView> weak = me;
    // The screen owns this button, so the action holds the screen weakly to avoid a cycle.
    manageButton_ = barButtonWithTitle(kManageTitle, [weak](platform::BarButtonItem&) {
        if (auto screen = weak.lock())
            screen->toggleManaging();
    });
    navigationItem().setRightBarButtonItem(manageButton_);
    view()->setBackgroundColor(platform::Color::rgb(244, 246, 248));

    auto bounds = view()->bounds();
    tableView_ = std::make_shared<platform::TableView>(
        platform::Rect { { 10, 10 }, { bounds.width() - 20, bounds.height() - 20 } }, platform::TableViewStyle::Plain);
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableView_->setCornerRadius(8);
    tableView_->setClipsToBounds(true);
    tableView_->setBackgroundColor(platform::Color::rgb(255, 255, 255));
    tableView_->setSeparatorInset({});
    tableView_->setTableFooterView(std::make_shared<platform::View>());
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(me));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(me));
    view()->addSubview(tableView_);

    // This cell is never shown; heightForRow fills it with a flow to measure the row. The create
    // cell below can be a single object because there is at most one such row.
    prototypeCell_ = std::make_shared<ApprovalFlowCell>();
    createApprovalFlowCell_ = std::make_shared<platform::TableViewCell>();
    createApprovalFlowCell_->textLabel()->setText(std::string("+ ") + kCreateTitle);
    createApprovalFlowCell_->textLabel()->setTextColor(platform::Color::rgb(40, 136, 229));
    createApprovalFlowCell_->textLabel()->setFont(platform::Font::systemFont(15));
    loadFlows();
}

void ApprovalBPMTableView::loadFlows()
{
    showGlobalLoading();
    std::weak_ptr<ApprovalBPMTableView> weak = std::static_pointer_cast<ApprovalBPMTableView>(sharedFromThis());
    reviewrequests::loadFlows(type_, approvalId_,
        [weak](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            // Comes before the check for the screen, so the loading indicator goes away even if
            // the user has already left.
            hideGlobalLoading();
            auto screen = weak.lock();
            if (!screen)
                return;
            // On failure the list and the table stay as they were.
            if (message) {
                AlertBox::showMessage(*message, 2);
                return;
            }
            // Only dictionaries are flows: anything else in the list is left out.
            *screen->items_ = Json::array();
            for (const auto& flow : jsonArrayAtPath(data, "items"))
                if (flow.is_object())
                    screen->items_->push_back(flow);
            screen->refresh();
        });
}

// Brings the table and the manage button in line with items_. It does nothing before the view has
// loaded.
void ApprovalBPMTableView::refresh()
{
    if (!tableView_)
        return;
    if (total() > 0) {
        enableManageWhenSeveral();
        tableView_->reloadData();
    } else {
        // With no flows left there is nothing to manage. Editing ends before the reload, because
        // numberOfRows leaves out the create row while the table is editing.
        stopManaging();
        tableView_->reloadData();
    }
}

// Only ever turns the button on, from two flows up, since the first is the system flow and cannot
// be deleted. Turning it off is left to stopManaging.
void ApprovalBPMTableView::enableManageWhenSeveral()
{
    if (total() >= 2)
        manageButton_->setEnabled(true);
}

void ApprovalBPMTableView::stopManaging()
{
    tableView_->setEditing(false, true);
    manageButton_->setEnabled(false);
    manageButton_->setTitle(kManageTitle);
}

// Switches manage mode on or off. Nothing is sent when it ends, although the button then reads
// kSaveTitle: each deletion has already gone to the server by itself.
void ApprovalBPMTableView::toggleManaging()
{
    if (!tableView_)
        return;
    if (!tableView_->isEditing()) {
        manageButton_->setTitle(kSaveTitle);
        tableView_->setEditing(true, true);
        // The reload follows setEditing in both branches, since the row count and the hidden check
        // marks depend on the editing flag.
        tableView_->reloadData();
    } else {
        manageButton_->setTitle(kManageTitle);
        tableView_->setEditing(false, true);
        tableView_->reloadData();
        enableManageWhenSeveral();
    }
}

int ApprovalBPMTableView::numberOfRows(platform::TableView& table, int)
{
    // The create row goes while managing.
    return total() + (table.isEditing() ? 0 : 1);
}

std::shared_ptr<platform::TableViewCell> ApprovalBPMTableView::cellForRow(platform::TableView& table,
    const platform::IndexPath& path)
{
    // Flow rows run from 0 to total() - 1, so with three flows row 3 is the create row.
    if (path.row >= total())
        return createApprovalFlowCell_;
    auto cell = std::dynamic_pointer_cast<ApprovalFlowCell>(table.dequeueReusableCell(ApprovalFlowCell::kIdentifier));
    if (!cell)
        cell = std::make_shared<ApprovalFlowCell>();
    const auto& flow = (*items_)[static_cast<std::size_t>(path.row)];
    cell->setProcessId(processId_);
    cell->setApprovalObject(flow);
    // The test for an empty processId_ matters: a flow without a text id yields an empty id too,
    // and would otherwise be marked when nothing is chosen.
    const bool marked = !processId_.empty() && cell->curProcessId() == processId_;
    cell->setChecked(marked);
    // Remembered for viewDidDisappear. With processId_ "7" and that flow in row 2, slelctSection_
    // becomes 2.
    if (marked)
        slelctSection_ = path.row;
    cell->checkImage()->setHidden(table.isEditing());
    // Row 0 is taken to be the system flow; its id and data are kept as what to fall back on after
    // a deletion.
    if (path.row == 0) {
        systemProcessId_ = cell->curProcessId();
        *systDict_ = flow;
    }
    return cell;
}

// Measures a flow row with the prototype cell at the table's full width and adds 1. A title 36
// high needs 36 + 24 = 60, so the row is 61; a one-line title 18 high gets the minimum of 44, so
// 45.
std::optional<double> ApprovalBPMTableView::heightForRow(platform::TableView& table, const platform::IndexPath& path)
{
    if (path.row >= total())
        return kCreateRowHeight;
    prototypeCell_->setApprovalObject((*items_)[static_cast<std::size_t>(path.row)]);
    return prototypeCell_->fittingHeight(table.bounds().width()) + 1;
}

// Rows can be edited only in manage mode, and the create row never. Row 0 does pass here;
// commitEditingStyle is what refuses to delete it.
bool ApprovalBPMTableView::canEditRow(platform::TableView& table, const platform::IndexPath& path)
{
    return table.isEditing() && path.row < total();
}

void ApprovalBPMTableView::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    if (table.isEditing())
        return;
    // Set for a tap on a flow and on the create row alike, so that viewDidDisappear does not hand
    // back the marked flow as well, including when the editor covers this screen.
    selectDid_ = true;
    if (path.row < total()) {
        // The choice is reported before the screen closes.
        if (refreshTitle_)
            refreshTitle_((*items_)[static_cast<std::size_t>(path.row)]);
        popOrDismissTop(true);
        return;
    }
    auto editor = std::make_shared<addReviewsTableView>();
    editor->setType(type_);
    std::weak_ptr<ApprovalBPMTableView> weak = std::static_pointer_cast<ApprovalBPMTableView>(sharedFromThis());
    editor->setRefresh([weak](const Json& flow) {
        if (auto screen = weak.lock())
            screen->addCreatedFlow(flow);
    });
    presentOnTop(editor);
}

// Appends the new flow, which keeps the system flow in row 0, and reports it as the choice
// straight away; this screen is not closed here. Anything but an object is ignored, so items_
// holds only objects.
void ApprovalBPMTableView::addCreatedFlow(const Json& flow)
{
    if (!flow.is_object())
        return;
    items_->push_back(flow);
    refresh();
    if (refreshTitle_)
        refreshTitle_(flow);
}

void ApprovalBPMTableView::commitEditingStyle(platform::TableView&, platform::TableViewCellEditingStyle style,
    const platform::IndexPath& path)
{
    if (style != platform::TableViewCellEditingStyle::Delete || path.row >= total())
        return;
    if (path.row == 0) {
        AlertBox::showMessage(kSystemUndeletable, 2);
        return;
    }
    deleteFlowAt(path.row);
}

void ApprovalBPMTableView::deleteFlowAt(int row)
{
    // One delete at a time: the rows below move up when it lands.
    if (deleting_)
        return;
    // A copy, because the reply comes later and the list may have changed by then. The callback
    // looks the flow up by value instead of trusting the old row number.
    const Json flow = (*items_)[static_cast<std::size_t>(row)];
    deleting_ = true;
    showGlobalLoading();
    std::weak_ptr<ApprovalBPMTableView> weak = std::static_pointer_cast<ApprovalBPMTableView>(sharedFromThis());
    reviewrequests::deleteFlow(type_, jsonStringAtPath(flow, "id"),
        [weak, flow](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            hideGlobalLoading();
            auto screen = weak.lock();
            if (!screen)
                return;
            // Cleared before the result is examined, so that a failed deletion does not block
            // later ones.
            screen->deleting_ = false;
            if (message) {
                AlertBox::showMessage(*message, 2);
                return;
            }
            auto& items = *screen->items_;
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (items[i] == flow) {
                    // The item goes before its row is removed, so that numberOfRows already gives
                    // the lower count when the table asks. Of several equal flows only the first
                    // is removed, because of the break.
                    items.erase(i);
                    screen->tableView_->deleteRows({ platform::IndexPath { 0, static_cast<int>(i) } },
                        platform::TableViewRowAnimation::Left);
                    break;
                }
            }
            screen->refresh();
            // Has to precede the next assignment: the detail screen is given the process id in use
            // until now, together with the system flow that replaces it.
            if (auto detail = screen->reviewVC_.lock())
                detail->delProcessID(screen->processId_, *screen->systDict_);
            screen->processId_ = screen->systemProcessId_;
            screen->slelctSection_ = 0;
            // Needed after the refresh above, because processId_ has changed since and the check
            // mark is drawn from it.
            screen->tableView_->reloadData();
        });
}

void ApprovalBPMTableView::viewDidDisappear(bool animated)
{
    QZViewController::viewDidDisappear(animated);
    // Gone from the stack without a tap: hand back the marked flow, or none.
    if (!refreshTitle_ || selectDid_)
        return;
    // Disappearing can also mean being covered by another screen. If this one is still in the
    // navigation stack it has not been left, and nothing is reported.
    if (auto navigation = navigationController()) {
        const auto& stack = navigation->viewControllers();
        if (std::any_of(stack.begin(), stack.end(), [this](const auto& screen) { return screen.get() == this; }))
            return;
    }
    // Makes sure that a later disappearance does not report a second time.
    selectDid_ = true;
    if (total() == 0) {
        refreshTitle_(Json());
        return;
    }
    // Falls back to row 0 if the remembered row no longer exists: with slelctSection_ 4 and three
    // flows the index is 0. It is also 0 when no row was ever marked.
    auto index = static_cast<std::size_t>(slelctSection_ < total() ? slelctSection_ : 0);
    refreshTitle_((*items_)[index]);
}

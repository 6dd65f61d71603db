/*
 * Runs the contract's plan and record lists: the base class builds the table, starts loads and
 * handles their outcome, and the two subclasses fetch, keep and show their own rows. Each load
 * takes a new number, and replies carrying an older one are dropped. A current reply goes first to
 * the subclass, which stores the rows, and then through `done` to the base, which redraws the
 * table and the empty page. The list's change notification starts the same path again, and a
 * tapped row opens its editor.
 */
#include "crm/sales/CrmContractPaymentTableViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/views/CrmColors.h"
#include "crm/sales/CrmContract.h"
#include "crm/sales/CrmContractDic.h"
#include "crm/sales/CrmContractPaymentPlan.h"
#include "crm/sales/CrmContractPaymentPlanInfoController.h"
#include "crm/sales/CrmContractPaymentPlanTableViewCell.h"
#include "crm/sales/CrmContractPaymentPlanTableViewController.h"
#include "crm/sales/CrmContractPaymentRecord.h"
#include "crm/sales/CrmContractPaymentRecordInfoController.h"
#include "crm/sales/CrmContractPaymentRecordTableViewCell.h"
#include "crm/sales/CrmContractPaymentRecordTableViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/MainScreen.h"

CrmContractPaymentTableViewController::~CrmContractPaymentTableViewController()
{
    // Matches the addObserver() call in viewDidLoad(), which registers under `this`; the entry
    // must not outlive the object.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void CrmContractPaymentTableViewController::setContract(const std::shared_ptr<CrmContract>& contract)
{
    // The copy keeps later changes to the caller's contract out of this list. Null clears the
    // contract, and loadData() then does nothing.
    contract_ = contract ? contract->copyContract() : nullptr;
}

void CrmContractPaymentTableViewController::loadView()
{
    auto view = std::make_shared<platform::View>(platform::MainScreen::bounds());
    view->setBackgroundColor(kCrmBackgroundColor);
    tableView_ = std::make_shared<platform::TableView>(view->bounds(), platform::TableViewStyle::Plain);
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    tableView_->setBackgroundColor(kCrmBackgroundColor);
    // Same value as heightForRow() and the record cell's kRowHeight; change them together.
    tableView_->setRowHeight(102);
    view->addSubview(tableView_);
    setView(view);
}

void CrmContractPaymentTableViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    // shared_from_this() needs the controller to be owned by a shared_ptr already, so it cannot be
    // created on the stack.
    auto self = std::static_pointer_cast<CrmContractPaymentTableViewController>(shared_from_this());
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    loadData();
    // The observer holds a weak pointer, so the notification centre does not keep a closed list
    // alive.
    std::weak_ptr<CrmContractPaymentTableViewController> weak = self;
    platform::NotificationCenter::defaultCenter().addObserver(this, changedName(), [weak](const platform::Notification&) {
        if (auto list = weak.lock())
            list->refresh();
    });
}

void CrmContractPaymentTableViewController::loadData()
{
    // A contract without an id has nothing to ask for. This check also lets the request()
    // overrides dereference contract() directly.
    if (!contract_ || !contract_->contractId())
        return;
    // The number must go up before request() runs, since the overrides read it back through
    // latestLoad(). For example, if a notification starts load 2 while load 1 is pending,
    // latestLoad_ is 2 and the late reply to load 1 is ignored, whether it succeeded or failed.
    const std::uint64_t load = ++latestLoad_;
    std::weak_ptr<CrmContractPaymentTableViewController> weak
        = std::static_pointer_cast<CrmContractPaymentTableViewController>(shared_from_this());
    request(
        [weak, load] {
            auto self = weak.lock();
            if (!self || !self->isLatest(load))
                return;
            // By now the subclass has stored its rows, so the reload and the count() test in
            // setupBlankView() see the new data. An empty result also counts as loaded.
            self->loaded_ = true;
            self->tableView_->reloadData();
            self->setupBlankView();
            hideHudInView(self->view());
        },
        [weak, load](const std::string& message) {
            auto self = weak.lock();
            if (!self || !self->isLatest(load))
                return;
            // A failed load leaves the rows and loaded_ as they were, so a failed refresh keeps
            // the earlier list on screen. An empty message ends the load without an alert.
            hideHudInView(self->view());
            if (!message.empty())
                AlertBox::showMessage(message, 2);
        });
}

void CrmContractPaymentTableViewController::setupBlankView()
{
    // The background view has to be removed once rows arrive, or the empty page would stay behind
    // them.
    if (count() > 0) {
        tableView_->setBackgroundView(nullptr);
        return;
    }
    CrmUtil::addBlankBackgroundView(*tableView_, kEmptyTitle, kEmptyText, bundleImage("crm_contract_detail_blank"), 40);
}

// --- Plans ---

void CrmContractPaymentPlanTableViewController::request(std::function<void()> done,
    std::function<void(const std::string&)> failed)
{
    std::weak_ptr<CrmContractPaymentPlanTableViewController> weak
        = std::static_pointer_cast<CrmContractPaymentPlanTableViewController>(shared_from_this());
    // Reads the number loadData() has just assigned, so that the reply can be matched to it.
    const auto load = latestLoad();
    CrmContractDic::contractPlanForContractId(contract()->contractId(),
        [weak, load, done](const std::vector<std::shared_ptr<CrmContractPaymentPlan>>& plans, const Json&) {
            auto self = weak.lock();
            // The test in the base class's `done` would come too late: loadSuccess() runs before
            // it, and an outdated reply would already have replaced the newer rows.
            if (!self || !self->isLatest(load))
                return;
            self->loadSuccess(plans);
            done();
        },
        [failed](const std::string& message, const std::string&) { failed(message); });
}

void CrmContractPaymentPlanTableViewController::loadSuccess(const std::vector<std::shared_ptr<CrmContractPaymentPlan>>& plans)
{
    contractPlans_.clear();
    contractPlans_.insert(contractPlans_.end(), plans.begin(), plans.end());
}

std::vector<std::string> CrmContractPaymentPlanTableViewController::stages() const
{
    std::vector<std::string> out;
    for (const auto& plan : contractPlans_)
        out.push_back(plan->stage());
    return out;
}

std::shared_ptr<platform::TableViewCell> CrmContractPaymentPlanTableViewController::cellForRow(platform::TableView& table,
    const platform::IndexPath& path)
{
    // Null when no cell can be reused or it is of another class; a new cell is then made.
    auto cell = std::dynamic_pointer_cast<CrmContractPaymentPlanTableViewCell>(
        table.dequeueReusableCell(CrmContractPaymentPlanTableViewCell::kIdentifier));
    if (!cell)
        cell = std::make_shared<CrmContractPaymentPlanTableViewCell>();
    const auto row = static_cast<std::size_t>(path.row);
    // A row beyond the data sets null, so a reused cell does not keep the plan it showed before.
    // setup() follows because the cell has to be refilled each time.
    cell->setContractPlan(row < contractPlans_.size() ? contractPlans_[row] : nullptr);
    cell->setup();
    return cell;
}

void CrmContractPaymentPlanTableViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    const auto row = static_cast<std::size_t>(path.row);
    // The row is checked again because the index comes from the table, while the vector changes
    // with each accepted load.
    if (row >= contractPlans_.size())
        return;
    auto editor = std::make_shared<CrmContractPaymentPlanInfoController>();
    editor->setPlan(contractPlans_[row]);
    openViewController(editor);
    trackEvent("M10265");
}

// --- Records ---

void CrmContractPaymentRecordTableViewController::request(std::function<void()> done,
    std::function<void(const std::string&)> failed)
{
    std::weak_ptr<CrmContractPaymentRecordTableViewController> weak
        = std::static_pointer_cast<CrmContractPaymentRecordTableViewController>(shared_from_this());
    const auto load = latestLoad();
    CrmContractDic::contractRecordForContractId(contract()->contractId(),
        [weak, load, done](const std::vector<std::shared_ptr<CrmContractPaymentRecord>>& records, const Json&) {
            auto self = weak.lock();
            // As for the plans, an outdated reply must be stopped before it touches
            // contractRecords_.
            if (!self || !self->isLatest(load))
                return;
            self->loadSuccess(records);
            done();
        },
        [failed](const std::string& message, const std::string&) { failed(message); });
}

void CrmContractPaymentRecordTableViewController::loadSuccess(
    const std::vector<std::shared_ptr<CrmContractPaymentRecord>>& records)
{
    // Copies the pointers, not the records, so the list shares the record objects with the reply.
    contractRecords_ = records;
}

std::vector<std::string> CrmContractPaymentRecordTableViewController::stages() const
{
    std::vector<std::string> out;
    for (const auto& record : contractRecords_)
        out.push_back(record->stage());
    return out;
}

std::shared_ptr<platform::TableViewCell> CrmContractPaymentRecordTableViewController::cellForRow(
    platform::TableView& table, const platform::IndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<CrmContractPaymentRecordTableViewCell>(
        table.dequeueReusableCell(CrmContractPaymentRecordTableViewCell::kIdentifier));
    if (!cell)
        cell = std::make_shared<CrmContractPaymentRecordTableViewCell>();
    const auto row = static_cast<std::size_t>(path.row);
    // Null for a row beyond the data clears the record left in a reused cell.
    cell->setContractRecord(row < contractRecords_.size() ? contractRecords_[row] : nullptr);
    cell->setup();
    return cell;
}

void CrmContractPaymentRecordTableViewController::didSelectRow(platform::TableView& table,
    const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    const auto row = static_cast<std::size_t>(path.row);
    if (row >= contractRecords_.size())
        return;
    auto editor = std::make_shared<CrmContractPaymentRecordInfoController>();
    // The editor copies the record, so the row keeps its old values until a change notification
    // reloads the list.
    editor->setRecord(contractRecords_[row]);
    openViewController(editor);
    trackEvent("M10266");
}

/*
 * Lets the user pick one opportunity from a list and hands the answer to a delegate, a block or
 * both. A picker is usually made from a request, which fills in customer, earlier choice, block
 * and title before the view loads. Loading the view then starts the fetch, and loadSuccess marks
 * the earlier choice once the records are in opps_. A tap compares ids with that choice to decide
 * between a record and nullptr; with a block set, the picker also closes itself and ignores later
 * taps.
 */
#include "crm/sales/CrmChooseOpportunityController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/views/CrmColors.h"
#include "crm/sales/CrmOpportunity.h"
#include "crm/sales/CrmOpportunityCell.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

std::shared_ptr<CrmChooseOpportunityController> CrmChooseOpportunityController::controllerWithRequest(
    const CrmChooseOpportunityRequest& request)
{
    auto picker = std::make_shared<CrmChooseOpportunityController>();
    // The customer made here holds nothing but its id. Without an id none is set.
    if (request.customerId)
        picker->setCustomer(std::make_shared<CrmCustomer>(Json { { "id", *request.customerId } }));
    picker->setSelectedOpportunity(request.selected);
    picker->setChosen(request.chosen);
    if (!request.title.empty())
        picker->setTitle(request.title);
    return picker;
}

void CrmChooseOpportunityController::registerScreen()
{
    ScreenFactoryRegistry::registerFactory<CrmChooseOpportunityRequest>(kClassName,
        [](const CrmChooseOpportunityRequest& request) { return controllerWithRequest(request); });
}

CrmChooseOpportunityController::CrmChooseOpportunityController()
{
    searchParam_.searchMode = kAllMode;
}

void CrmChooseOpportunityController::setSelectedOpportunity(std::shared_ptr<CrmOpportunity> opportunity)
{
    selectedOpportunity_ = std::move(opportunity);
    // Before the picker is on a navigation stack nothing is marked here; loadSuccess does it
    // later.
    if (navigationController())
        initSelected();
}

void CrmChooseOpportunityController::loadView()
{
    CrmOpportunityBaseController::loadView();
    // No search here.
    tableView_->setTableHeaderView(nullptr);
    // The base class must have run first, since the table is used unchecked here.
    searchBar_.reset();
}

void CrmChooseOpportunityController::viewDidLoad()
{
    CrmOpportunityBaseController::viewDidLoad();
    if (title().empty())
        setTitle("选择机会");
    showIndicator();
    refreshData();
}

void CrmChooseOpportunityController::initSelected()
{
    if (!tableView_)
        return;
    for (const auto& path : tableView_->indexPathsForSelectedRows())
        tableView_->deselectRow(path, false);
    const auto chosenId = selectedOpportunity_ ? selectedOpportunity_->opportunityId() : std::nullopt;
    // This return matters: two empty ids compare equal, so going on would mark every record that
    // has no id.
    if (!chosenId)
        return;
    // Rows of section 0 follow the order of opps_. The loop does not stop at a match, so a record
    // listed twice is marked twice.
    for (std::size_t row = 0; row < opps_.size(); ++row)
        if (opps_[row] && opps_[row]->opportunityId() == chosenId)
            tableView_->selectRow(platform::IndexPath { 0, static_cast<int>(row) }, false, platform::TableViewScrollPosition::None);
}

void CrmChooseOpportunityController::loadSuccess()
{
    initSelected();
    hideIndicator();
    setupListBlankPage();
}

void CrmChooseOpportunityController::configCell(CrmOpportunityCell& cell, platform::TableView& table,
    const platform::IndexPath& path)
{
    CrmOpportunityBaseController::configCell(cell, table, path);
    cell.setShowsCheckBox(true);
    const auto& record = cell.opportunity();
    if (!record)
        return;
    const std::string customerName = record->customerName();
    // The label is set even when both names are empty, so a reused cell does not keep an earlier
    // row's customer.
    cell.oppStatus()->setText(!customerName.empty() ? customerName : customer_ ? customer_->name() : std::string());
}

void CrmChooseOpportunityController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    auto record = opportunityForIndexPath(table, path);
    if (!record || reported_)
        return;
    // Ids compare as whole numbers: "5" and 5 are the same opportunity.
    const auto chosenId = selectedOpportunity_ ? selectedOpportunity_->opportunityId() : std::nullopt;
    // With 5 chosen, a tap on 5 answers nullptr and a tap on 7 answers record 7. The choice itself
    // is not updated here; a delegate that keeps the picker open has to call
    // setSelectedOpportunity.
    const bool again = chosenId && record->opportunityId() == chosenId;
    const std::shared_ptr<CrmOpportunity> answer = again ? nullptr : record;
    if (auto d = delegate())
        d->crmChooseOpportunityControllerSelectedOpportunity(*this, answer);
    if (!chosen_)
        return;
    reported_ = true;
    // Closing can release the last owner of the picker, so the block is copied first and no member
    // is touched after close().
    auto chosen = chosen_;
    close();
    chosen(answer);
}

void CrmChooseOpportunityController::close()
{
    auto navigation = navigationController();
    // Pops only when this screen is on top with another beneath it. As the root of a stack it is
    // dismissed if it was presented; otherwise it stays.
    if (navigation && navigation->topViewController().get() == this && navigation->viewControllers().size() > 1) {
        navigation->popViewController(true);
        return;
    }
    if (presentingViewController())
        dismissViewController(true);
}

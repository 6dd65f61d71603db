/*
 * Shows opportunity records in a table with a search bar, loads them from the server, filters them
 * by name and deletes them. loadOpps sends either the customer's request or the paged query; an
 * accepted reply goes through showOpps, which updates opps_ and the paging offset and then calls
 * the loadSuccess hook. Both tables share one data source and delegate, so the row methods first
 * find out which table is asking and then read searchOpps_ or opps_. Replies reach the screen
 * through weak pointers, and list replies must also match round_. The object must be owned by a
 * shared_ptr before its view loads.
 */
#include "crm/sales/CrmOpportunityBaseController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/categories/StringAdditions.h"
#include "SDK/customViews/AlertBox.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/views/CrmColors.h"
#include "crm/sales/CrmOpportunity.h"
#include "crm/sales/CrmOpportunityCell.h"
#include "crm/sales/CrmOpportunityDic.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ValueControls.h"

CrmOpportunityBaseController::CrmOpportunityBaseController() = default;

CrmOpportunityBaseController::~CrmOpportunityBaseController()
{
    // Subclasses register with this object's address as the observer key, so no registration may
    // outlive it.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void CrmOpportunityBaseController::setCustomer(const std::shared_ptr<CrmCustomer>& customer)
{
    // The rights that loadOpps stores with setOperations go to this copy, not to the caller's
    // object. Null clears the customer, and loadOpps then uses the paged query. Nothing is loaded
    // here; the caller refreshes.
    customer_ = customer ? std::dynamic_pointer_cast<CrmCustomer>(customer->copyWithZone()) : nullptr;
}

// --- Screen ---

void CrmOpportunityBaseController::loadView()
{
    const auto frame = platform::MainScreen::bounds();
    auto view = std::make_shared<platform::View>(frame);
    view->setBackgroundColor(kCrmBackgroundColor);
    tableView_ = std::make_shared<platform::TableView>(view->bounds(), platform::TableViewStyle::Plain);
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    tableView_->setAccessibilityIdentifier("crmOpportunityTable");
    view->addSubview(tableView_);
    searchBar_ = std::make_shared<platform::SearchBar>(platform::Rect(0, 0, frame.width(), 44));
    searchBar_->setPlaceholder("搜索");
    searchBar_->setAccessibilityIdentifier("crmOpportunitySearchBar");
    // As the table's header, the search bar scrolls away with the rows and counts towards the
    // height above them.
    tableView_->setTableHeaderView(searchBar_);
    setView(view);
}

void CrmOpportunityBaseController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    // shared_from_this needs an owning shared_ptr, so this wiring cannot be done in the
    // constructor.
    auto self = std::static_pointer_cast<CrmOpportunityBaseController>(shared_from_this());
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    tableView_->setBackgroundColor(kCrmBackgroundColor);
    tableView_->setRowHeight(kRowHeight);
    // Registered with this table only, which is why cellForRow dequeues from it for the search
    // results as well.
    tableView_->registerCell(CrmOpportunityCell::kReuseIdentifier, [] { return std::make_shared<CrmOpportunityCell>(); });
    // Without a search bar searchDisplay_ stays null; the other methods test it before use and
    // then work on the main list alone.
    if (!searchBar_)
        return;
    searchDisplay_ = platform::SearchDisplayController::create(searchBar_, self);
    searchDisplay_->setDelegate(std::static_pointer_cast<platform::SearchDisplayDelegate>(self));
    searchDisplay_->setSearchBarDelegate(std::static_pointer_cast<platform::SearchBarDelegate>(self));
    // The results table gets the same data source and delegate as the main one; isResultsTable
    // tells the two apart.
    searchDisplay_->setSearchResultsDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    searchDisplay_->setSearchResultsDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    auto results = searchDisplay_->searchResultsTableView();
    results->setRowHeight(kRowHeight);
    results->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    results->setBackgroundColor(kCrmBackgroundColor);
    results->setTableFooterView(std::make_shared<platform::View>());
    results->setAccessibilityIdentifier("crmOpportunitySearchResults");
}

void CrmOpportunityBaseController::showIndicator()
{
    // The flag is no counter: several shows are ended by one hide. Before the view is loaded it
    // stays false, so a later hideIndicator does nothing.
    if (indicatorShown_ || !isViewLoaded())
        return;
    indicatorShown_ = true;
    showHudInView(view());
}

void CrmOpportunityBaseController::hideIndicator()
{
    if (!indicatorShown_)
        return;
    indicatorShown_ = false;
    hideHudInView(view());
}

void CrmOpportunityBaseController::reloadTables()
{
    if (tableView_)
        tableView_->reloadData();
    // The results table shows searchOpps_, which matters only while a search is open.
    if (searchDisplay_ && searchDisplay_->isActive())
        searchDisplay_->searchResultsTableView()->reloadData();
}

void CrmOpportunityBaseController::setupListBlankPage()
{
    if (!tableView_)
        return;
    if (opps_.empty()) {
        CrmUtil::addBlankBackgroundView(*tableView_, "暂无机会", "这里还没有内容哦~", bundleImage("crm_opportunity_blank"), 80);
        return;
    }
    // Records are held again, so a background view left from the empty state has to go.
    tableView_->setBackgroundView(nullptr);
    tableView_->setBackgroundColor(kCrmBackgroundColor);
}

// --- Loading ---

void CrmOpportunityBaseController::loadOpps(bool refresh)
{
    // The held records stay on screen until the reply arrives; showOpps then replaces them and
    // sets the offset anew.
    if (refresh)
        searchParam_.offset = 0;
    // Tested before loading_, so typing keeps filtering even while a page is on its way.
    if (searchDisplay_ && searchDisplay_->isActive()) {
        searchOppsByName();
        return;
    }
    // More rows wait for the page on its way; a refresh overtakes it.
    if (!refresh && loading_)
        return;
    // A refresh starts a new round, while a further page keeps the current one. If a page is sent
    // in round 4 and a refresh raises it to 5, the page's reply finds 4 != 5 and is dropped.
    const std::uint64_t round = refresh ? ++round_ : round_;
    auto weak = weakAs<CrmOpportunityBaseController>();
    if (customer_) {
        const auto customerId = customer_->customerId();
        if (!customerId) {
            // A refresh has already raised round_, so the reply it overtook will no longer clear
            // loading_. It is cleared here, or later pages would be refused.
            loading_ = false;
            hideIndicator();
            return;
        }
        loading_ = true;
        CrmOpportunityDic::opportunityForCustomerIdFromRemote(customerId,
            [weak, round](const CrmOpportunityList& records, const Json& operations) {
                auto self = weak.lock();
                // The screen may be gone, or a newer refresh may own loading_ by now; a stale
                // reply must leave both the flag and the list alone.
                if (!self || round != self->round_)
                    return;
                self->loading_ = false;
                // Entries that are not strings are skipped, and the codes replace the earlier ones
                // even when none remain. They are set before showOpps because its loadSuccess hook
                // may ask the customer for its rights.
                std::vector<std::string> codes;
                for (const auto& code : operations)
                    if (code.is_string())
                        codes.push_back(code.get<std::string>());
                self->customer_->setOperations(codes);
                // The customer's whole list comes at once: it replaces.
                self->showOpps(records, true);
            },
            [weak, round](const std::string& message, const std::string&) {
                // A failure from an overtaken round is dropped silently, since the newer request
                // will report for itself.
                if (auto self = weak.lock(); self && round == self->round_)
                    self->loadFailed(message, true);
            });
        return;
    }
    loading_ = true;
    // The request keeps its own copy: a change of mode or offset meanwhile
    // belongs to the next request.
    const CrmOpportunitySearchParam query = searchParam_;
    CrmOpportunityDic::opportunitiesFormRemote(query,
        [weak, round, refresh](const CrmOpportunityList& records) {
            auto self = weak.lock();
            if (!self || round != self->round_)
                return;
            self->loading_ = false;
            self->showOpps(records, refresh);
        },
        [weak, round](const std::string& message, const std::string&) {
            if (auto self = weak.lock(); self && round == self->round_)
                self->loadFailed(message, false);
        });
}

// Ends the loading state and picks the message: the server's text if there is one, otherwise
// kLoadError for the paged query and nothing for a customer's list. The records already held are
// kept.
void CrmOpportunityBaseController::loadFailed(const std::string& message, bool customerFeed)
{
    loading_ = false;
    hideIndicator();
    stopLoadMore();
    if (!message.empty())
        AlertBox::showMessage(message, kMessageSeconds);
    else if (!customerFeed)
        AlertBox::showMessage(kLoadError, kMessageSeconds);
}

void CrmOpportunityBaseController::showOpps(const CrmOpportunityList& records, bool refresh)
{
    if (refresh)
        opps_.clear();
    for (const auto& record : records)
        if (record)
            opps_.push_back(record);
    // The offset follows the records held, null ones having been left out: with 20 held and 15
    // added it becomes 35, where the next page starts.
    searchParam_.offset = static_cast<std::int64_t>(opps_.size());
    if (tableView_)
        tableView_->reloadData();
    // A screen can put up its right button disabled, as CrmOpportunityController does with Add;
    // the first list taken, even an empty one, enables it.
    if (auto right = navigationItem().rightBarButtonItem(); right && !right->isEnabled())
        right->setEnabled(true);
    // Called last, so that an override sees the new records and offset.
    loadSuccess();
}

CrmOpportunityList CrmOpportunityBaseController::oppsMatching(const CrmOpportunityList& records, const std::string& text)
{
    CrmOpportunityList found;
    // find returns 0 for an empty text, so without this test every record would match.
    if (text.empty())
        return found;
    // The match is a plain substring of bytes and is case-sensitive: "abc" does not find "ABC
    // Ltd". The result shares the record objects with the input list.
    for (const auto& record : records)
        if (record && record->name().find(text) != std::string::npos)
            found.push_back(record);
    return found;
}

void CrmOpportunityBaseController::searchOppsByName()
{
    // Rebuilt whole from opps_ each time, so only records already loaded can be found.
    searchOpps_ = oppsMatching(opps_, searchString_);
    if (searchDisplay_)
        searchDisplay_->searchResultsTableView()->reloadData();
}

bool CrmOpportunityBaseController::shouldReloadTableForSearchString(platform::SearchDisplayController&, const std::string& text)
{
    // Trimming makes " abc " search for "abc", while blanks alone become an empty text and give no
    // results.
    searchString_ = trimWhitespaceAndNewlines(text);
    loadOpps();
    return true;
}

void CrmOpportunityBaseController::willShowSearchResultsTableView(platform::SearchDisplayController&, platform::TableView& table)
{
    table.setRowHeight(kRowHeight);
}

// --- Rows ---

bool CrmOpportunityBaseController::isResultsTable(const platform::TableView& table) const
{
    // Compared by address. Without a search display it is false, and the main list is used.
    return searchDisplay_ && &table == searchDisplay_->searchResultsTableView().get();
}

std::shared_ptr<CrmOpportunity> CrmOpportunityBaseController::opportunityForIndexPath(platform::TableView& table,
    const platform::IndexPath& path) const
{
    // numberOfRows picks the list by the same test; the two must agree, or rows and records would
    // not match.
    const auto& list = isResultsTable(table) ? searchOpps_ : opps_;
    // A list can shrink between a touch and this call, so callers must be ready for null.
    if (path.row < 0 || path.row >= static_cast<int>(list.size()))
        return nullptr;
    return list[static_cast<std::size_t>(path.row)];
}

int CrmOpportunityBaseController::numberOfRows(platform::TableView& table, int)
{
    return static_cast<int>(isResultsTable(table) ? searchOpps_.size() : opps_.size());
}

std::shared_ptr<platform::TableViewCell> CrmOpportunityBaseController::cellForRow(platform::TableView& table,
    const platform::IndexPath& path)
{
    // Both tables take their rows from the screen's own table.
    auto cell = std::dynamic_pointer_cast<CrmOpportunityCell>(tableView_->dequeueReusableCell(CrmOpportunityCell::kReuseIdentifier));
    // Covers both an empty dequeue and a cell of another type, which the cast turns into null.
    if (!cell)
        cell = std::make_shared<CrmOpportunityCell>();
    configCell(*cell, table, path);
    return cell;
}

void CrmOpportunityBaseController::configCell(CrmOpportunityCell& cell, platform::TableView& table, const platform::IndexPath& path)
{
    auto record = opportunityForIndexPath(table, path);
    cell.setOpportunity(record);
    if (!record)
        return;
    cell.oppName()->setText(record->name());
    cell.oppStatus()->setText(record->progressFullName());
    // The percentage is scaled to the bar's range: 45 gives 0.45, and a missing value counts as 0.
    cell.progressLine()->setProgress(static_cast<float>(record->progressPercent().value_or(0)) / 100.0f);
}

// --- Deleting ---

bool CrmOpportunityBaseController::isDeleting(const CrmOpportunity& opportunity) const
{
    // A record without an id is never in deleting_, so the answer for it is false.
    const auto id = opportunity.opportunityId();
    return id && deleting_.count(*id) > 0;
}

std::shared_ptr<platform::TableViewRowAction> CrmOpportunityBaseController::deleteActionForRow(platform::TableView& table,
    const platform::IndexPath& path, platform::TableViewRowActionStyle style, const std::string& title)
{
    // Held, not looked up again: a reload meanwhile replaces the row's
    // record but not the one the user swiped.
    std::shared_ptr<CrmOpportunity> record = opportunityForIndexPath(table, path);
    auto weak = weakAs<CrmOpportunityBaseController>();
    return platform::TableViewRowAction::create(style, title,
        [weak, record](platform::TableViewRowAction&, const platform::IndexPath&) {
            auto self = weak.lock();
            // The record is null if the row was beyond its list when the button was made; the tap
            // then does nothing.
            if (self && record)
                self->swipedToDelete(record);
        });
}

void CrmOpportunityBaseController::deleteOpportunity(const std::shared_ptr<CrmOpportunity>& opportunity)
{
    // Keeps the question from being asked while this record's deletion is on its way. sendDelete
    // tests again, because time passes until the user confirms.
    if (!opportunity || isDeleting(*opportunity))
        return;
    auto alert = platform::AlertController::create(kDeleteTitle, kDeleteMessage, platform::AlertControllerStyle::Alert);
    // Cancel has no handler, so nothing has been marked or sent when the user backs out.
    alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    auto weak = weakAs<CrmOpportunityBaseController>();
    // The confirmation holds the record swiped, never its row: a reload in
    // between must not turn it into another opportunity.
    alert->addAction(platform::AlertAction::create("确定", platform::AlertActionStyle::Default,
        [weak, record = opportunity](platform::AlertAction&) {
            if (auto self = weak.lock())
                self->sendDelete(record);
        }));
    presentViewController(alert, true);
}

void CrmOpportunityBaseController::sendDelete(const std::shared_ptr<CrmOpportunity>& opportunity)
{
    const auto id = opportunity->opportunityId();
    // Two confirmations may be open for one record. The first to be confirmed enters the id in
    // deleting_ and the second stops here. A record without an id cannot be deleted on the server.
    if (!id || isDeleting(*opportunity))
        return;
    willDelete();
    // Entered before the request goes out and erased in both replies, so a failed deletion can be
    // tried again.
    deleting_.insert(*id);
    showIndicator();
    auto weak = weakAs<CrmOpportunityBaseController>();
    CrmOpportunityDic::deleteOpportunityFromRemote(opportunity->opportunityIdValue(),
        [weak, opportunity, id](const Json&) {
            auto self = weak.lock();
            if (!self)
                return;
            // The id was tested before sending, so it holds a value here and in the failure reply.
            self->deleting_.erase(*id);
            // The record itself, or the copy a reload meanwhile brought.
            const auto drop = [&](CrmOpportunityList& list) {
                list.erase(std::remove_if(list.begin(), list.end(),
                               [&](const std::shared_ptr<CrmOpportunity>& held) {
                                   // A held record without an id does not equal a present one, so
                                   // it stays unless it is the very same object.
                                   return held == opportunity || (id && held->opportunityId() == id);
                               }),
                    list.end());
            };
            drop(self->opps_);
            drop(self->searchOpps_);
            // One row fewer is held, so paging moves back with it: after deleting one of 40 the
            // next page starts at 39.
            self->searchParam_.offset = static_cast<std::int64_t>(self->opps_.size());
            self->hideIndicator();
            AlertBox::showMessage(kDeleted, kMessageSeconds);
            self->reloadTables();
            // Posted after the lists and deleting_ are up to date, because observers may reload at
            // once, as CrmOpportunityController does.
            platform::NotificationCenter::defaultCenter().post(kOppChanged);
        },
        [weak, id](const std::string&, const std::string&) {
            auto self = weak.lock();
            if (!self)
                return;
            self->deleting_.erase(*id);
            self->hideIndicator();
            AlertBox::showMessage(kDeleteFailed, kMessageSeconds);
        });
}

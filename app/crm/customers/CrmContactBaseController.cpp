/*
 * Shows a paged contact list with a search on top. The plain list and the search each have their
 * own rows, request parameters and loading flag, and one object feeds both tables, telling them
 * apart by address. loadContacts() fetches a page for either; scrolling to the bottom asks for the
 * next one, at an offset equal to the rows held. Late answers are dropped by number: plainRound_
 * for the list, searchCounter for searches.
 */
#include "crm/customers/CrmContactBaseController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "crm/customers/CrmContact.h"
#include "crm/customers/CrmContactCell.h"
#include "crm/customers/CrmContactDic.h"
#include "crm/foundation/views/CrmColors.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/MainScreen.h"

namespace {

// Shared by every contact list of the process: a search answer counts only
// while no search was sent after it.
std::uint64_t searchCounter = 0;

constexpr std::int64_t kAddModeSearch = 3;

} // namespace

CrmContactBaseController::CrmContactBaseController() = default;

CrmContactBaseController::~CrmContactBaseController()
{
    // An empty key means that no search was ever scheduled. Otherwise a wait may still be pending
    // under it, with no screen left to serve.
    if (!searchKey_.empty())
        platform::RunLoop::main().cancel(searchKey_);
}

std::uint64_t CrmContactBaseController::searchRequestCount() { return searchCounter; }

// Works only while a shared_ptr owns the screen, so not from the constructor. The request
// callbacks take this weak pointer and so do not keep a closed screen alive.
std::weak_ptr<CrmContactBaseController> CrmContactBaseController::weakBase()
{
    return std::static_pointer_cast<CrmContactBaseController>(shared_from_this());
}

void CrmContactBaseController::loadView()
{
    auto frame = platform::MainScreen::bounds();
    auto view = std::make_shared<platform::View>(frame);
    view->setBackgroundColor(kCrmBackgroundColor);
    tableView_ = std::make_shared<platform::TableView>(view->bounds(), platform::TableViewStyle::Plain);
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableView_->setAccessibilityIdentifier("crmContactTable");
    view->addSubview(tableView_);
    searchBar_ = std::make_shared<platform::SearchBar>(platform::Rect(0, 0, frame.width(), 44));
    searchBar_->setPlaceholder("搜索");
    searchBar_->setAccessibilityIdentifier("crmContactSearchBar");
    tableView_->setTableHeaderView(searchBar_);
    setView(view);
}

void CrmContactBaseController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    view()->setBackgroundColor(kCrmBackgroundColor);
    contacts_.clear();
    searchByName_.clear();
    // Must precede loadContacts() below, which copies the parameters when it sends.
    if (isAdd_) {
        searchParam_.searchMode = kAddModeSearch;
        topSearchParam_.searchMode = kAddModeSearch;
    }
    auto self = std::static_pointer_cast<CrmContactBaseController>(shared_from_this());
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    tableView_->setBackgroundColor(kCrmBackgroundColor);
    // The results table comes from the search display, so this has to exist before that table can
    // be set up.
    searchDisplay_ = platform::SearchDisplayController::create(searchBar_, self);
    searchDisplay_->setDelegate(std::static_pointer_cast<platform::SearchDisplayDelegate>(self));
    searchDisplay_->setSearchBarDelegate(std::static_pointer_cast<platform::SearchBarDelegate>(self));
    searchDisplay_->setSearchResultsDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    searchDisplay_->setSearchResultsDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    auto results = searchDisplay_->searchResultsTableView();
    results->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    results->setBackgroundColor(kCrmBackgroundColor);
    results->setAccessibilityIdentifier("crmContactSearchResults");
    loadContacts(false);
}

void CrmContactBaseController::showIndicator()
{
    if (isViewLoaded())
        showHudInView(view());
}

void CrmContactBaseController::hideIndicator()
{
    if (isViewLoaded())
        hideHudInView(view());
}

void CrmContactBaseController::loadContacts(bool search)
{
    auto weak = weakBase();
    if (!search) {
        showIndicator();
        plainLoading_ = true;
        // Remembered so that an answer from before a reload() is dropped. Such an answer returns
        // before touching plainLoading_, which by then belongs to the newer request.
        const std::uint64_t round = plainRound_;
        const auto param = searchParam_;
        CrmContactDic::contactsForParam(param,
            [weak, round, offset = param.offset](const CrmContactList& page) {
                auto self = weak.lock();
                if (!self || round != self->plainRound_)
                    return;
                self->plainLoading_ = false;
                // A first page replaces the rows only now that it has arrived, so the old ones
                // stay in the list during a reload; later pages append.
                if (offset == 0)
                    self->contacts_.clear();
                self->contacts_.insert(self->contacts_.end(), page.begin(), page.end());
                // Counted from the rows held: 20 rows and a page of 15 make the next offset 35. An
                // empty page leaves it unchanged.
                self->searchParam_.offset = static_cast<std::int64_t>(self->contacts_.size());
                if (self->tableView_)
                    self->tableView_->reloadData();
                self->hideIndicator();
                self->afterLoadSuccess();
            },
            [weak, round](const std::string& message, const std::string&) {
                auto self = weak.lock();
                if (!self || round != self->plainRound_)
                    return;
                self->plainLoading_ = false;
                self->hideIndicator();
                AlertBox::showMessage(message.empty() ? kRequestError : message, kMessageSeconds);
            });
        return;
    }
    // Raised before sending, so this request holds the newest number and the answers of earlier
    // searches no longer match. No indicator is shown here: for a changed text
    // shouldReloadTableForSearchString() has already done so.
    const std::uint64_t sentAs = ++searchCounter;
    searchLoading_ = true;
    const auto param = topSearchParam_;
    CrmContactDic::contactsForParam(param,
        [weak, sentAs, offset = param.offset](const CrmContactList& page) {
            auto self = weak.lock();
            if (!self || sentAs != searchCounter)
                return;
            self->searchLoading_ = false;
            if (offset == 0)
                self->searchByName_.clear();
            self->searchByName_.insert(self->searchByName_.end(), page.begin(), page.end());
            self->topSearchParam_.offset = static_cast<std::int64_t>(self->searchByName_.size());
            if (self->searchDisplay_)
                self->searchDisplay_->searchResultsTableView()->reloadData();
            self->hideIndicator();
        },
        [weak, sentAs](const std::string& message, const std::string&) {
            auto self = weak.lock();
            // A newer search is on its way: its answer speaks for the
            // search, this one's failure would only puzzle.
            if (!self || sentAs != searchCounter)
                return;
            self->searchLoading_ = false;
            self->hideIndicator();
            AlertBox::showMessage(message.empty() ? kRequestError : message, kMessageSeconds);
        });
}

void CrmContactBaseController::reload()
{
    // Raised before loadContacts() reads it; the other way round the new request would carry the
    // old number and its own answer would be dropped.
    ++plainRound_;
    searchParam_.offset = 0;
    loadContacts(false);
    // An open search is asked again from its first page, with the text it had.
    if (searchDisplay_ && searchDisplay_->isActive()) {
        topSearchParam_.offset = 0;
        loadContacts(true);
    }
}

bool CrmContactBaseController::isResultsTable(const platform::TableView& table) const
{
    return searchDisplay_ && &table == searchDisplay_->searchResultsTableView().get();
}

std::shared_ptr<CrmContact> CrmContactBaseController::contactForIndexPath(
    platform::TableView& table, const platform::IndexPath& path) const
{
    const auto& list = isResultsTable(table) ? searchByName_ : contacts_;
    if (path.row < 0 || path.row >= static_cast<int>(list.size()))
        return nullptr;
    return list[static_cast<std::size_t>(path.row)];
}

int CrmContactBaseController::numberOfRows(platform::TableView& table, int)
{
    return static_cast<int>(isResultsTable(table) ? searchByName_.size() : contacts_.size());
}

std::shared_ptr<CrmContactCell> CrmContactBaseController::contactCell(platform::TableView& table, const platform::IndexPath& path)
{
    // Both tables take their rows from the screen's own table.
    auto cell = std::dynamic_pointer_cast<CrmContactCell>(tableView_->dequeueReusableCell(CrmContactCell::kReuseIdentifier));
    if (!cell)
        cell = std::make_shared<CrmContactCell>();
    if (auto contact = contactForIndexPath(table, path))
        cell->setContact(contact);
    return cell;
}

std::shared_ptr<platform::TableViewCell> CrmContactBaseController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    return contactCell(table, path);
}

void CrmContactBaseController::scrollViewDidScroll(platform::ScrollView& scroll)
{
    const bool results = searchDisplay_ && &scroll == searchDisplay_->searchResultsTableView().get();
    if (&scroll != tableView_.get() && !results)
        return;
    // Scroll events can keep coming while the table is at its end; the loading flag stops them
    // from asking for the same page twice. An empty list is left to the first load or to the
    // search itself.
    if (results ? (searchLoading_ || searchByName_.empty()) : (plainLoading_ || contacts_.empty()))
        return;
    const double bottom = scroll.contentOffset().y + scroll.bounds().height();
    // With an offset of 400, a height of 600 and a content of 1000, bottom is 1000, which passes
    // 999 and loads. Content that fits the table loads nothing more this way.
    if (bottom >= scroll.contentSize().height - 1 && scroll.contentSize().height > scroll.bounds().height())
        loadContacts(results);
}

bool CrmContactBaseController::shouldReloadTableForSearchString(platform::SearchDisplayController&, const std::string& text)
{
    showIndicator();
    // Typing "a" and then "ab" gives changes 1 and 2; should the block of change 1 still run, it
    // finds 2 and does nothing.
    const std::uint64_t change = ++searchTextChanges_;
    // The object's address makes the key its own, so that one list's destructor does not cancel
    // another's wait.
    if (searchKey_.empty())
        searchKey_ = "crmContactSearch" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
    auto weak = weakBase();
    platform::RunLoop::main().schedule(searchKey_, text.empty() ? 0.0 : kSearchDelay, [weak, change, text] {
        // A later change supersedes this one: only the last text is asked.
        if (auto self = weak.lock(); self && self->searchTextChanges_ == change)
            self->searchTextSettled(text);
    });
    // No reload yet: the rows have not changed, and loadContacts() reloads the results table when
    // the answer is in.
    return false;
}

void CrmContactBaseController::searchTextSettled(const std::string& text)
{
    topSearchParam_.searchString = text;
    // Offset 0 makes the answer replace the earlier text's rows; any other would append to them.
    topSearchParam_.offset = 0;
    loadContacts(true);
}

void CrmContactBaseController::willShowSearchResultsTableView(platform::SearchDisplayController&, platform::TableView& table)
{
    // Rows of an earlier search go before the table appears; the reload must follow, as the row
    // count has changed.
    searchByName_.clear();
    table.reloadData();
}

void CrmContactBaseController::searchDisplayControllerDidEndSearch(platform::SearchDisplayController&)
{
    // The bar is put back only if it is no longer the table's header when the search ends.
    if (searchBar_ && tableView_ && tableView_->tableHeaderView() != searchBar_)
        tableView_->setTableHeaderView(searchBar_);
}

void CrmContactBaseController::searchBarCancelButtonClicked(platform::SearchBar&)
{
    // Redraws the rows already held, without a request.
    if (tableView_)
        tableView_->reloadData();
}

/*
 * Shows the customers of the open seas page by page, with a choice of sea, a sort order, a name
 * search and a claim button on each row. One search parameter object holds the current sea, order,
 * text and offset. The menus and the search field change it, start again from offset 0 and send a
 * request; the end of the table sends one with the offset reached so far. Replies carry the number
 * of their request, and one that is no longer the latest is dropped. Loading the seas comes first
 * and sets the whole choice back to its start.
 */
#include "crm/customers/CrmOpenseaListController.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/categories/PerformBlockAfterDelay.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/InfiniteScrollingView.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerSlidingViewController.h"
#include "crm/customers/CrmOpenSeaDic.h"
#include "crm/customers/CrmOpenSeaLists.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/views/CrmColors.h"
#include "crm/foundation/views/CrmImageButtons.h"
#include "crm/foundation/views/CrmSearchBar.h"
#include "crm/sales/CrmSalesIds.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverActionSheet.h"

// Named, not anonymous: the unity build joins this file with others.
namespace crmopensealist {

// Fallback texts for failures that bring no message: the first for loading the seas and for a
// claim, the second for loading customers.
constexpr const char* kRequestFailed = "请求失败";
constexpr const char* kQueryFailed = "查询失败";

std::string orShown(const std::string& message, const char* fallback)
{
    return message.empty() ? std::string(fallback) : message;
}

// A menu of the screen: dark, rounded, 150 by 300 at the most.
std::shared_ptr<platform::PopoverActionSheet> makeMenu(double width, double height)
{
    auto sheet = platform::PopoverActionSheet::create("");
    sheet->setBaseColor(platform::Color::rgb(40, 62, 84));
    sheet->setAlpha(0.9);
    sheet->setCornerRadius(5);
    sheet->setSize({ width, height });
    return sheet;
}

// The point below the middle of a control, where its menu drops from.
platform::Point menuAnchor(const platform::View& control)
{
    const auto b = control.bounds();
    // The point is taken in the control's own coordinates and then converted to the window's. For
    // the title button, 160 by 44, it is (80, 44) before the conversion.
    return control.convertPointToWindow({ b.width() / 2, b.height() });
}

} // namespace crmopensealist

const std::vector<CrmOpenseaListController::SortOrder>& CrmOpenseaListController::sortOrders()
{
    // Each entry holds the menu title, the order type sent with the query, and the direction used
    // when the user switches to that type. The menu shows them in this sequence, and a tap is
    // matched back by its title, so the titles must differ.
    static const std::vector<SortOrder> orders = {
        { "按更新时间排序", 2, 2 },
        { "按客户名称排序", 3, 1 },
        { "按录入时间排序", 1, 2 },
    };
    return orders;
}

std::string CrmOpenseaListController::arrowImageName(std::int64_t orderType, const CrmOpenseaSearchParam& param)
{
    // Only the order in use gets an up or down arrow. With type 2 and direction 1 in use, type 2
    // gets the up arrow and types 1 and 3 the default one.
    if (orderType != param.orderType)
        return "crm_default_arrow_icon.png";
    return param.orderDirection == 1 ? "crm_upselect_arrow_icon.png" : "crm_downselect_arrow_icon.png";
}

std::string CrmOpenseaListController::claimedMessage(const std::string& name)
{
    std::string text = kClaimedFormat;
    // The format must contain "%@": without it find gives npos and replace throws. One replacement
    // is made, so a "%@" inside a customer's name stays as it is.
    text.replace(text.find("%@"), 2, name);
    return text;
}

void CrmOpenseaListController::registerScreen()
{
    // The factory ignores its string argument, so a screen opened by this name starts without a
    // chosen sea.
    ScreenFactoryRegistry::registerFactory<std::string>(kInterfaceName,
        [](const std::string&) { return std::make_shared<CrmOpenseaListController>(); });
}

CrmOpenseaListController::CrmOpenseaListController()
    : openSeaCustomers_(std::make_shared<std::vector<std::shared_ptr<CrmCustomer>>>())
{
}

CrmOpenseaListController::~CrmOpenseaListController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // A search still waiting for its delay is taken off the run loop, and an open menu is
    // dismissed so that it does not outlive the list it acts on.
    if (pendingSearch_)
        platform::RunLoop::main().cancel(pendingSearch_);
    for (const auto& sheet : { topActionSheet_, orderActionSheet_ })
        if (sheet)
            sheet->dismiss();
}

// --- The screen -------------------------------------------------------------------

void CrmOpenseaListController::loadView()
{
    const auto bounds = platform::MainScreen::bounds();
    auto view = std::make_shared<platform::View>(bounds);
    view->setBackgroundColor(kCrmBackgroundColor);
    headerView_ = std::make_shared<platform::View>(platform::Rect(0, 0, bounds.width(), kHeaderHeight));
    headerView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    constexpr double orderWidth = 80;
    // The search bar and the order button share the header's width. On a screen 375 wide the bar
    // takes 295 and the button starts there; when the width changes the bar stretches and the
    // button keeps to the right edge.
    searchBar_ = std::make_shared<CrmSearchBar>(platform::Rect(0, 0, bounds.width() - orderWidth, kHeaderHeight));
    searchBar_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    searchBar_->setPlaceholder("搜索客户名称");
    searchBar_->setAccessibilityIdentifier("crmOpenSeaSearchBar");
    headerView_->addSubview(searchBar_);
    orderButton_ = std::make_shared<CrmImageRightButton>(platform::Rect(bounds.width() - orderWidth, 0, orderWidth, kHeaderHeight));
    orderButton_->setAutoresizingMask(platform::Autoresizing::FlexibleLeftMargin);
    orderButton_->setTitle("排序");
    orderButton_->setTitleColor(platform::Color::rgb(51, 51, 51));
    orderButton_->titleLabel()->setFont(platform::Font::systemFont(15));
    orderButton_->setAccessibilityIdentifier("crmOpenSeaOrder");
    headerView_->addSubview(orderButton_);
    view->addSubview(headerView_);
    tableView_ = std::make_shared<platform::TableView>(
        platform::Rect(0, kHeaderHeight, bounds.width(), bounds.height() - kHeaderHeight), platform::TableViewStyle::Plain);
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    tableView_->setRowHeight(CrmOpenSeaCell::kRowHeight);
    tableView_->setEstimatedRowHeight(CrmOpenSeaCell::kRowHeight);
    tableView_->setAccessibilityIdentifier("crmOpenSeaTable");
    view->addSubview(tableView_);
    setView(view);
}

void CrmOpenseaListController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    setTitle(kAllOpenSeas);
    setEdgesForExtendedLayout(0);
    // Must run before the load: the reply for the seas uses topButton_ and the reply for the
    // customers uses infiniteScrolling_, and both are created here.
    setupInterface();
    loadOpenSeaLists();
    std::weak_ptr<CrmOpenseaListController> weak = std::static_pointer_cast<CrmOpenseaListController>(shared_from_this());
    platform::NotificationCenter::defaultCenter().addObserver(this, kCustomerMoveToOpenSea, [weak](const platform::Notification& n) {
        auto self = weak.lock();
        if (!self)
            return;
        // The poster names the customer in the user info; the object is
        // only its sender's identity.
        if (const auto id = crmIdNumber(jsonObjectAtPath(n.userInfo, "customerId", Json())))
            self->removeCustomerWithId(*id);
    });
}

void CrmOpenseaListController::setupInterface()
{
    tableView_->setBackgroundColor(kCrmBackgroundColor);
    // An id that is missing or not a whole number is ignored, and so is a customer who is not
    // among the loaded rows.
    headerView_->setBackgroundColor(kCrmBackgroundColor);
    tableView_->registerCell(CrmOpenSeaCell::kIdentifier, [] { return std::make_shared<CrmOpenSeaCell>(); });
    auto self = std::static_pointer_cast<CrmOpenseaListController>(shared_from_this());
    // The blocks below are kept by views that this screen owns. A strong pointer in them would
    // form a cycle and the screen would never be freed.
    std::weak_ptr<CrmOpenseaListController> weak = self;
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    searchBar_->setDelegate(std::static_pointer_cast<platform::SearchBarDelegate>(self));
    // The end of the table asks for the next page and lets the indicator
    // go at once: the reply is applied whenever it comes.
    infiniteScrolling_ = InfiniteScrollingView::addToTable(tableView_, [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        self->loadOpenSeaCustomers();
        self->infiniteScrolling_->stopAnimating();
    });
    topButton_ = std::make_shared<CrmImageRightButton>(platform::Rect(0, 0, 160, 44));
    topButton_->titleLabel()->setFont(platform::Font::boldSystemFont(17));
    topButton_->setImage(bundleImage("title_icon_arrow_down"));
    topButton_->setTitle(kAllOpenSeas);
    topButton_->setAccessibilityIdentifier("crmOpenSeaTitle");
    topButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->showOpenSeaMenu();
    });
    orderButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->showOrderMenu();
    });
    updateOrderButton();
}

void CrmOpenseaListController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    tableView_->setEditing(false);
}

void CrmOpenseaListController::refreshData()
{
    // Reloading the seas also drops the chosen sea, the order and the search text, since the reply
    // starts the whole list afresh.
    loadOpenSeaLists();
    trackEvent(getPageCode());
}

// --- Loading ------------------------------------------------------------------------

void CrmOpenseaListController::loadOpenSeaLists()
{
    showHudInView(view());
    const std::uint64_t request = ++latestSeaListRequest_;
    std::weak_ptr<CrmOpenseaListController> weak = std::static_pointer_cast<CrmOpenseaListController>(shared_from_this());
    // Gives the screen only while it exists and this request is still the latest one for the seas.
    // Both reply blocks go through it, so an older reply can neither overwrite newer seas nor
    // report a failure.
    const auto current = [weak, request]() -> std::shared_ptr<CrmOpenseaListController> {
        auto self = weak.lock();
        return self && self->latestSeaListRequest_ == request ? self : nullptr;
    };
    CrmOpenSeaDic::openseaList(
        [current](const Json& items) {
            auto self = current();
            if (!self)
                return;
            self->openSeas_ = items;
            // Both vectors get an extra first entry for all seas, so the sea at index 0 of the
            // reply sits at index 1 in each. onTapTopButton relies on the two staying in step.
            self->activityNames_ = { kAllOpenSeas };
            self->activityTypes_ = { "" };
            for (const auto& sea : items) {
                self->activityNames_.push_back(jsonStringAtPath(sea, "name"));
                self->activityTypes_.push_back(jsonStringAtPath(sea, "id"));
            }
            self->activityName_ = self->activityNames_.front();
            self->activityType_ = self->activityTypes_.front();
            // A fresh start: every sea, the default order, no search.
            self->searchParam_ = CrmOpenseaSearchParam();
            self->searchParam_.seaId = "";
            // A search typed before the seas arrived is dropped. If it stayed scheduled, it would
            // put the old text back into the fresh parameters.
            if (self->pendingSearch_) {
                platform::RunLoop::main().cancel(self->pendingSearch_);
                self->pendingSearch_ = 0;
            }
            // The parameters are reset before the field is emptied, so if the field reports this
            // change, searchBarTextDidChange compares it with the new search text and not with the
            // old one.
            self->searchBar_->setText("");
            self->updateOrderButton();
            // Reads searchParam_, so it has to follow the reset. The progress display is left on
            // here and goes when the customers arrive or fail.
            self->loadOpenSeaCustomers();
            self->topButton_->setTitle(self->activityName_);
            self->navigationItem().setTitleView(self->topButton_);
        },
        [current](const std::string& message, const std::string&) {
            auto self = current();
            if (!self)
                return;
            hideHudInView(self->view());
            AlertBox::showMessage(crmopensealist::orShown(message, crmopensealist::kRequestFailed), kMessageSeconds);
        });
}

void CrmOpenseaListController::refreshCustomers()
{
    // Offset 0 marks the request as a first page, so its reply replaces the rows. The old rows
    // stay in sight until then.
    searchParam_.offset = 0;
    loadOpenSeaCustomers();
}

void CrmOpenseaListController::loadOpenSeaCustomers()
{
    showHudInView(view());
    // The offset moves on only when a reply is applied. If the table's end asks twice for the same
    // page, the second request makes the first one stale and the page is added once.
    const std::uint64_t request = ++latestCustomerRequest_;
    // Noted when the request is sent, because searchParam_.offset may have changed by the time the
    // reply comes.
    const bool firstPage = searchParam_.offset == 0;
    std::weak_ptr<CrmOpenseaListController> weak = std::static_pointer_cast<CrmOpenseaListController>(shared_from_this());
    CrmOpenSeaDic::customersForParam(searchParam_,
        [weak, request, firstPage](const std::vector<std::shared_ptr<CrmCustomer>>& customers, bool allowAccess) {
            if (auto self = weak.lock())
                self->customersArrived(request, firstPage, customers, allowAccess);
        },
        [weak, request](const std::string& message, const std::string&) {
            if (auto self = weak.lock())
                self->customersFailed(request, message);
        });
}

void CrmOpenseaListController::customersArrived(std::uint64_t request, bool firstPage,
    const std::vector<std::shared_ptr<CrmCustomer>>& customers, bool allowAccess)
{
    // A reply overtaken by a later request belongs to another sea, order,
    // text or page.
    if (request != latestCustomerRequest_)
        return;
    // Comes after the check for stale replies: an overtaken reply must leave the progress display
    // on for the request that is still running.
    endCustomerRequest();
    allowCustomerAccess_ = allowAccess;
    // The vector is emptied and refilled in place, not replaced, because didSelectRow hands the
    // same shared vector to the customer screen.
    if (firstPage)
        openSeaCustomers_->clear();
    openSeaCustomers_->insert(openSeaCustomers_->end(), customers.begin(), customers.end());
    // The next offset is the number of rows held: 20 rows and 15 new ones give 35.
    searchParam_.offset = static_cast<std::int64_t>(openSeaCustomers_->size());
    // A short page is the end: the table's end asks for nothing more until
    // the list starts over.
    infiniteScrolling_->setShowsInfiniteScrolling(static_cast<std::int64_t>(customers.size()) >= searchParam_.limit);
    setupBlankView();
    tableView_->reloadData();
    // A fresh list is read from its top; left at the old list's end, the
    // shorter table would ask for a next page at once.
    if (firstPage)
        tableView_->setContentOffset(tableView_->minimumContentOffset());
}

void CrmOpenseaListController::customersFailed(std::uint64_t request, const std::string& message)
{
    if (request != latestCustomerRequest_)
        return;
    // Rows and offset are left alone. A failed next page can be asked for again from the same
    // place, and after a failed first page the offset is still 0, so the next request starts the
    // list over and does not append to old rows.
    endCustomerRequest();
    AlertBox::showMessage(crmopensealist::orShown(message, crmopensealist::kQueryFailed), kMessageSeconds);
}

void CrmOpenseaListController::endCustomerRequest()
{
    hideHudInView(view());
}

void CrmOpenseaListController::setupBlankView()
{
    // The background has to be removed once there are rows, or the empty notice would stay behind
    // them. An empty search result names the text searched for; an empty sea gets the general
    // notice.
    if (!openSeaCustomers_->empty()) {
        tableView_->setBackgroundView(nullptr);
        return;
    }
    if (!searchParam_.searchString.empty())
        CrmUtil::addBlankBackgroundView(*tableView_, "", "没有相关“" + searchParam_.searchString + "”的搜索结果",
            bundleImage("crm_open_sea_blank"), 80);
    else
        CrmUtil::addBlankBackgroundView(*tableView_, "暂无客户", "这里还没有内容哦~", bundleImage("crm_open_sea_blank"), 80);
}

// --- Menus ----------------------------------------------------------------------------

void CrmOpenseaListController::showOpenSeaMenu()
{
    // A menu left from an earlier tap is closed before its pointer is replaced, so there is at
    // most one sea menu.
    if (topActionSheet_)
        topActionSheet_->dismiss();
    topActionSheet_ = crmopensealist::makeMenu(kMenuWidth, kMenuHeight);
    std::weak_ptr<CrmOpenseaListController> weak = std::static_pointer_cast<CrmOpenseaListController>(shared_from_this());
    // Each entry keeps its own copy of the name, since activityNames_ may be refilled while the
    // menu is open. A name that has gone by then is not found, and the current sea stays chosen.
    for (const auto& name : activityNames_)
        topActionSheet_->addEntry(name, [weak, name](platform::PopoverActionSheet&) {
            if (auto self = weak.lock())
                self->onTapTopButton(name);
        });
    topActionSheet_->showAtPoint(crmopensealist::menuAnchor(*topButton_), view());
}

void CrmOpenseaListController::showOrderMenu()
{
    if (orderActionSheet_)
        orderActionSheet_->dismiss();
    orderActionSheet_ = crmopensealist::makeMenu(kMenuWidth, kMenuHeight);
    orderActionSheet_->setImagesAfterTitles(true);
    std::weak_ptr<CrmOpenseaListController> weak = std::static_pointer_cast<CrmOpenseaListController>(shared_from_this());
    // The menu is built anew each time it opens, so the arrows match the order in use at that
    // moment.
    for (const auto& order : sortOrders())
        orderActionSheet_->addEntryWithImage(order.title, bundleImage(arrowImageName(order.orderType, searchParam_)),
            [weak, title = std::string(order.title)](platform::PopoverActionSheet&) {
                if (auto self = weak.lock())
                    self->onTapOrderButton(title);
            });
    orderActionSheet_->showAtPoint(crmopensealist::menuAnchor(*orderButton_), view());
}

void CrmOpenseaListController::onTapTopButton(const std::string& title)
{
    if (topActionSheet_) {
        // The move empties the member before dismiss runs, so neither the next opening nor the
        // destructor dismisses this menu again.
        auto sheet = std::move(topActionSheet_);
        sheet->dismiss();
    }
    const auto found = std::find(activityNames_.begin(), activityNames_.end(), title);
    if (found != activityNames_.end()) {
        const auto index = static_cast<std::size_t>(found - activityNames_.begin());
        activityName_ = activityNames_[index];
        activityType_ = index < activityTypes_.size() ? activityTypes_[index] : std::string();
        topButton_->setTitle(activityName_);
        // The query reads the sea from searchParam_, so it has to be set before refreshCustomers.
        // That call also runs when the title was not found, and then reloads the current sea.
        searchParam_.seaId = activityType_;
    }
    refreshCustomers();
}

void CrmOpenseaListController::onTapOrderButton(const std::string& title)
{
    if (orderActionSheet_) {
        auto sheet = std::move(orderActionSheet_);
        sheet->dismiss();
    }
    const auto& orders = sortOrders();
    const auto found = std::find_if(orders.begin(), orders.end(), [&](const SortOrder& o) { return title == o.title; });
    if (found != orders.end()) {
        // Choosing the order in use turns its direction round; choosing another starts with that
        // order's first direction. From type 2, direction 2, a tap on type 2 gives direction 1,
        // while a tap on type 3 gives type 3, direction 1. The comparison needs the old type, so
        // orderType is assigned afterwards.
        if (found->orderType == searchParam_.orderType)
            searchParam_.orderDirection = searchParam_.orderDirection == 2 ? 1 : 2;
        else
            searchParam_.orderDirection = found->firstDirection;
        searchParam_.orderType = found->orderType;
        updateOrderButton();
    }
    refreshCustomers();
}

void CrmOpenseaListController::updateOrderButton()
{
    // Passing the current type as the one asked about always gives an up or down arrow, never the
    // default one.
    if (orderButton_)
        orderButton_->setImage(bundleImage(arrowImageName(searchParam_.orderType, searchParam_)));
}

// --- Searching ------------------------------------------------------------------------

void CrmOpenseaListController::searchBarTextDidChange(platform::SearchBar&, const std::string& text)
{
    // Typing restarts the wait: only a text that stood still for the delay
    // is searched; clearing the field shows every customer at once.
    auto& loop = platform::RunLoop::main();
    // The waiting search is cancelled before the text is compared. Otherwise a word typed and
    // taken back within the delay would still be searched.
    if (pendingSearch_)
        loop.cancel(pendingSearch_);
    pendingSearch_ = 0;
    // Back to the text the list shows (the field emptied when the list
    // starts over, a word typed and taken back): nothing to ask.
    if (text == searchParam_.searchString)
        return;
    if (text.empty()) {
        searchStoodStill(text);
        return;
    }
    std::weak_ptr<CrmOpenseaListController> weak = std::static_pointer_cast<CrmOpenseaListController>(shared_from_this());
    pendingSearch_ = loop.schedule(kSearchDelay, [weak, text] {
        if (auto self = weak.lock()) {
            // The handle is spent once the block runs. Clearing it keeps a later change from
            // cancelling a call that has already happened.
            self->pendingSearch_ = 0;
            self->searchStoodStill(text);
        }
    });
}

void CrmOpenseaListController::searchStoodStill(const std::string& text)
{
    searchParam_.searchString = text;
    // A new text means another result list, so paging starts over; the sea and the order are kept.
    searchParam_.offset = 0;
    loadOpenSeaCustomers();
}

// --- Rows -----------------------------------------------------------------------------

int CrmOpenseaListController::numberOfRows(platform::TableView&, int)
{
    return static_cast<int>(openSeaCustomers_->size());
}

std::shared_ptr<platform::TableViewCell> CrmOpenseaListController::cellForRow(platform::TableView& table,
    const platform::IndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<CrmOpenSeaCell>(table.dequeueReusableCell(CrmOpenSeaCell::kIdentifier, path));
    if (!cell)
        cell = std::make_shared<CrmOpenSeaCell>();
    const auto row = static_cast<std::size_t>(path.row);
    // A row beyond the list gets a cell without a customer. A negative row becomes a very large
    // number in the cast and ends here too.
    if (row >= openSeaCustomers_->size())
        return cell;
    const auto& customer = (*openSeaCustomers_)[row];
    cell->setCustomer(customer, searchParam_.orderType);
    auto button = cell->removeOpenSea();
    button->setTag(path.row);
    button->setAccessibilityIdentifier("crmOpenSeaClaim." + customer->name());
    // The button claims the customer its row shows now, whatever the list
    // holds by the time the reply comes.
    button->removeAllTargets();
    std::weak_ptr<CrmOpenseaListController> weak = std::static_pointer_cast<CrmOpenseaListController>(shared_from_this());
    // Held weakly, so the button does not keep a customer alive: once the list and other owners
    // have let it go, a tap does nothing.
    std::weak_ptr<CrmCustomer> shown = customer;
    button->addTarget(platform::ControlEvent::TouchUpInside, [weak, shown](platform::Control&) {
        auto self = weak.lock();
        auto customer = shown.lock();
        if (self && customer)
            self->claimCustomer(customer);
    });
    return cell;
}

void CrmOpenseaListController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    // Whether rows open is decided by the latest customer reply that was applied; until one grants
    // access, a tap only removes the highlight.
    if (!allowCustomerAccess_ || path.row < 0 || static_cast<std::size_t>(path.row) >= openSeaCustomers_->size())
        return;
    std::weak_ptr<CrmOpenseaListController> weak = std::static_pointer_cast<CrmOpenseaListController>(shared_from_this());
    // The customer screen shares the row vector, so pages loaded through the block reach it as
    // well. The block asks from the current offset and does not start the list over.
    openViewController(CrmCustomerSlidingViewController::controllerForOpenSeaCusomters(openSeaCustomers_, path.row, [weak] {
        if (auto self = weak.lock())
            self->loadOpenSeaCustomers();
    }));
}

void CrmOpenseaListController::claimCustomer(const std::shared_ptr<CrmCustomer>& customer)
{
    const auto id = customer ? customer->customerId() : std::nullopt;
    // An id stays in claiming_ from the tap until the reply, so a second tap on the same customer
    // sends nothing, while other customers can be claimed meanwhile. A customer without an id
    // cannot be claimed.
    if (!id || claiming_.count(*id))
        return;
    claiming_.insert(*id);
    showHudInView(view());
    std::weak_ptr<CrmOpenseaListController> weak = std::static_pointer_cast<CrmOpenseaListController>(shared_from_this());
    const std::int64_t customerId = *id;
    // The id and the name are copied for the reply, which may come after the customer has left the
    // list.
    const std::string name = customer->name();
    CrmOpenSeaDic::removeCustomerFromOpenSea(crmIdText(customer->openseaId()).value_or(""), customerId,
        [weak, customerId, name](const Json&) {
            auto self = weak.lock();
            if (!self)
                return;
            self->claiming_.erase(customerId);
            hideHudInView(self->view());
            AlertBox::showMessage(claimedMessage(name), kMessageSeconds);
            // The claimed row stays in sight a moment before the list moves on.
            performBlockOnMainThreadAfterDelay(
                [weak] {
                    if (auto self = weak.lock())
                        self->refreshCustomers();
                    // Stands outside the check above, so the notice goes out after the delay even
                    // if the screen was closed in the meantime. If it is still there, its own
                    // reload has been started first.
                    platform::NotificationCenter::defaultCenter().post(kCustomerChanged);
                },
                kReloadAfterClaim);
        },
        [weak, customerId](const std::string& message, const std::string&) {
            auto self = weak.lock();
            if (!self)
                return;
            // Taking the id out again lets the user retry after a failure.
            self->claiming_.erase(customerId);
            hideHudInView(self->view());
            AlertBox::showMessage(crmopensealist::orShown(message, crmopensealist::kRequestFailed), kMessageSeconds);
        });
}

void CrmOpenseaListController::removeCustomerWithId(std::int64_t customerId)
{
    auto& rows = *openSeaCustomers_;
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const std::shared_ptr<CrmCustomer>& c) {
        // An entry without an id never matches, because an empty optional is not equal to a
        // number.
        return c && c->customerId() == customerId;
    });
    if (found == rows.end())
        return;
    rows.erase(found);
    // The offset follows the shorter list. With 40 rows and one removed it becomes 39: once the
    // customer has left the sea, those behind have moved up by one, and asking from 40 would skip
    // one of them.
    searchParam_.offset = static_cast<std::int64_t>(rows.size());
    setupBlankView();
    tableView_->reloadData();
}

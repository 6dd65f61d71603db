#include "crm/customers/CrmCustomerListViewController.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/screen/OncePrompts.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/VorlixAlertView/VorlixAlertView.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerCell.h"
#include "crm/customers/CrmCustomerDic.h"
#include "crm/customers/CrmCustomerSlidingViewController.h"
#include "crm/customers/CrmOpenSeaDic.h"
#include "crm/customers/CrmOpenSeaLists.h"
#include "crm/customers/CrmPhoneCallComponent.h"
#include "crm/foundation/CrmCustomField.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/views/CrmColors.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"
#include "shell/QZPlaceholderViewController.h"

namespace {

constexpr const char* kCustomerChanged = "crmCustomerChanged";

// The page path of a search mode; nullptr for a mode sent nowhere.
const char* customerPagePath(std::int64_t mode)
{
    switch (mode) {
    case 1: case 2: case 3: return "customer/search/my";
    case 4: return "customer/search/sub";
    case 5: return "customer/search/all";
    default: return nullptr;
    }
}

// The swipe button's two backgrounds, made once per process.
const std::shared_ptr<platform::Image>& swipePattern(bool mayMove)
{
    static const std::shared_ptr<platform::Image> allowed = bundleImage("crm_swipe_move2sea_icon");
    static const std::shared_ptr<platform::Image> refused = bundleImage("crm_swipe_move2sea_icon_gray");
    return mayMove ? allowed : refused;
}

// Hears the move dialog's buttons for the list (held weakly).
class OpenSeaDialogAnswer : public VorlixAlertViewDelegate {
public:
    explicit OpenSeaDialogAnswer(std::weak_ptr<CrmCustomerListViewController> list)
        : list_(std::move(list))
    {
    }
    void vorlixdialogButtonTouchUpInside(VorlixAlertView& dialog, int buttonIndex) override
    {
        if (auto list = list_.lock())
            list->answerOpenSeaDialog(dialog, buttonIndex);
        else
            dialog.close();
    }

private:
    std::weak_ptr<CrmCustomerListViewController> list_;
};

} // namespace

// --- The base ---

CrmCustomerBaseController::CrmCustomerBaseController()
    : customers_(std::make_shared<CrmCustomerList>())
    , searchByName_(std::make_shared<CrmCustomerList>())
{
    searchParam_.limit = 20;
    searchParam_.offset = 0;
}

CrmCustomerBaseController::~CrmCustomerBaseController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (!searchKey_.empty())
        platform::RunLoop::main().cancel(searchKey_);
}

void CrmCustomerBaseController::setCustomers(const CrmCustomerList& customers)
{
    customers_->clear();
    shownIds_.clear();
    for (const auto& customer : customers)
        if (customer && customer->customerId() && shownIds_.insert(*customer->customerId()).second)
            customers_->push_back(customer);
}

void CrmCustomerBaseController::loadView()
{
    auto frame = platform::MainScreen::bounds();
    auto view = std::make_shared<platform::View>(frame);
    view->setBackgroundColor(kCrmBackgroundColor);
    tableView_ = std::make_shared<platform::TableView>(view->bounds(), platform::TableViewStyle::Plain);
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableView_->setAccessibilityIdentifier("crmCustomerTable");
    view->addSubview(tableView_);
    searchBar_ = std::make_shared<platform::SearchBar>(platform::Rect(0, 0, frame.width(), 44));
    searchBar_->setPlaceholder("搜索");
    searchBar_->setAccessibilityIdentifier("crmCustomerSearchBar");
    tableView_->setTableHeaderView(searchBar_);
    setView(view);
}

void CrmCustomerBaseController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    initTable();
    initNotification();
    initFiniteScrolling();
    reload();
}

void CrmCustomerBaseController::initTable()
{
    auto self = std::static_pointer_cast<CrmCustomerBaseController>(shared_from_this());
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    tableView_->setBackgroundColor(kCrmBackgroundColor);
    if (searchBar_) {
        searchDisplay_ = platform::SearchDisplayController::create(searchBar_, self);
        searchDisplay_->setDelegate(std::static_pointer_cast<platform::SearchDisplayDelegate>(self));
        searchDisplay_->setSearchBarDelegate(std::static_pointer_cast<platform::SearchBarDelegate>(self));
        searchDisplay_->setSearchResultsDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
        searchDisplay_->setSearchResultsDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
        auto results = searchDisplay_->searchResultsTableView();
        results->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
        results->setBackgroundColor(kCrmBackgroundColor);
        results->setAccessibilityIdentifier("crmCustomerSearchResults");
    }
}

void CrmCustomerBaseController::initNotification()
{
    std::weak_ptr<CrmCustomerBaseController> weak = std::static_pointer_cast<CrmCustomerBaseController>(shared_from_this());
    platform::NotificationCenter::defaultCenter().addObserver(this, kCustomerChanged, [weak](const platform::Notification&) {
        if (auto self = weak.lock())
            self->reload();
    });
}

void CrmCustomerBaseController::removeNotification()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void CrmCustomerBaseController::reload()
{
    if (isViewLoaded())
        showHudInView(view());
    searchParam_.offset = 0;
    loadCustomers();
}

void CrmCustomerBaseController::loadMore()
{
    if (isLoadingMore())
        return;
    searchParam_.offset = nextPageOffset();
    loadCustomers();
}

void CrmCustomerBaseController::requestPage(const CrmCustomerSearchParam& param,
    std::function<void(const CrmCustomerList& page)> success, std::function<void(const std::string& message)> failure)
{
    const char* path = customerPagePath(param.searchMode);
    if (!path) {
        platform::RunLoop::main().post([failure] { failure(CrmCustomerDic::kRequestFailed); });
        return;
    }
    crmPostRequest(path, param.toSearchDic(),
        [success, failure](const Json& reply) {
            const Json* items = nullptr;
            if (auto data = reply.find("data"); data != reply.end() && data->is_object())
                if (auto it = data->find("items"); it != data->end() && it->is_array())
                    items = &*it;
            // A reply without a list of items is no page: nothing is added.
            if (!items) {
                failure("");
                return;
            }
            CrmCustomerList page;
            // A row without an integer id could be neither told apart nor
            // opened: it is left out.
            for (const auto& item : *items)
                if (item.is_object() && jsonOptionalIntegerAtPath(item, "id"))
                    page.push_back(std::make_shared<CrmCustomer>(item));
            success(page);
        },
        [failure](const std::string& message, const std::string&) { failure(message); });
}

void CrmCustomerBaseController::loadCustomers()
{
    const auto param = searchParam_;
    const std::int64_t offset = param.offset;
    const std::uint64_t seq = ++requestSeq_;
    if (offset == 0)
        reloadSeq_ = seq;
    else
        loadMoreSeq_ = seq;
    std::weak_ptr<CrmCustomerBaseController> weak = std::static_pointer_cast<CrmCustomerBaseController>(shared_from_this());
    // An answer older than the latest start-over is of no use any more.
    const auto current = [weak, seq]() -> std::shared_ptr<CrmCustomerBaseController> {
        auto self = weak.lock();
        if (!self)
            return nullptr;
        if (self->loadMoreSeq_ == seq)
            self->loadMoreSeq_ = 0;
        if (seq < self->reloadSeq_)
            return nullptr;
        return self;
    };
    requestPage(
        param,
        [current, offset](const CrmCustomerList& page) {
            if (auto self = current())
                self->processData(page, offset);
        },
        [current](const std::string& message) {
            if (auto self = current())
                self->loadFailed(message);
        });
}

void CrmCustomerBaseController::loadFailed(const std::string& message)
{
    hideIndicators();
    AlertBox::showMessage(message.empty() ? std::string("加载失败") : message, 3);
}

void CrmCustomerBaseController::hideIndicators()
{
    if (isViewLoaded())
        hideHudInView(view());
}

bool CrmCustomerBaseController::loadSuccess(const CrmCustomerList& page, std::int64_t offset)
{
    if (offset == 0) {
        setCustomers(page);
        return true;
    }
    // A later page fits only where the list ends now.
    if (offset != nextPageOffset())
        return false;
    for (const auto& customer : page)
        if (customer && customer->customerId() && shownIds_.insert(*customer->customerId()).second)
            customers_->push_back(customer);
    return true;
}

void CrmCustomerBaseController::processData(const CrmCustomerList& page, std::int64_t offset)
{
    if (loadSuccess(page, offset)) {
        afterLoadData();
        if (tableView_) {
            tableView_->reloadData();
            if (!customers_->empty() && offset == 0)
                tableView_->setContentOffset({ 0, 0 });
        }
    }
    hideIndicators();
}

bool CrmCustomerBaseController::removeCustomerWithId(std::int64_t customerId)
{
    if (!shownIds_.erase(customerId))
        return false;
    auto it = std::find_if(customers_->begin(), customers_->end(),
        [customerId](const std::shared_ptr<CrmCustomer>& c) { return c->customerId() == customerId; });
    if (it != customers_->end())
        customers_->erase(it);
    return true;
}

bool CrmCustomerBaseController::isResultsTable(const platform::TableView& table) const
{
    return searchDisplay_ && &table == searchDisplay_->searchResultsTableView().get();
}

std::shared_ptr<CrmCustomer> CrmCustomerBaseController::customerForIndexPath(
    platform::TableView& table, const platform::IndexPath& path) const
{
    const auto& list = isResultsTable(table) ? *searchByName_ : *customers_;
    if (path.row < 0 || path.row >= static_cast<int>(list.size()))
        return nullptr;
    return list[static_cast<std::size_t>(path.row)];
}

int CrmCustomerBaseController::numberOfRows(platform::TableView& table, int)
{
    return static_cast<int>(isResultsTable(table) ? searchByName_->size() : customers_->size());
}

std::shared_ptr<CrmCustomerCell> CrmCustomerBaseController::filledCell(platform::TableView& table, const platform::IndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<CrmCustomerCell>(tableView_->dequeueReusableCell(CrmCustomerCell::kCustomerCell));
    if (!cell)
        cell = std::make_shared<CrmCustomerCell>();
    if (auto customer = customerForIndexPath(table, path)) {
        cell->setCustomer(customer);
        cell->companyName()->setText(customer->name());
        cell->statusName()->setText(customer->statusName());
        cell->ownerName()->setText(customer->ownerName());
    }
    return cell;
}

std::shared_ptr<platform::TableViewCell> CrmCustomerBaseController::cellForRow(
    platform::TableView& table, const platform::IndexPath& path)
{
    if (auto cell = filledCell(table, path))
        return cell;
    return std::make_shared<platform::TableViewCell>();
}

std::optional<double> CrmCustomerBaseController::heightForRow(platform::TableView&, const platform::IndexPath&)
{
    return kRowHeight;
}

void CrmCustomerBaseController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
}

void CrmCustomerBaseController::scrollViewDidScroll(platform::ScrollView& scroll)
{
    if (&scroll != tableView_.get() || customers_->empty())
        return;
    const double bottom = scroll.contentOffset().y + scroll.bounds().height();
    if (bottom >= scroll.contentSize().height - 1 && scroll.contentSize().height > scroll.bounds().height())
        loadMore();
}

bool CrmCustomerBaseController::shouldReloadTableForSearchString(platform::SearchDisplayController&, const std::string& text)
{
    searchParam_.searchString = text;
    // One request per pause in typing.
    if (searchKey_.empty())
        searchKey_ = "crmCustomerNameSearch" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
    std::weak_ptr<CrmCustomerBaseController> weak = std::static_pointer_cast<CrmCustomerBaseController>(shared_from_this());
    platform::RunLoop::main().schedule(searchKey_, kSearchPause, [weak, text] {
        if (auto self = weak.lock(); self && self->searchParam_.searchString == text)
            self->searchByNameFor(text);
    });
    return false;
}

void CrmCustomerBaseController::searchByNameFor(const std::string& text)
{
    auto param = searchParam_;
    param.offset = 0;
    std::weak_ptr<CrmCustomerBaseController> weak = std::static_pointer_cast<CrmCustomerBaseController>(shared_from_this());
    requestPage(
        param,
        [weak, text](const CrmCustomerList& page) {
            auto self = weak.lock();
            // An answer for an older text is dropped.
            if (!self || self->searchParam_.searchString != text)
                return;
            *self->searchByName_ = page;
            if (self->searchDisplay_)
                self->searchDisplay_->searchResultsTableView()->reloadData();
        },
        [](const std::string&) {});
}

void CrmCustomerBaseController::willShowSearchResultsTableView(platform::SearchDisplayController&, platform::TableView& table)
{
    table.reloadData();
}

void CrmCustomerBaseController::searchDisplayControllerDidEndSearch(platform::SearchDisplayController&)
{
    // The text ends with the search, so the list's own reloads are not
    // filtered by it.
    searchParam_.searchString.reset();
    if (!searchKey_.empty())
        platform::RunLoop::main().cancel(searchKey_);
    if (searchBar_ && tableView_ && tableView_->tableHeaderView() != searchBar_)
        tableView_->setTableHeaderView(searchBar_);
}

void CrmCustomerBaseController::searchBarCancelButtonClicked(platform::SearchBar&)
{
    if (tableView_)
        tableView_->reloadData();
}

// --- The customer list ---

CrmCustomerListViewController::CrmCustomerListViewController()
{
    isMine_ = true;
    searchParam_.searchMode = 1;
    searchParam_.orderType = 2;
    searchParam_.orderDirection = 2;
}

void CrmCustomerListViewController::viewDidLoad()
{
    if (showsAddButton_) {
        std::weak_ptr<CrmCustomerListViewController> weak
            = std::static_pointer_cast<CrmCustomerListViewController>(shared_from_this());
        addButton_ = std::make_shared<platform::BarButtonItem>(platform::BarButtonSystemItem::Add,
            [weak](platform::BarButtonItem&) {
                if (auto self = weak.lock())
                    self->addCustomer();
            });
        navigationItem().setRightBarButtonItem(addButton_);
    }
    CrmCustomerBaseController::viewDidLoad();
    tableView_->setEstimatedRowHeight(kListRowHeight);
    selectOpenSeaId_.clear();
    phoneCall_ = CrmPhoneCallComponent::create();
    phoneCall_->setDelegate(std::static_pointer_cast<platform::ViewController>(shared_from_this()));
}

void CrmCustomerListViewController::viewWillDisappear(bool animated)
{
    CrmCustomerBaseController::viewWillDisappear(animated);
    if (tableView_)
        tableView_->hideSwipeActions();
}

void CrmCustomerListViewController::initNotification()
{
    std::weak_ptr<CrmCustomerListViewController> weak = std::static_pointer_cast<CrmCustomerListViewController>(shared_from_this());
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(this);
    center.addObserver(this, kCustomerChanged, [weak](const platform::Notification&) {
        if (auto self = weak.lock())
            self->reload();
    });
    center.addObserver(this, CrmCustomerDic::kCrmCustomerDicChange, [weak](const platform::Notification&) {
        if (auto self = weak.lock())
            self->customerStatusChanged();
    });
}

void CrmCustomerListViewController::removeNotification()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void CrmCustomerListViewController::filterCustomerByParam(const CrmCustomerSearchParam& param)
{
    searchParam_ = param;
    reload();
}

bool CrmCustomerListViewController::isBusy() const
{
    return addButton_ && !addButton_->isEnabled();
}

void CrmCustomerListViewController::setBusy(bool busy)
{
    if (addButton_)
        addButton_->setEnabled(!busy);
}

void CrmCustomerListViewController::addCustomer()
{
    if (isBusy() || addingCustomer_)
        return;
    addingCustomer_ = true;
    setBusy(true);
    showHudInView(view());
    std::weak_ptr<CrmCustomerListViewController> weak = std::static_pointer_cast<CrmCustomerListViewController>(shared_from_this());
    CrmCustomerDic::customerInfoPreCreatedSuccess(
        [weak](bool mayCreate, const std::string& message, const std::vector<std::shared_ptr<CrmCustomField>>& fields) {
            auto self = weak.lock();
            if (!self)
                return;
            if (mayCreate) {
                auto customer = CrmBaseModel::initWithCustomFields<CrmCustomer>(fields);
                openViewController(QZPlaceholderViewController::screenOrPlaceholder(
                    "CrmCustomerInfoController", customer, "新建客户"));
            } else {
                AlertBox::showMessage(message, 3);
            }
            self->hideIndicators();
            self->addingCustomer_ = false;
            self->setBusy(false);
        },
        [weak](const std::string& message, const std::string&) {
            auto self = weak.lock();
            if (!self)
                return;
            self->hideIndicators();
            self->addingCustomer_ = false;
            self->setBusy(false);
            if (!message.empty())
                AlertBox::showMessage(message, 2);
        });
}

void CrmCustomerListViewController::moveToSea(const platform::IndexPath& path)
{
    if (path.row < 0 || path.row >= static_cast<int>(customers_->size()))
        return;
    auto customer = (*customers_)[static_cast<std::size_t>(path.row)];
    if (!customer->hasAuthorization("CUSTOMER_PUT_OPENSEA")) {
        AlertBox::showMessage("您不是客户负责人，您无权限将此客户放入公海", 2);
        return;
    }
    // One dialog at a time, and one question for it.
    if (alertViewTest_ || openSeaAsked_)
        return;
    openSeaAsked_ = true;
    std::weak_ptr<CrmCustomerListViewController> weak = std::static_pointer_cast<CrmCustomerListViewController>(shared_from_this());
    CrmOpenSeaDic::openseaList(
        [weak, customer](const Json& items) {
            auto self = weak.lock();
            if (!self)
                return;
            self->openSeaAsked_ = false;
            if (items.empty()) {
                AlertBox::showMessage("暂无可用的公海", 2);
                return;
            }
            self->selectCustomerId_ = customer->customerId().value_or(0);
            self->selectCustomerName_ = customer->name();
            self->loadCustomAlertView();
            self->hideIndicators();
        },
        [weak](const std::string&, const std::string&) {
            if (auto self = weak.lock()) {
                self->openSeaAsked_ = false;
                self->hideIndicators();
            }
        });
}

std::shared_ptr<platform::View> CrmCustomerListViewController::createView()
{
    auto content = std::make_shared<platform::View>(platform::Rect(0, 0, 300, 352));
    auto label = std::make_shared<platform::Label>(platform::Rect(20, 5, 270, 50));
    label->setFont(platform::Font::systemFont(17));
    label->setBackgroundColor(platform::Color::clear());
    label->setTextAlignment(platform::TextAlignment::Left);
    label->setNumberOfLines(0);
    label->setLineBreakMode(platform::LineBreakMode::CharWrap);
    label->setText("将客户[" + selectCustomerName_ + "]放到公海");
    content->addSubview(label);
    auto separator = std::make_shared<platform::View>(platform::Rect(0, 56, 300, 1));
    separator->setBackgroundColor(platform::Color::rgb(198, 198, 198));
    content->addSubview(separator);
    viewTable_ = std::make_shared<CrmOpenSeaListTableViewController>();
    viewTable_->setDelegate(std::dynamic_pointer_cast<TableViewControllerDelegate>(shared_from_this()));
    auto table = viewTable_->tableView();
    table->setFrame(platform::Rect(0, 57, 300, 295));
    table->setTableFooterView(std::make_shared<platform::View>(platform::Rect()));
    content->addSubview(table);
    return content;
}

void CrmCustomerListViewController::loadCustomAlertView()
{
    trackEvent("M10239");
    if (alertViewTest_)
        return;
    // Each dialog starts with no sea: the one chosen for an earlier
    // customer must never move this one.
    selectOpenSeaId_.clear();
    auto dialog = VorlixAlertView::create();
    dialog->setContainerView(createView());
    dialog->setButtonTitles({ "取消", "确定" });
    dialog->setUseMotionEffects(true);
    // The dialog answers through this list, not by closing itself on any
    // button: "确定" may have to wait for the list of seas.
    std::weak_ptr<CrmCustomerListViewController> weak = std::static_pointer_cast<CrmCustomerListViewController>(shared_from_this());
    dialogAnswer_ = std::make_shared<OpenSeaDialogAnswer>(weak);
    dialog->setDelegate(dialogAnswer_);
    alertViewTest_ = dialog;
    dialog->show();
    if (auto* window = view()->window())
        if (auto* responder = window->firstResponder())
            responder->resignFirstResponder();
}

void CrmCustomerListViewController::selectOpenseaId(const std::string& openseaId)
{
    if (alertViewTest_)
        selectOpenSeaId_ = openseaId;
}

void CrmCustomerListViewController::answerOpenSeaDialog(VorlixAlertView& dialog, int buttonIndex)
{
    if (buttonIndex == 1) {
        // Until this dialog's list has chosen a sea (its answer is still on
        // its way, or it failed) "确定" does nothing.
        if (selectOpenSeaId_.empty())
            return;
        putIntoOpenSea();
    }
    auto keep = alertViewTest_;
    alertViewTest_.reset();
    viewTable_.reset();
    selectOpenSeaId_.clear();
    dialog.close();
}

void CrmCustomerListViewController::putIntoOpenSea()
{
    // "确定" acts once until its answer.
    if (isBusy() || puttingIntoOpenSea_)
        return;
    puttingIntoOpenSea_ = true;
    showHudInView(view(), "迁入中...");
    setBusy(true);
    std::weak_ptr<CrmCustomerListViewController> weak = std::static_pointer_cast<CrmCustomerListViewController>(shared_from_this());
    CrmOpenSeaDic::saveCustomerToOpenSea(selectOpenSeaId_, selectCustomerId_,
        [weak](const Json&) {
            auto self = weak.lock();
            if (!self)
                return;
            self->puttingIntoOpenSea_ = false;
            self->setBusy(false);
            platform::RunLoop::main().schedule(1.0, [] {
                platform::NotificationCenter::defaultCenter().post(kCustomerChanged);
            });
            self->hideIndicators();
            AlertBox::showMessage("客户已成功放到公海！", 2);
            self->tableView_->reloadData();
        },
        [weak](const std::string& message, const std::string&) {
            auto self = weak.lock();
            if (!self)
                return;
            self->puttingIntoOpenSea_ = false;
            self->hideIndicators();
            self->setBusy(false);
            AlertBox::showMessage(message, 2);
        });
}

std::string CrmCustomerListViewController::timeText(
    std::int64_t orderType, const std::optional<std::int64_t>& milliseconds, double nowSeconds)
{
    const char* word = orderType == 1 ? "录入" : orderType == 4 ? "最后跟进" : "更新";
    if (!milliseconds)
        return orderType == 4 ? "未跟进" : std::string();
    const std::string full = formatedDateStringStyle0(std::to_string(*milliseconds / 1000 * 1000));
    const std::string now = formatedDateStringStyle0(std::to_string(static_cast<std::int64_t>(nowSeconds) * 1000));
    if (full.size() < 16)
        return std::string();
    std::string text = full.substr(5);  // MM-dd HH:mm
    if (full.substr(0, 4) != now.substr(0, 4))
        text = std::to_string(std::atoi(full.substr(0, 4).c_str()) % 100) + "-" + text;
    return text + " " + word;
}

void CrmCustomerListViewController::setTimeForCell(CrmCustomerCell& cell, const platform::IndexPath&)
{
    const auto& customer = cell.customer();
    if (!customer)
        return;
    const auto type = searchParam_.orderType;
    const auto& time = type == 1 ? customer->createdAt() : type == 4 ? customer->followupAt() : customer->updatedAt();
    const auto text = timeText(type, time, platform::RunLoop::main().now());
    if (!text.empty())
        cell.timeName()->setText(text);
}

std::shared_ptr<platform::TableViewCell> CrmCustomerListViewController::cellForRow(
    platform::TableView& table, const platform::IndexPath& path)
{
    auto cell = filledCell(table, path);
    if (!cell || !cell->customer())
        return std::make_shared<platform::TableViewCell>();
    phoneCall_->setPhoneCallButton(cell->telButton(), 0, cell->customer()->customerId().value_or(0));
    cell->timeName()->setText("");
    setTimeForCell(*cell, path);
    return cell;
}

void CrmCustomerListViewController::openCustomers(
    const std::shared_ptr<CrmCustomerList>& list, std::int64_t index, bool withLoadMore)
{
    std::function<void()> loadMoreBlock;
    if (withLoadMore) {
        std::weak_ptr<CrmCustomerListViewController> weak
            = std::static_pointer_cast<CrmCustomerListViewController>(shared_from_this());
        loadMoreBlock = [weak] {
            if (auto self = weak.lock())
                self->loadMore();
        };
    }
    openViewController(CrmCustomerSlidingViewController::controllerForCusomters(list, index, std::move(loadMoreBlock)));
}

void CrmCustomerListViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    // A search result opens among the results; a row among the whole list.
    if (isResultsTable(table)) {
        if (path.row < static_cast<int>(searchByName_->size()))
            openCustomers(searchByName_, path.row, false);
    } else {
        if (path.row >= static_cast<int>(customers_->size()))
            return;
        openCustomers(customers_, path.row, true);
    }
    if (searchParam_.searchMode >= 1 && searchParam_.searchMode <= 3)
        trackEvent("M10242");
}

bool CrmCustomerListViewController::canEditRow(platform::TableView& table, const platform::IndexPath&)
{
    return isMine_ && !isResultsTable(table);
}

std::vector<std::shared_ptr<platform::TableViewRowAction>> CrmCustomerListViewController::editActionsForRow(
    platform::TableView& table, const platform::IndexPath& path)
{
    if (!canEditRow(table, path))
        return {};
    auto customer = customerForIndexPath(table, path);
    std::weak_ptr<CrmCustomerListViewController> weak = std::static_pointer_cast<CrmCustomerListViewController>(shared_from_this());
    auto action = platform::TableViewRowAction::create(platform::TableViewRowActionStyle::Normal, kSwipeTitle,
        [weak](platform::TableViewRowAction&, const platform::IndexPath& at) {
            if (auto self = weak.lock())
                self->moveToSea(at);
        });
    action->setBackgroundPattern(swipePattern(customer && customer->hasAuthorization("CUSTOMER_PUT_OPENSEA")));
    return { action };
}

void CrmCustomerListViewController::afterLoadData()
{
    setupBlankPage();
}

void CrmCustomerListViewController::setupBlankPage()
{
    if (!customers_->empty()) {
        if (searchParam_.searchMode != 4)
            showOnceTip("向左侧滑可以将客户放入公海", "crmCustomerList", view());
        if (searchBar_)
            searchBar_->setHidden(false);
        tableView_->setBackgroundView(nullptr);
        tableView_->setBackgroundColor(kCrmBackgroundColor);
        return;
    }
    CrmUtil::addBlankBackgroundView(*tableView_, "暂无客户", isMine_ ? "您还没有客户，快去右上角添加吧~" : "",
        bundleImage("crm_customer_blank"), 80);
}

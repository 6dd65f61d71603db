/*
 * Looks up customers by typed text, reusing the paging list for requests and rows. Each text
 * change is stored in searchParam_ at once, and a delayed callback reloads only if that text is
 * still current. loadCustomers then either empties the list or hands over to the inherited
 * request, and afterLoadData chooses the background from the result.
 */
#include "crm/customers/CrmCustomerSearchViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerCell.h"
#include "crm/customers/CrmScreenRequests.h"
#include "crm/foundation/CrmUtil.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"
#include "shell/QZPlaceholderViewController.h"

CrmCustomerSearchViewController::CrmCustomerSearchViewController()
{
    showsAddButton_ = false;
}

void CrmCustomerSearchViewController::loadView()
{
    // Names CrmCustomerBaseController explicitly, so any loadView of the list class in between is
    // bypassed.
    CrmCustomerBaseController::loadView();
    // The bar lives in the navigation bar, not over the list.
    tableView_->setTableHeaderView(nullptr);
    searchBar_.reset();
}

void CrmCustomerSearchViewController::viewDidLoad()
{
    CrmCustomerListViewController::viewDidLoad();
    initSearchBar();
    // Name, ascending. Set after the inherited viewDidLoad, so these values win over any order
    // chosen there.
    searchParam_.orderType = 3;
    searchParam_.orderDirection = 1;
}

void CrmCustomerSearchViewController::initSearchBar()
{
    navigationItem().setBackBarButtonItem(std::make_shared<platform::BarButtonItem>("客户查询", platform::BarButtonItemStyle::Plain));
    const double width = platform::MainScreen::bounds().width() - 65;
    navigationSearchBar_ = std::make_shared<platform::SearchBar>(platform::Rect(8, 8, width, 28));
    navigationSearchBar_->setPlaceholder("客户名称、客户电话、联系人电话");
    navigationSearchBar_->setTintColor(platform::Color::rgb(83, 83, 233));
    navigationSearchBar_->setAccessibilityIdentifier("crmCustomerSearchField");
    navigationSearchBar_->setDelegate(std::dynamic_pointer_cast<platform::SearchBarDelegate>(shared_from_this()));
    navigationItem().setLeftBarButtonItem(std::make_shared<platform::BarButtonItem>(navigationSearchBar_));
    // The controller holds the button and the button holds its handler, so a strong capture would
    // keep the screen alive for good.
    std::weak_ptr<CrmCustomerSearchViewController> weak
        = std::static_pointer_cast<CrmCustomerSearchViewController>(shared_from_this());
    // "取消" is this screen's busy flag, as the add button is the list's.
    addButton_ = std::make_shared<platform::BarButtonItem>("取消", platform::BarButtonItemStyle::Plain,
        [weak](platform::BarButtonItem&) {
            if (auto self = weak.lock())
                self->back();
        });
    navigationItem().setRightBarButtonItem(addButton_);
    navigationSearchBar_->becomeFirstResponder();
}

void CrmCustomerSearchViewController::back()
{
    popOrDismissTop(true);
}

void CrmCustomerSearchViewController::searchBarTextDidChange(platform::SearchBar&, const std::string& text)
{
    searchParam_.searchString = text;
    // The object's address makes the key differ between two search screens that are alive
    // together, so their timers do not mix.
    if (typingKey_.empty())
        typingKey_ = "crmCustomerSearch" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
    std::weak_ptr<CrmCustomerSearchViewController> weak
        = std::static_pointer_cast<CrmCustomerSearchViewController>(shared_from_this());
    platform::RunLoop::main().schedule(typingKey_, kSearchPause, [weak, text] {
        // If "ab" was scheduled and the text is now "abc", the callback for "ab" does nothing.
        if (auto self = weak.lock(); self && self->searchParam_.searchString == text)
            self->reload();
    });
}

void CrmCustomerSearchViewController::loadCustomers()
{
    // An unset and an empty string count alike; a text of spaces is not empty and goes on to the
    // request.
    if (searchParam_.searchString.value_or("").empty()) {
        // Nothing to look for: the list empties without a request, and any
        // answer still on its way is of no use.
        reloadSeq_ = ++requestSeq_;
        loadMoreSeq_ = 0;
        processData({}, 0);
        return;
    }
    CrmCustomerListViewController::loadCustomers();
}

void CrmCustomerSearchViewController::afterLoadData()
{
    // An empty list counts as "no results" only when something was searched for; with no text, the
    // plain table shows.
    if (!customers_->empty() || searchParam_.searchString.value_or("").empty()) {
        tableView_->setBackgroundView(nullptr);
        return;
    }
    CrmUtil::addBlankBackgroundView(*tableView_, "", "没有相关搜索结果", bundleImage("crm_search_blank"), 50);
}

void CrmCustomerSearchViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    // Comes before the lookup, so the highlight fades even when the row has no customer.
    table.deselectRow(path, true);
    auto customer = customerForIndexPath(table, path);
    if (!customer)
        return;
    CrmCustomerDetailRequest request;
    request.customer = customer;
    request.needReloadCustomer = true;
    // The detail screen is found by name, so this code does not depend on its class.
    openViewController(QZPlaceholderViewController::screenOrPlaceholder("CrmCustomerDetailController", request, customer->name()));
}

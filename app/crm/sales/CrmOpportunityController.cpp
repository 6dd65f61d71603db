/*
 * Lists one customer's opportunities under the customer's name and lets the user add, open and
 * delete them. viewDidLoad shows the indicator and refreshes; the base class loads the records and
 * calls back loadSuccess, which sets the blank page and hides the indicator. A kOppChanged
 * notification refreshes the list again for as long as the screen is observing. Adding and
 * deleting first ask customer_ for the right, which the base class updates with each list it
 * takes.
 */
#include "crm/sales/CrmOpportunityController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/views/CrmColors.h"
#include "crm/sales/CrmOpportunity.h"
#include "crm/sales/CrmOpportunityDetailController.h"
#include "crm/sales/CrmOpportunityInfoController.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Font.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

// Named, not anonymous: the unity build joins this file with others.
namespace crmcustomeropps {

// Used for the label, the table's offset and the blank page's height, which have to agree.
constexpr double kNameHeight = 40;

bool customerInOpenSea(const CrmCustomer& customer)
{
    // Null, a discarded value and an empty string mean no open sea; anything else, even the number
    // 0, counts as one. The string test must come before get_ref, which throws for another type.
    const Json& sea = customer.openseaId();
    return !(sea.is_null() || sea.is_discarded() || (sea.is_string() && sea.get_ref<const std::string&>().empty()));
}

} // namespace crmcustomeropps

using namespace crmcustomeropps;

std::shared_ptr<CrmOpportunityController> CrmOpportunityController::controllerForCustomer(
    const std::shared_ptr<CrmCustomer>& customer)
{
    auto screen = std::make_shared<CrmOpportunityController>();
    // An empty customer stands in for null, so the base class takes its customer branch and does
    // not fall back to the general query.
    screen->setCustomer(customer ? customer : std::make_shared<CrmCustomer>());
    return screen;
}

void CrmOpportunityController::registerScreen()
{
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<CrmCustomer>>(kClassName,
        [](const std::shared_ptr<CrmCustomer>& customer) -> std::shared_ptr<platform::ViewController> {
            // Unlike controllerForCustomer, the factory makes no screen at all for a null
            // customer.
            return customer ? controllerForCustomer(customer) : nullptr;
        });
}

void CrmOpportunityController::loadView()
{
    // The base creates the view and tableView_, which the lines below use.
    CrmOpportunityBaseController::loadView();
    // The customer's name above the list and its search bar.
    const auto bounds = view()->bounds();
    customerNameLabel_ = std::make_shared<platform::Label>(platform::Rect(15, 0, bounds.width() - 30, kNameHeight));
    customerNameLabel_->setFont(platform::Font::systemFont(14));
    customerNameLabel_->setTextColor(platform::Color::rgb(102, 102, 102));
    customerNameLabel_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    customerNameLabel_->setAccessibilityIdentifier("crmOpportunityCustomerName");
    view()->addSubview(customerNameLabel_);
    // With a view 640 high the table starts at 40 and is 600 high.
    tableView_->setFrame(platform::Rect(0, kNameHeight, bounds.width(), bounds.height() - kNameHeight));
}

void CrmOpportunityController::viewDidLoad()
{
    CrmOpportunityBaseController::viewDidLoad();
    // A title set before the view loads is kept.
    if (title().empty())
        setTitle("机会");
    // Must come before refreshData: a customer without an id makes loadOpps hide the indicator
    // straight away, and a later show would leave it standing.
    showIndicator();
    view()->setBackgroundColor(kCrmBackgroundColor);
    customerNameLabel_->setText(customer_ ? customer_->name() : std::string());
    // No Add button for a customer in the open sea.
    if (!customer_ || customerInOpenSea(*customer_)) {
        navigationItem().setRightBarButtonItem(nullptr);
    } else {
        auto weak = weakAs<CrmOpportunityController>();
        auto add = std::make_shared<platform::BarButtonItem>(platform::BarButtonSystemItem::Add, [weak](platform::BarButtonItem&) {
            if (auto self = weak.lock())
                self->addOpportunity();
        });
        add->setAccessibilityLabel("crmOpportunityAdd");
        // Stays disabled until the base class's showOpps takes a first list, by which time the
        // customer's rights have arrived.
        add->setEnabled(false);
        navigationItem().setRightBarButtonItem(add);
    }
    refreshData();
    auto weak = weakAs<CrmOpportunityController>();
    platform::NotificationCenter::defaultCenter().addObserver(this, kOppChanged, [weak](const platform::Notification&) {
        if (auto self = weak.lock())
            self->refreshData();
    });
}

void CrmOpportunityController::viewWillDisappear(bool animated)
{
    CrmOpportunityBaseController::viewWillDisappear(animated);
    if (auto navigation = navigationController()) {
        // Observation ends only when the screen has left the navigation stack. Below another
        // screen, such as the editor it opened, it goes on listening and reloads when an
        // opportunity changes.
        const auto stack = navigation->viewControllers();
        if (std::find(stack.begin(), stack.end(), shared_from_this()) == stack.end())
            platform::NotificationCenter::defaultCenter().removeObserver(this);
    }
    // Closes a row left swiped open.
    if (tableView_)
        tableView_->setEditing(false, animated);
}

void CrmOpportunityController::loadSuccess()
{
    setupBlankPage();
    hideIndicator();
}

void CrmOpportunityController::setupBlankPage()
{
    if (!tableView_)
        return;
    if (!blankView_) {
        // Made at the first list, with what its rights said.
        const auto frame = platform::MainScreen::bounds();
        const double headerHeight = kNameHeight + (tableView_->tableHeaderView() ? tableView_->tableHeaderView()->bounds().height() : 0);
        // Without a customer there is no right to ask for, so the ordinary empty text is used.
        const bool mayRead = !customer_ || customer_->hasAuthorization(kAccessCode);
        // The height is what the name label and search bar leave, less a fixed 64: on a screen 667
        // high that is 667 - (40 + 44) - 64 = 519.
        blankView_ = CrmUtil::blankBackgroundViewWithTitle(mayRead ? "暂无机会" : "无权限",
            mayRead ? "空空如也，还没有内容哦~" : "无权查看机会信息", bundleImage("crm_opportunity_blank"), 80,
            { frame.width(), frame.height() - headerHeight - 64 });
        blankView_->setAccessibilityIdentifier("crmOpportunityBlank");
    }
    // The blank page is the table's footer, so the search bar above it stays usable. When records
    // are held an empty view takes its place.
    if (opps_.empty()) {
        blankView_->setHidden(false);
        tableView_->setTableFooterView(blankView_);
    } else {
        blankView_->setHidden(true);
        tableView_->setTableFooterView(std::make_shared<platform::View>());
    }
}

void CrmOpportunityController::addOpportunity()
{
    if (!customer_ || !customer_->hasAuthorization(kCreateCode)) {
        std::string text = kNoCreateRightFormat;
        // The format must contain "%@": otherwise find returns npos and replace throws
        // std::out_of_range.
        text.replace(text.find("%@"), 2, customer_ ? customer_->ownerName() : std::string());
        AlertBox::showMessage(text, kMessageSeconds);
        return;
    }
    auto record = CrmOpportunity::createNew();
    // The new record gets its own copy of the customer, apart from the one this screen keeps
    // using.
    record->setCustomer(std::dynamic_pointer_cast<CrmCustomer>(customer_->copyWithZone()));
    auto editor = std::make_shared<CrmOpportunityInfoController>();
    editor->setOpportunity(record);
    openViewController(editor);
}

void CrmOpportunityController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    // Done before the lookup, so the highlight goes even when the row has no record.
    table.deselectRow(path, true);
    auto record = opportunityForIndexPath(table, path);
    if (!record)
        return;
    // The detail screen gets its customer through the record, so it is set before opening.
    record->setCustomer(customer_);
    openViewController(CrmOpportunityDetailController::controllerWithOpportunity(record));
}

void CrmOpportunityController::commitEditingStyle(platform::TableView& table, platform::TableViewCellEditingStyle style,
    const platform::IndexPath& path)
{
    if (style != platform::TableViewCellEditingStyle::Delete)
        return;
    // The table's own delete and the swipe button both end in swipedToDelete, so the right is
    // tested in one place.
    if (auto record = opportunityForIndexPath(table, path))
        swipedToDelete(record);
}

std::vector<std::shared_ptr<platform::TableViewRowAction>> CrmOpportunityController::editActionsForRow(
    platform::TableView& table, const platform::IndexPath& path)
{
    return { deleteActionForRow(table, path, platform::TableViewRowActionStyle::Destructive, "删除") };
}

void CrmOpportunityController::swipedToDelete(const std::shared_ptr<CrmOpportunity>& opportunity)
{
    // Asked at the tap rather than when the button is made, so the rights from the latest list
    // count.
    if (!customer_ || !customer_->hasAuthorization(CrmOpportunityBaseController::kDeleteCode)) {
        AlertBox::showMessage(kNoDeleteRight, kMessageSeconds);
        return;
    }
    deleteOpportunity(opportunity);
}

void CrmOpportunityController::willDelete()
{
    // Reached from sendDelete once the user has confirmed, so a cancelled deletion is not counted.
    trackEvent(kDeleteUsageCode);
}

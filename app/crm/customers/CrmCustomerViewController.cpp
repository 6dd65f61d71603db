/*
 * Hosts the customer list and its filter bar for either the user's own or the subordinates'
 * customers, and registers the screens of this area. isMyCustomer_ decides title, search mode,
 * filter style and add button while the view loads, so it has to be set before that. Later filter
 * choices arrive through filterCustomerByParam and are passed to the child list. The title menu
 * instead changes the filter bar's search mode and resets the bar.
 */
#include "crm/customers/CrmCustomerViewController.h"

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/customers/CrmChooseCustomerController.h"
#include "crm/customers/CrmCustomerListViewController.h"
#include "crm/customers/CrmCustomerSearchViewController.h"
#include "crm/foundation/views/CrmColors.h"
#include "crm/foundation/views/CrmImageButtons.h"
#include "crm/foundation/views/CrmOptionSelectViewController.h"
#include "crm/foundation/views/CrmSettingViewController.h"
#include "crm/foundation/views/CrmStoryboard.h"
#include "platform/graphics/Font.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverActionSheet.h"

void CrmCustomerViewController::loadView()
{
    QZViewController::loadView();
    // The area under the bar that holds the list.
    auto content = std::make_shared<platform::View>(platform::Rect(0, CrmCustomerFilterBarViewController::kHeight,
        view()->bounds().width(), view()->bounds().height() - CrmCustomerFilterBarViewController::kHeight));
    content->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    content->setAccessibilityIdentifier("crmCustomerContent");
    view()->addSubview(content);
    // Held weakly, because the parent view owns it once it has been added; mainContentView() can
    // therefore return null.
    mainContentView_ = content;
}

void CrmCustomerViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    setTitle(isMyCustomer_ ? "我的客户" : "我下属的客户");
    setEdgesForExtendedLayout(platform::RectEdge::None);
    auto content = mainContentView();
    // The child is made once, so a second run of viewDidLoad keeps the same list. A missing
    // storyboard, or an initial screen of another type, falls back to a directly built list.
    if (!list_) {
        auto storyboard = crmStoryboardNamed(CrmCustomerListViewController::kInterfaceName);
        list_ = storyboard ? std::dynamic_pointer_cast<CrmCustomerListViewController>(storyboard->instantiateInitialViewController())
                           : nullptr;
        if (!list_)
            list_ = std::make_shared<CrmCustomerListViewController>();
        list_->setTitle("客户列表");
        list_->setIsMine(isMyCustomer_);
        // Mode 1 is the user's own customers, 4 the subordinates'. These settings come before
        // list_->view() below, which loads the list's view, so its viewDidLoad already sees them.
        list_->searchParam().searchMode = isMyCustomer_ ? 1 : 4;
        list_->setShowsAddButton(isMyCustomer_);
        addChildViewController(list_);
        auto child = list_->view();
        child->setFrame(content->bounds());
        child->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
        content->addSubview(child);
        list_->didMoveToParentViewController(this);
    }
    if (!filterBar_) {
        // The list exists by now, so a filterCustomerByParam call from the bar reaches it instead
        // of being dropped by the null check.
        filterBar_ = CrmCustomerFilterBarViewController::initWithViewController(sharedFromThis());
        filterBar_->setFilterStyle(isMyCustomer_ ? 0 : 1);
    }
    view()->setBackgroundColor(kCrmBackgroundColor);
    content->setBackgroundColor(kCrmBackgroundColor);
    // The subordinates' screen gets neither menu nor add button, so titleButton_ stays null there
    // and chooseMenuEntry has to test for it.
    if (!isMyCustomer_)
        return;
    // The list's add button (its busy flag too) stands in the container's bar.
    if (auto add = list_->addButton())
        navigationItem().setRightBarButtonItem(add);
    buildTitleButton();
}

void CrmCustomerViewController::viewDidLayoutSubviews()
{
    QZViewController::viewDidLayoutSubviews();
    // Without the isViewLoaded test, a layout pass would itself force the list's view to load.
    if (auto content = mainContentView(); content && list_ && list_->isViewLoaded())
        list_->view()->setFrame(content->bounds());
}

void CrmCustomerViewController::buildTitleButton()
{
    titleButton_ = std::make_shared<CrmImageRightButton>(platform::Rect(0, 0, kMenuWidth, 44));
    titleButton_->titleLabel()->setFont(platform::Font::boldSystemFont(17));
    // The first entry matches search mode 1, which viewDidLoad gave the list.
    titleButton_->setTitle(kMenuNames[0]);
    titleButton_->setImage(bundleImage("title_icon_arrow_down"));
    titleButton_->setAccessibilityIdentifier("crmCustomerTitleMenu");
    std::weak_ptr<CrmCustomerViewController> weak = std::static_pointer_cast<CrmCustomerViewController>(shared_from_this());
    titleButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control& sender) {
        if (auto self = weak.lock()) {
            const auto b = sender.bounds();
            // The menu hangs from the middle of the button's lower edge: at 170 by 44 that is (85,
            // 44), converted to window coordinates.
            self->showTitleMenu(sender.convertPointToWindow({ b.width() / 2, b.height() }));
        }
    });
    navigationItem().setTitleView(titleButton_);
}

void CrmCustomerViewController::showTitleMenu(platform::Point windowPoint)
{
    // An earlier menu is closed first, so two never stand open together.
    if (titleMenu_)
        titleMenu_->dismiss();
    titleMenu_ = platform::PopoverActionSheet::create("");
    titleMenu_->setSize({ kMenuWidth, kMenuHeight });
    titleMenu_->setCornerRadius(0);
    titleMenu_->setBaseColor(platform::Color::rgb(40, 62, 84));
    std::weak_ptr<CrmCustomerViewController> weak = std::static_pointer_cast<CrmCustomerViewController>(shared_from_this());
    // i is captured by value; by reference, the handlers would read a loop variable that no longer
    // exists.
    for (int i = 0; i < kMenuCount; ++i)
        titleMenu_->addEntry(kMenuNames[i], [weak, i](platform::PopoverActionSheet&) {
            if (auto self = weak.lock())
                self->chooseMenuEntry(i);
        });
    titleMenu_->showAtPoint(windowPoint, view());
}

void CrmCustomerViewController::chooseMenuEntry(int index)
{
    if (titleMenu_) {
        // The move leaves titleMenu_ null before dismiss() runs, while the local pointer keeps the
        // sheet alive through that call.
        auto menu = std::move(titleMenu_);
        menu->dismiss();
    }
    // An index out of range still closes the menu but changes nothing else; the test guards both
    // kMenuNames and kMenuModes.
    if (index < 0 || index >= kMenuCount || !filterBar_)
        return;
    if (titleButton_)
        titleButton_->setTitle(kMenuNames[index]);
    // Entry 2, for example, gives mode 3. The mode is written before reset() below, so the reset
    // already works with the new scope.
    filterBar_->searchParam().searchMode = kMenuModes[index];
    if (kMenuModes[index] == 2)
        trackEvent("M10234");
    else if (kMenuModes[index] == 3)
        trackEvent("M10235");
    // A new scope starts without filters, in the first order.
    filterBar_->reset();
}

void CrmCustomerViewController::refreshData()
{
    if (list_)
        list_->refreshData();
    // The page is tracked even when there is no list yet.
    trackEvent(getPageCode());
}

void CrmCustomerViewController::filterCustomerByParam(const CrmCustomerSearchParam& param)
{
    if (list_)
        list_->filterCustomerByParam(param);
}

void CrmCustomerViewController::addCustomer()
{
    if (list_)
        list_->addCustomer();
}

// Has to run before these screens are opened by name. Interface builders make bare controllers,
// while screen factories also take a typed argument.
void registerCrmCustomerScreens()
{
    CrmOptionSelectViewController::registerInterface();
    platform::InterfaceRegistry::registerBuilder(CrmCustomerListViewController::kInterfaceName,
        [](platform::Responder*) -> std::shared_ptr<platform::Responder> {
            return std::make_shared<CrmCustomerListViewController>();
        });
    platform::InterfaceRegistry::registerBuilder(CrmCustomerSearchViewController::kInterfaceName,
        [](platform::Responder*) -> std::shared_ptr<platform::Responder> {
            return std::make_shared<CrmCustomerSearchViewController>();
        });
    platform::InterfaceRegistry::registerBuilder(CrmSettingViewController::kInterfaceName,
        [](platform::Responder*) -> std::shared_ptr<platform::Responder> {
            return std::make_shared<CrmSettingViewController>();
        });
    // The string argument is ignored.
    ScreenFactoryRegistry::registerFactory<std::string>(CrmSettingViewController::kInterfaceName, [](const std::string&) {
        return std::make_shared<CrmSettingViewController>();
    });
    ScreenFactoryRegistry::registerFactory<bool>("CrmCustomerViewController", [](const bool& mine) {
        auto screen = std::make_shared<CrmCustomerViewController>();
        // Set before the screen is handed out, and so before its view loads and reads the flag.
        screen->setIsMyCustomer(mine);
        return screen;
    });
    CrmChooseCustomerController::registerScreen();
}

#include "crm/customers/CrmCustomerViewController.h"

#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/customers/CrmCustomerListViewController.h"
#include "crm/customers/CrmCustomerSearchViewController.h"
#include "crm/foundation/views/CrmColors.h"
#include "crm/foundation/views/CrmOptionSelectViewController.h"
#include "crm/foundation/views/CrmSettingViewController.h"
#include "crm/foundation/views/CrmStoryboard.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/NavigationItem.h"

void CrmCustomerViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    view()->setBackgroundColor(kCrmBackgroundColor);
    setTitle(isMyCustomer_ ? "我的客户" : "我下属的客户");
    auto storyboard = crmStoryboardNamed(CrmCustomerListViewController::kInterfaceName);
    list_ = storyboard ? std::dynamic_pointer_cast<CrmCustomerListViewController>(storyboard->instantiateInitialViewController())
                       : nullptr;
    if (!list_)
        list_ = std::make_shared<CrmCustomerListViewController>();
    list_->setIsMine(isMyCustomer_);
    list_->searchParam().searchMode = isMyCustomer_ ? 1 : 4;
    list_->setShowsAddButton(isMyCustomer_);
    addChildViewController(list_);
    auto child = list_->view();
    child->setFrame(view()->bounds());
    child->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    view()->addSubview(child);
    list_->didMoveToParentViewController(this);
    // The list's add button stands in the container's bar.
    if (auto add = list_->addButton())
        navigationItem().setRightBarButtonItem(add);
}

void CrmCustomerViewController::refreshData()
{
    if (list_)
        list_->refreshData();
}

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
    ScreenFactoryRegistry::registerFactory<bool>("CrmCustomerViewController", [](const bool& mine) {
        auto screen = std::make_shared<CrmCustomerViewController>();
        screen->setIsMyCustomer(mine);
        return screen;
    });
}

#pragma once
#include <memory>
#include <string>

#include "baseViewController/QZViewController.h"
#include "crm/customers/CrmCustomerFilterBarViewController.h"
#include "crm/foundation/views/CrmCachedViewController.h"

class CrmCustomerListViewController;
class CrmImageRightButton;
namespace platform {
class PopoverActionSheet;
}

// The customer list container: the user's own customers ("我的客户") or the
// subordinates' ("我下属的客户"): the filter and sort bar on top, the list
// below it as a child screen, and for the user's own customers a title menu
// of three scopes and the add button.
class CrmCustomerViewController : public QZViewController,
                                  public CrmCustomerFilterBarDelegate,
                                  public CrmCachedViewController {
public:
    static constexpr const char* kMenuNames[] = { "我的客户", "我负责的客户", "我联合跟进的客户" };
    static constexpr int kMenuModes[] = { 1, 2, 3 };
    static constexpr int kMenuCount = 3;
    static constexpr double kMenuWidth = 170;
    static constexpr double kMenuHeight = 300;

    CrmCustomerViewController() = default;
    bool isMyCustomer() const { return isMyCustomer_; }
    // Before the view loads.
    void setIsMyCustomer(bool mine) { isMyCustomer_ = mine; }
    void refreshData() override;
    std::string getPageCode() const override { return isMyCustomer_ ? "M00048" : "M00049"; }
    void filterCustomerByParam(const CrmCustomerSearchParam& param) override;
    void addCustomer();
    // The title menu at a point of the window, and choosing its entry i.
    void showTitleMenu(platform::Point windowPoint);
    void chooseMenuEntry(int index);

    const std::shared_ptr<CrmCustomerListViewController>& list() const { return list_; }
    const std::shared_ptr<CrmCustomerFilterBarViewController>& filterBar() const { return filterBar_; }
    std::shared_ptr<platform::View> mainContentView() const { return mainContentView_.lock(); }
    const std::shared_ptr<CrmImageRightButton>& titleButton() const { return titleButton_; }
    const std::shared_ptr<platform::PopoverActionSheet>& titleMenu() const { return titleMenu_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void buildTitleButton();

    bool isMyCustomer_ = true;
    std::shared_ptr<CrmCustomerListViewController> list_;
    std::shared_ptr<CrmCustomerFilterBarViewController> filterBar_;
    std::weak_ptr<platform::View> mainContentView_;
    std::shared_ptr<CrmImageRightButton> titleButton_;
    std::shared_ptr<platform::PopoverActionSheet> titleMenu_;
};

// The interface files and screen names of the customer lists and the
// customer picker.
void registerCrmCustomerScreens();

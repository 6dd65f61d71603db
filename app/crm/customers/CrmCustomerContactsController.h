#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "crm/customers/CrmChooseContactController.h"
#include "crm/foundation/CrmRequest.h"
#include "platform/ui/TableView.h"

class CrmContact;
class CrmCustomer;
class CrmPhoneCallComponent;
namespace platform {
class BarButtonItem;
class PopoverActionSheet;
}

// Every contact id linked to a customer, read page by page (200 a page)
// until a short page: the set that a change of the links replaces. A
// server that repeats a page ends the reading too. Main thread.
void crmReadAllContactIds(std::optional<std::int64_t> customerId,
    std::function<void(const std::vector<std::int64_t>& ids)> success, CrmFailureBlock failure);

// The developer page's samples over the demo's customers, by name:
// "联合跟进人", "客户联系人", "客户联系人（空）", "客户联系人（无权限）".
std::shared_ptr<platform::ViewController> crmCustomerPeopleSample(const std::string& name);

// The contacts linked to one customer: linking contacts that belong to no
// customer ("已有联系人"), creating one for it ("新增联系人"), unlinking by
// swiping a row ("移除"), opening and calling them, as the customer's
// grants allow. A change replaces the customer's whole set of contacts, so
// each reads the set afresh first and changes run one after another.
class CrmCustomerContactsController : public QZViewController,
                                      public platform::TableViewDataSource,
                                      public platform::TableViewDelegate,
                                      public CrmChooseContactDelegate {
public:
    static constexpr const char* kSampleScreen = "CrmCustomerPeopleSample";
    static constexpr const char* kPageCode = "M00052";
    static constexpr const char* kLinkCode = "M10257";
    static constexpr const char* kCreateCode = "M10258";
    static constexpr const char* kUnlinkCode = "M10259";
    static constexpr const char* kContactChanged = "crmContactChanged";
    static constexpr const char* kRequestFailed = "请求失败";
    static constexpr const char* kNoRightFormat = "您无权限新增联系人，请联系客户的负责人%@授权。";
    static constexpr const char* kTip = "选择未关联客户的联系人";
    static constexpr const char* kTipKey = "crmAddContact";
    static constexpr const char* kRemoveTitle = "移除";
    static constexpr double kRowHeight = 64;
    static constexpr double kMessageSeconds = 2;
    static constexpr double kBlankImageTop = 97;

    // The screen of the customer (its own copy).
    static std::shared_ptr<CrmCustomerContactsController> controllerForCustomer(const CrmCustomer& customer);
    CrmCustomerContactsController();
    ~CrmCustomerContactsController() override;

    const std::shared_ptr<CrmCustomer>& customer() const { return customer_; }
    const std::vector<std::shared_ptr<CrmContact>>& contacts() const { return contacts_; }
    const std::vector<std::string>& rightButtonNames() const { return rightButtonNames_; }
    std::shared_ptr<platform::BarButtonItem> addButton() const { return addButton_.lock(); }
    std::shared_ptr<platform::PopoverActionSheet> rightAddSheet() const { return rightAddSheet_; }
    std::string getPageCode() const override { return kPageCode; }

    // --- Loading ---
    void reloadContacts();
    void setupBlankPage();

    // --- Adding ---
    void showActionSheet(platform::Point touch);
    void onTapTopButton(int tag);
    // The picker's chosen contacts, linked on top of the customer's set.
    void chooseContactEnding(const std::map<std::int64_t, std::shared_ptr<CrmContact>>& chosen) override;
    // Unlinks the contact of the row (the row goes at once).
    void removeContactAtRow(int row);
    // A change of the links waits for its reply or its turn.
    bool isChanging() const { return changing_ || !pending_.empty(); }

    // --- View controller ---
    void viewDidLoad() override;

    // --- Table ---
    int numberOfRows(platform::TableView&, int) override { return int(contacts_.size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    std::optional<double> heightForHeader(platform::TableView&, int) override { return 0.00000000001; }
    bool canEditRow(platform::TableView&, const platform::IndexPath&) override;
    std::string titleForDeleteConfirmationButton(platform::TableView&, const platform::IndexPath&) override { return kRemoveTitle; }
    void commitEditingStyle(platform::TableView& table, platform::TableViewCellEditingStyle style, const platform::IndexPath& path) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }

    // Registers the screen under its class name (made with a
    // std::shared_ptr<CrmCustomer>), and the samples under kSampleScreen.
    static void registerScreen();

private:
    struct Change {
        std::set<std::int64_t> link;
        std::optional<std::int64_t> unlink;
    };
    std::shared_ptr<CrmCustomerContactsController> self();
    void initRightButton();
    void queueChange(Change change);
    void runNextChange();
    void changeFailed(const std::string& message);
    void dismissSheet();

    std::shared_ptr<CrmCustomer> customer_;
    std::vector<std::shared_ptr<CrmContact>> contacts_;
    std::weak_ptr<platform::BarButtonItem> addButton_;
    std::vector<std::string> rightButtonNames_;
    std::shared_ptr<platform::PopoverActionSheet> rightAddSheet_;
    std::shared_ptr<CrmPhoneCallComponent> phoneCall_;
    std::shared_ptr<platform::TableView> tableView_;
    // Only the newest load's reply is taken.
    std::uint64_t loadTicket_ = 0;
    bool changing_ = false;
    std::deque<Change> pending_;
};

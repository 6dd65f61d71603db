#pragma once
#include <memory>
#include <set>
#include <string>

#include "crm/customers/CrmCustomerInfoTableViewController.h"
#include "crm/foundation/forms/GNFormBaseCell.h"

class CrmContactWithOrgInfo;
class CrmCustomer;
class GNFormTableController;
class VorlixAlertView;
namespace platform {
class Button;
class Label;
}

// The rows a contact read from a business card puts into its form to tie
// the contact to a customer.

// A base of the three: the card contact of the form and its controller.
class CrmContactCardRowCell : public GNFormBaseCell {
public:
    using GNFormBaseCell::GNFormBaseCell;
    std::shared_ptr<GNFormTableController> tableController() const;
    std::shared_ptr<CrmContactWithOrgInfo> cardContact() const;
    // These rows act when tapped and never show a chosen state.
    void setSelected(bool, bool = false) override { }
};

// No customer is named like the card's company: a tap creates one from the
// card in the customer editor.
class CrmContactAddCustomerCell : public CrmContactCardRowCell {
public:
    static constexpr const char* kText = "根据名片新建客户";
    using CrmContactCardRowCell::CrmContactCardRowCell;
    void setUp() override;
    void update() override;
    void didSelectWithTableView(platform::TableView& table, const std::shared_ptr<platform::ViewController>& controller) override;

private:
    bool asking_ = false;
};

// The contact's customer differs from the card in fax, address, zip code
// or web address: the row's button offers to copy the card's values.
class CrmContactUpdateCustomerCell : public CrmContactCardRowCell, public CrmCustomerInfoTableDelegate {
public:
    static constexpr const char* kTitle = "更新客户信息";
    static constexpr const char* kUpdated = "客户信息已更新！";
    static constexpr const char* kUpdateFailed = "更新失败";
    static constexpr const char* kUpdating = "更新中...";
    using CrmContactCardRowCell::CrmContactCardRowCell;
    void setUp() override;
    void update() override;
    void layoutSubviews() override;

    // Opens the comparison dialog.
    void updateCustomer();
    void updateCustomerInfoArray(const std::set<std::string>& fields, const std::shared_ptr<CrmCustomer>& customer) override;
    const std::shared_ptr<CrmCustomer>& updatedCustomer() const { return updatedCustomer_; }
    const std::shared_ptr<VorlixAlertView>& dialog() const { return dialog_; }
    const std::shared_ptr<CrmCustomerInfoTableViewController>& infoTable() const { return infoTable_; }

private:
    void dialogButton(int index);

    std::shared_ptr<platform::Label> note_;
    std::shared_ptr<platform::Button> button_;
    std::shared_ptr<CrmCustomer> updatedCustomer_;
    std::shared_ptr<VorlixAlertView> dialog_;
    std::shared_ptr<CrmCustomerInfoTableViewController> infoTable_;
    bool saving_ = false;
};

// Several customers are named like the card's company: a tap chooses one.
class CrmContactChooseCustomerCell : public CrmContactCardRowCell {
public:
    using CrmContactCardRowCell::CrmContactCardRowCell;
    void setUp() override;
    void update() override;
    void didSelectWithTableView(platform::TableView& table, const std::shared_ptr<platform::ViewController>& controller) override;
};

// Registers the three rows with the form engine (once).
void registerCrmContactFormCells();

#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "crm/foundation/forms/CrmBaseInfoController.h"

class CrmCustomer;
namespace platform {
class Label;
}

// What a screen that opens the editor for a new customer gives it: the
// customer, and what to run once the server has created it.
struct CrmCustomerInfoRequest {
    std::shared_ptr<CrmCustomer> customer;
    std::function<void(const std::shared_ptr<CrmCustomer>& created)> didCreatedCustomer;
};

// The customer editor: a new customer ("新建客户", saved with "保存"), an
// existing one the user may edit ("客户信息", every change saved at once)
// or may only read. Changes made while a save is on its way are saved right
// after it, so the last value the user gave is the one the server keeps; a
// load answered after a later save never puts older values back.
class CrmCustomerInfoController : public CrmBaseInfoController {
public:
    static constexpr const char* kNewTitle = "新建客户";
    static constexpr const char* kInfoTitle = "客户信息";
    static constexpr const char* kNameMissing = "请填写客户姓名";
    static constexpr const char* kSaved = "保存成功";
    static constexpr const char* kSaveFailed = "保存失败";
    static constexpr const char* kCustomerChanged = "crmCustomerChanged";
    static constexpr const char* kPageCode = "M00051";
    static constexpr const char* kFooterPrefix = "客户录入于 ";
    static constexpr double kChangedNoticeDelay = 1;

    CrmCustomerInfoController();

    // The record shown; setting it takes a copy.
    const std::shared_ptr<CrmCustomer>& customer() const { return customer_; }
    void setCustomer(const std::shared_ptr<CrmCustomer>& customer);
    // Run with the created customer (carrying its new id) after a new
    // customer was saved and the editor has closed.
    void setDidCreatedCustomer(std::function<void(const std::shared_ptr<CrmCustomer>&)> block)
    {
        didCreatedCustomer_ = std::move(block);
    }

    // Reloads the customer from the server and rebuilds the form.
    void loadCustomer();
    // The label of the footer; none before the first load.
    std::shared_ptr<platform::Label> footerLabel() const { return footerLabel_; }
    // Cuts every text of the customer to its row's limit.
    static void clampToLimits(CrmCustomer& customer);

    std::string getPageCode() const override;
    void viewDidLoad() override;
    std::shared_ptr<GNForm> form() override;
    bool beforeSaveForm() override;
    void didSaveForm() override;

    void willDisplayCell(platform::TableView& table, platform::TableViewCell& cell, const platform::IndexPath& indexPath) override;

    // The editor by name: "CrmCustomerInfoController" made with a
    // std::shared_ptr<CrmCustomer> or a CrmCustomerInfoRequest.
    static void registerScreen();

private:
    void initTitle();
    void addFooter();
    std::weak_ptr<CrmCustomerInfoController> weakEditor();

    std::shared_ptr<CrmCustomer> customer_;
    std::function<void(const std::shared_ptr<CrmCustomer>&)> didCreatedCustomer_;
    std::shared_ptr<platform::Label> footerLabel_;
};

#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crm/foundation/forms/CrmBaseInfoController.h"

class CrmContract;
class CrmCustomer;
class CrmOpportunity;

// The screen that creates a contract ("新建合同") and shows, and where
// allowed edits, an existing one ("合同信息"): the contract as a form, seven
// checks before a save, the customer, opportunity and signer chosen in their
// pickers (each saving at once for an editable contract), and the entry time
// below the form. A save posts "crmContractListChanged" half a second later.
class CrmContractInfoViewController : public CrmBaseInfoController {
public:
    static constexpr const char* kNewTitle = "新建合同";
    static constexpr const char* kInfoTitle = "合同信息";
    static constexpr const char* kSaved = "保存成功";
    static constexpr const char* kSaveFailed = "保存失败";
    static constexpr const char* kAmountMessage = "合同金额整数位不能超过12位，小数保留两位";
    static constexpr const char* kDiscountMessage = "请填写的正确折扣信息，0到10";
    static constexpr const char* kContractListChanged = "crmContractListChanged";
    static constexpr const char* kSignerPickerTitle = "我方签约人";
    static constexpr double kChangedNoticeDelay = 0.5;

    CrmContractInfoViewController();

    // Setting it takes a copy: the opener's contract is never edited.
    const std::shared_ptr<CrmContract>& contract() const { return contract_; }
    void setContract(const std::shared_ptr<CrmContract>& contract);
    // The chosen customer; when none is held, the contract's customer.
    std::shared_ptr<CrmCustomer> selectedCustomer();
    void setSelectedCustomer(const std::shared_ptr<CrmCustomer>& customer);
    std::shared_ptr<CrmOpportunity> selectedOpportunity();

    // The first failing check's message, or nothing; an empty total becomes
    // 0 and an empty discount 10.
    std::optional<std::string> checkContract();

    void loadContract();
    void chooseCustomer();
    void chooseCustomerEnding(const std::vector<std::shared_ptr<CrmCustomer>>& customers);
    void chooseOpportunity();
    void chooseOpportunityEnding(const std::shared_ptr<CrmOpportunity>& opportunity);
    void chooseUser();
    // The signer picked in the directory (its user id).
    void chooseUserEnding(const std::string& userId);
    // "录入于 yyyy-MM-dd HH:mm" below the form, once, for a known entry time.
    void addFooter();
    std::string footerText() const;

    void viewDidLoad() override;
    void initGNForm() override;
    std::shared_ptr<GNForm> form() override;
    bool beforeSaveForm() override;
    void didSaveForm() override;

protected:
    bool respondsToExtraAction(const std::string& selector) const override;
    void performExtraAction(const std::string& selector, const GNValue& sender) override;

private:
    std::weak_ptr<CrmContractInfoViewController> weakSelf();
    void changedByChoice();

    std::shared_ptr<CrmContract> contract_;
    std::shared_ptr<CrmCustomer> selectedCustomer_;
    std::shared_ptr<CrmOpportunity> selectedOpportunity_;
};

#pragma once
#include <memory>
#include <optional>
#include <string>

#include "crm/sales/CrmContractPaymentInfoController.h"

class CrmContractPaymentPlan;

// The payment-plan editor: creates a plan ("新建回款计划"), shows one
// ("回款计划"), changes it field by field and deletes it. A save posts
// "crmContractPlanListChanged" and "crmContractListChanged" half a second
// later; a delete posts "crmContractPlanListChanged".
class CrmContractPaymentPlanInfoController : public CrmContractPaymentInfoController {
public:
    static constexpr const char* kAmountMessage = "应收金额整数位不能超过12位，小数保留两位";
    static constexpr const char* kDateMissing = "请选择回款计划日期";

    // Setting it takes a copy.
    std::shared_ptr<CrmContractPaymentPlan> plan() const;
    void setPlan(const std::shared_ptr<CrmContractPaymentPlan>& plan);
    std::optional<std::string> checkPlan();
    bool beforeSaveForm() override;

protected:
    Texts texts() const override { return { "新建回款计划", "回款计划", "删除回款计划", "确认删除回款计划？" }; }
    void loadRequest(std::function<void(const std::shared_ptr<CrmContractPayment>&)> success,
        std::function<void(const std::string&)> failure) override;
    void saveRequest(std::function<void()> success, std::function<void(const std::string&)> failure) override;
    void deleteRequest(std::function<void()> success, std::function<void(const std::string&)> failure) override;
    std::vector<const char*> savedNames() const override;
    std::vector<const char*> deletedNames() const override;
};

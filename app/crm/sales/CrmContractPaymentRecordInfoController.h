#pragma once
#include <memory>
#include <optional>
#include <string>

#include "crm/sales/CrmContractPaymentInfoController.h"

class CrmContractPaymentRecord;

// The payment-record editor: creates a record ("新建回款记录"), shows one
// ("回款记录"), changes it field by field and deletes it. A save posts
// "crmContractRecordListChanged", "crmContractPlanListChanged" and
// "crmContractListChanged" half a second later; a delete posts the three at
// once, so that both lists, the contract list and the detail reload.
class CrmContractPaymentRecordInfoController : public CrmContractPaymentInfoController {
public:
    static constexpr const char* kAmountMessage = "实收金额整数位不能超过12位，小数保留两位";
    static constexpr const char* kPayTypeMissing = "请选择付款方式";

    std::shared_ptr<CrmContractPaymentRecord> record() const;
    void setRecord(const std::shared_ptr<CrmContractPaymentRecord>& record);
    std::optional<std::string> checkRecord();
    bool beforeSaveForm() override;

protected:
    Texts texts() const override { return { "新建回款记录", "回款记录", "删除回款记录", "确认删除回款记录？" }; }
    void loadRequest(std::function<void(const std::shared_ptr<CrmContractPayment>&)> success,
        std::function<void(const std::string&)> failure) override;
    void saveRequest(std::function<void()> success, std::function<void(const std::string&)> failure) override;
    void deleteRequest(std::function<void()> success, std::function<void(const std::string&)> failure) override;
    std::vector<const char*> savedNames() const override;
    std::vector<const char*> deletedNames() const override;
};

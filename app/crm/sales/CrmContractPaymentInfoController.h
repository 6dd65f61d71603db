#pragma once
#include <memory>
#include <string>
#include <vector>

#include "crm/foundation/forms/CrmBaseInfoController.h"

class CrmContractPayment;

// What the payment-plan and payment-record editors share: the record as a
// form, its load by id, the owner picked in the directory, the delete button
// of an editable record with its confirmation, and the save with its
// messages and notices. Each editor names its texts, its checks and its
// requests.
class CrmContractPaymentInfoController : public CrmBaseInfoController {
public:
    static constexpr const char* kSaved = "保存成功";
    static constexpr const char* kSaveFailed = "保存失败";
    static constexpr const char* kDeleted = "删除成功";
    static constexpr const char* kDeleteFailed = "删除失败";
    static constexpr const char* kOwnerPickerTitle = "负责人";
    static constexpr const char* kConfirm = "确认";
    static constexpr const char* kCancel = "取消";
    static constexpr double kChangedNoticeDelay = 0.5;
    static constexpr const char* kContractListChanged = "crmContractListChanged";
    static constexpr const char* kPlanListChanged = "crmContractPlanListChanged";
    static constexpr const char* kRecordListChanged = "crmContractRecordListChanged";

    std::shared_ptr<CrmContractPayment> payment() const { return payment_; }

    void loadPayment();
    void choosePaymentOwner();
    // The owner picked in the directory.
    void chooseOwnerEnding(const std::string& userId);
    // The confirmation, then the request (once until its reply).
    void deletePayment();
    void confirmDelete();
    bool isDeleting() const { return deleting_; }

    void viewDidLoad() override;
    void initRightButton() override;
    std::shared_ptr<GNForm> form() override;
    void didSaveForm() override;

protected:
    struct Texts {
        const char* newTitle;
        const char* title;
        const char* deleteTitle;
        const char* deleteMessage;
    };
    virtual Texts texts() const = 0;
    virtual void loadRequest(std::function<void(const std::shared_ptr<CrmContractPayment>&)> success,
        std::function<void(const std::string&)> failure) = 0;
    virtual void saveRequest(std::function<void()> success, std::function<void(const std::string&)> failure) = 0;
    virtual void deleteRequest(std::function<void()> success, std::function<void(const std::string&)> failure) = 0;
    // The names posted 0.5 s after a save, and at once after a delete.
    virtual std::vector<const char*> savedNames() const = 0;
    virtual std::vector<const char*> deletedNames() const = 0;
    // A changed owner of an editable record: saved at once (the plan through
    // the whole save, the record through the request alone in the product;
    // both go through the checks here).
    virtual void ownerChanged();

    bool respondsToExtraAction(const std::string& selector) const override;
    void performExtraAction(const std::string& selector, const GNValue& sender) override;
    void setPayment(std::shared_ptr<CrmContractPayment> payment);
    std::weak_ptr<CrmContractPaymentInfoController> weakSelf();
    void updateTitle();

private:
    std::shared_ptr<CrmContractPayment> payment_;
    bool deleting_ = false;
};

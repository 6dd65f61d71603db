#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "baseViewController/QZViewController.h"
#include "platform/ui/SlideSwitchView.h"

class CrmContract;
class CrmContractPaymentPlanTableViewController;
class CrmContractPaymentRecordTableViewController;
class CrmSlideSwitchContractView;
namespace platform {
class Label;
}

// One contract ("合同详情"): a header with its name, customer and the
// customer's owner (tapping it opens the contract editor), and two tabs,
// the payment plans and the payment records. The add button adds a plan or
// a record to the tab shown, proposing the stage after the highest once that
// tab's list has loaded. The contract is read again on every
// "crmContractListChanged".
//
// A failed first load closes the screen after half a second; a reload that
// fails keeps it unless the server refused access. Only this screen is
// closed, never an editor opened over it.
class CrmContractDetailViewController : public QZViewController, public platform::SlideSwitchViewDelegate {
public:
    static constexpr const char* kTitle = "合同详情";
    static constexpr const char* kNoPlanRight = "没有添加回款计划的权限";
    static constexpr const char* kNoRecordRight = "没有添加回款记录的权限";
    static constexpr const char* kTip = "根据选择的列表,点击右上方按钮添加“回款记录”或“回款计划”";
    static constexpr double kCloseDelay = 0.5;

    static std::shared_ptr<CrmContractDetailViewController> controllerForContract(const std::shared_ptr<CrmContract>& contract);
    ~CrmContractDetailViewController() override;

    const std::shared_ptr<CrmContract>& contract() const { return contract_; }
    bool isPlanView() const { return isPlanView_; }
    // Nothing until the tab's list has loaded.
    std::optional<std::int64_t> maxPlanStage() const;
    std::optional<std::int64_t> maxRecordStage() const;

    void refresh();
    void loadSuccess(const std::shared_ptr<CrmContract>& contract);
    void addPaymentInfo();
    void tapContractName();

    std::shared_ptr<platform::View> header() const { return header_; }
    std::shared_ptr<platform::Label> cpyName() const { return cpyName_; }
    std::shared_ptr<platform::Label> customerName() const { return customerName_; }
    std::shared_ptr<platform::Label> customerSignedName() const { return customerSignedName_; }
    std::shared_ptr<CrmSlideSwitchContractView> sliderSwitchView() const { return sliderSwitchView_; }
    const std::shared_ptr<CrmContractPaymentPlanTableViewController>& paymentPlanListView() const { return paymentPlanListView_; }
    const std::shared_ptr<CrmContractPaymentRecordTableViewController>& paymentRecodeListView() const
    {
        return paymentRecodeListView_;
    }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void slideSwitchViewWillSelectTab(platform::SlideSwitchView&, int index) override;
    void slideSwitchViewDidSelectTab(platform::SlideSwitchView&, int index) override;

private:
    void setupHeader();
    void loadFailed(const std::string& message, const std::string& status);

    std::shared_ptr<CrmContract> contract_;
    std::shared_ptr<platform::View> header_;
    std::shared_ptr<platform::Label> cpyName_, customerName_, customerSignedName_;
    std::shared_ptr<CrmSlideSwitchContractView> sliderSwitchView_;
    std::shared_ptr<CrmContractPaymentPlanTableViewController> paymentPlanListView_;
    std::shared_ptr<CrmContractPaymentRecordTableViewController> paymentRecodeListView_;
    bool isPlanView_ = true;
    bool loadedOnce_ = false;
    bool closing_ = false;
    std::uint64_t latestLoad_ = 0;
};

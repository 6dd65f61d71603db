#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "crm/foundation/forms/CrmBaseInfoController.h"

class CrmCustomer;
class CrmOpportunity;

// The opportunity editor: a new opportunity ("新建机会", saved with "保存"),
// or an existing one ("机会信息") whose rows are each saved as they change
// when the server lets the user edit it, read-only otherwise. Changes made
// while a save is on its way are saved right after it, in order, and the
// record is read again after the last of them only, so the last value the
// user chose is the one kept on the server and on screen.
class CrmOpportunityInfoController : public CrmBaseInfoController {
public:
    static constexpr const char* kClassName = "CrmOpportunityInfoController";
    static constexpr const char* kNewTitle = "新建机会";
    static constexpr const char* kInfoTitle = "机会信息";
    static constexpr const char* kNameMissing = "请填写机会名称";
    static constexpr const char* kCustomerMissing = "请选择客户";
    static constexpr const char* kSaved = "保存成功";
    static constexpr const char* kSaveFailed = "保存失败";
    static constexpr const char* kOppChanged = "crmCustomerOppChanged";

    CrmOpportunityInfoController();

    // The record; setting it takes a copy.
    const std::shared_ptr<CrmOpportunity>& opportunity() const { return opportunity_; }
    void setOpportunity(const std::shared_ptr<CrmOpportunity>& opportunity);

    // Reads the record again (only one with an id).
    void loadOpportunity();
    void chooseCustomer();
    void chooseCustomerEnding(const std::vector<std::shared_ptr<CrmCustomer>>& customers);

    void viewDidLoad() override;
    std::shared_ptr<GNForm> form() override;
    bool beforeSaveForm() override;
    void didSaveForm() override;
    void willDisplayCell(platform::TableView& table, platform::TableViewCell& cell, const platform::IndexPath& indexPath) override;

    // Registered under kClassName, made with a std::shared_ptr<CrmOpportunity>.
    static void registerScreen();

protected:
    bool respondsToExtraAction(const std::string& selector) const override { return selector == "chooseCustomer"; }
    void performExtraAction(const std::string& selector, const GNValue& sender) override;

private:
    void initTitle();
    std::weak_ptr<CrmOpportunityInfoController> weakEditor();

    std::shared_ptr<CrmOpportunity> opportunity_;
};

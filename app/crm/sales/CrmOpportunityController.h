#pragma once
#include <memory>
#include <string>

#include "crm/sales/CrmOpportunityBaseController.h"

namespace platform {
class Label;
}

// The opportunities of one customer, all in one request, opened from the
// customer's detail: adding one for the customer and deleting one as the
// rights that came with the list allow. A customer in an open sea gets no
// add button.
class CrmOpportunityController : public CrmOpportunityBaseController {
public:
    static constexpr const char* kClassName = "CrmOpportunityController";
    static constexpr const char* kPageCode = "M00053";
    static constexpr const char* kDeleteUsageCode = "M10260";
    static constexpr const char* kNoCreateRightFormat = "您无权限添加机会，请联系客户的负责人%@授权。";
    static constexpr const char* kAccessCode = "OPPORTUNITY_ACCESS";
    static constexpr const char* kCreateCode = "OPPORTUNITY_CREATE";

    // The screen of the customer (its own copy).
    static std::shared_ptr<CrmOpportunityController> controllerForCustomer(const std::shared_ptr<CrmCustomer>& customer);
    // Registered under kClassName, made with a std::shared_ptr<CrmCustomer>.
    static void registerScreen();

    std::shared_ptr<platform::Label> customerNameLabel() const { return customerNameLabel_; }
    std::shared_ptr<platform::View> blankView() const { return blankView_; }
    void addOpportunity();
    void setupBlankPage();

    std::string getPageCode() const override { return kPageCode; }
    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void loadSuccess() override;

    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;
    bool canEditRow(platform::TableView&, const platform::IndexPath&) override { return true; }
    std::string titleForDeleteConfirmationButton(platform::TableView&, const platform::IndexPath&) override { return "删除"; }
    std::vector<std::shared_ptr<platform::TableViewRowAction>> editActionsForRow(platform::TableView& table,
        const platform::IndexPath& path) override;
    void commitEditingStyle(platform::TableView& table, platform::TableViewCellEditingStyle style,
        const platform::IndexPath& path) override;
    // With "OPPORTUNITY_DELETE" on the customer's list: the confirmation.
    void swipedToDelete(const std::shared_ptr<CrmOpportunity>& opportunity) override;

protected:
    void willDelete() override;

private:
    std::shared_ptr<platform::Label> customerNameLabel_;
    std::shared_ptr<platform::View> blankView_;
};

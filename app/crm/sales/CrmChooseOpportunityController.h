#pragma once
#include <functional>
#include <memory>
#include <string>

#include "crm/sales/CrmOpportunityBaseController.h"
#include "crm/sales/CrmSalesScreenRequests.h"

class CrmChooseOpportunityController;

// Told of the opportunity chosen in the picker: the record, or nothing when
// the chosen one was tapped again (the choice is cleared).
class CrmChooseOpportunityDelegate {
public:
    virtual ~CrmChooseOpportunityDelegate() = default;
    virtual void crmChooseOpportunityControllerSelectedOpportunity(CrmChooseOpportunityController&,
        const std::shared_ptr<CrmOpportunity>&) { }
};

// The opportunity picker: a customer's opportunities, or the first page
// (20) of all the user's own when there is no customer; the chosen one is
// marked. A tap reports the record (nothing for the chosen one tapped
// again). Opened from a CrmChooseOpportunityRequest the picker reports
// through its block and closes itself, once; a delegate closes it itself.
class CrmChooseOpportunityController : public CrmOpportunityBaseController {
public:
    static constexpr const char* kClassName = "CrmChooseOpportunityController";
    static constexpr std::int64_t kAllMode = 2;

    // The picker of the request: its customer (by id) or all, its choice,
    // its title and its block.
    static std::shared_ptr<CrmChooseOpportunityController> controllerWithRequest(const CrmChooseOpportunityRequest& request);
    // Registered under kClassName, made with a CrmChooseOpportunityRequest.
    static void registerScreen();

    CrmChooseOpportunityController();

    std::shared_ptr<CrmChooseOpportunityDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CrmChooseOpportunityDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<CrmOpportunity>& selectedOpportunity() const { return selectedOpportunity_; }
    void setSelectedOpportunity(std::shared_ptr<CrmOpportunity> opportunity);
    void setChosen(std::function<void(std::shared_ptr<CrmOpportunity>)> chosen) { chosen_ = std::move(chosen); }
    // Marks the rows of the chosen opportunity.
    void initSelected();

    void loadView() override;
    void viewDidLoad() override;
    void loadSuccess() override;
    void configCell(CrmOpportunityCell& cell, platform::TableView& table, const platform::IndexPath& path) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;
    std::optional<double> heightForHeader(platform::TableView&, int) override { return 0.0; }
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 0.0; }

private:
    void close();

    std::weak_ptr<CrmChooseOpportunityDelegate> delegate_;
    std::shared_ptr<CrmOpportunity> selectedOpportunity_;
    std::function<void(std::shared_ptr<CrmOpportunity>)> chosen_;
    // Reported and closing: further taps report nothing.
    bool reported_ = false;
};

#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "baseViewController/QZViewController.h"
#include "crm/foundation/views/CrmCachedViewController.h"

class CrmFunnelChart;
class CrmSalesFunnelChart;
namespace platform {
class Button;
class Label;
class View;
}

// "机会漏斗": the chosen people's opportunities per sales stage as the
// picture funnel; the picked stage's name, count and expected amount, and
// its opportunities one tap away. Reloads on "crmCustomerOppChanged".
class CrmSalesFunnelChartViewController : public QZViewController, public CrmCachedViewController {
public:
    static constexpr const char* kInterfaceName = "CrmSalesFunnelChartViewController";
    static constexpr const char* kOpportunityListName = "CrmOpportunityListViewController";

    ~CrmSalesFunnelChartViewController() override;

    void viewDidLoad() override;
    // Back to the top stage, then a reload.
    void refreshData() override;
    void initUI();
    void updateToolbar();
    void stageSelected(std::int64_t index);
    void userButtonTapped();
    void tappedDetailButton();

    const std::shared_ptr<CrmSalesFunnelChart>& salesFunnelChart();
    std::optional<std::int64_t> touchedProgress() const { return touchedProgress_; }
    std::shared_ptr<CrmFunnelChart> funnelChart() const { return funnelChart_; }
    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_; }
    std::shared_ptr<platform::Label> countLabel() const { return countLabel_; }
    std::shared_ptr<platform::Label> amountLabel() const { return amountLabel_; }
    std::shared_ptr<platform::Button> userButton() const { return userButton_; }

private:
    std::shared_ptr<CrmSalesFunnelChart> salesFunnelChart_;
    std::optional<std::int64_t> touchedProgress_;
    std::shared_ptr<CrmFunnelChart> funnelChart_;
    std::shared_ptr<platform::View> toolbar_;
    std::shared_ptr<platform::Label> nameLabel_, countLabel_, amountLabel_;
    std::shared_ptr<platform::Button> userButton_;
};

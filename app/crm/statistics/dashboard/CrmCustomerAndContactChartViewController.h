#pragma once
#include <memory>

#include "crm/statistics/dashboard/CrmLineChartScreen.h"

class CrmCustomerAndContactChart;
namespace platform {
class Label;
}

// Customers and contacts the chosen people entered per month of a year:
// the touched month's two counts and the customers' change on the month
// before in the header; the icon opens the ranking of entries.
class CrmCustomerAndContactChartViewController : public CrmLineChartScreen {
public:
    static constexpr const char* kInterfaceName = "CrmCustomerAndContactChartViewController";

    void viewDidLoad() override;
    void setupUI();
    void initChart();
    void initToolbar();
    void updateHeader();
    void setCustomerMoMStr();
    void showRanking() override;

    void userClickedOnLineKeyPoint(platform::Point point, std::int64_t lineIndex, std::int64_t pointIndex) override;

    const std::shared_ptr<CrmCustomerAndContactChart>& chart() const { return chart_; }
    std::shared_ptr<platform::Label> customerAddNum() const { return customerAddNum_; }
    std::shared_ptr<platform::Label> contactAddNum() const { return contactAddNum_; }
    std::shared_ptr<platform::Label> customerMoM() const { return customerMoM_; }

private:
    std::shared_ptr<CrmCustomerAndContactChart> chart_;
    std::shared_ptr<platform::Label> customerAddNum_, contactAddNum_, customerMoM_;
};

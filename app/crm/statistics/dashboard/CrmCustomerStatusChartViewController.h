#pragma once
#include <memory>

#include "baseViewController/QZViewController.h"
#include "platform/ui/charts/ChartDelegate.h"

class CrmCustomerStatusChart;
namespace platform {
class Button;
class Label;
class View;
}

// How many customers of the chosen people are in each status: the picked
// status's name and count above the bars, and its customers one tap away.
// Reloads on "crmCustomerChanged".
class CrmCustomerStatusChartViewController : public QZViewController, public platform::ChartDelegate {
public:
    static constexpr const char* kInterfaceName = "CrmCustomerStatusChartViewController";
    static constexpr const char* kDefaultTitle = "客户状态";

    ~CrmCustomerStatusChartViewController() override;

    void viewDidLoad() override;
    void refreshData();
    void initToolbar();
    void initChart();
    void updateToolbar();
    void detailButtonTapped();
    void userButtonTapped();

    void userClickedOnBarAtIndex(std::int64_t index) override;

    // The customer dictionary's name of the status field.
    static std::string statusTitle();

    const std::shared_ptr<CrmCustomerStatusChart>& chart() const { return chart_; }
    std::int64_t barIndex() const { return barIndex_; }
    std::shared_ptr<platform::View> chartView() const { return chartView_; }
    std::shared_ptr<platform::Label> statusName() const { return statusName_; }
    std::shared_ptr<platform::Label> statusCount() const { return statusCount_; }
    std::shared_ptr<platform::Button> userButton() const { return userButton_; }

private:
    std::shared_ptr<CrmCustomerStatusChart> chart_;
    std::int64_t barIndex_ = -1;
    bool isFirst_ = false;
    std::shared_ptr<platform::View> toolbar_;
    std::shared_ptr<platform::View> chartView_;
    std::shared_ptr<platform::Label> statusName_, statusCount_;
    std::shared_ptr<platform::Button> userButton_;
};

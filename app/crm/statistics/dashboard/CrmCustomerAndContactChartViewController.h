#pragma once
#include <memory>

#include "baseViewController/QZViewController.h"
#include "platform/ui/charts/ChartDelegate.h"

class CrmChartToolbarOwner;
class CrmCustomerAndContactChart;
class CrmToolbar;
namespace platform {
class Button;
class ImageView;
class Label;
class View;
}

// Customers and contacts the chosen people entered per month of a year:
// the touched month's two counts and the customers' change on the month
// before in the header; the icon opens the ranking of entries.
class CrmCustomerAndContactChartViewController : public QZViewController, public platform::ChartDelegate {
public:
    static constexpr const char* kInterfaceName = "CrmCustomerAndContactChartViewController";
    static constexpr double kLegendHeight = 50;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void setupUI();
    void initChart();
    void initToolbar();
    void updateHeader();
    void setCustomerMoMStr();
    void showRanking();

    void userClickedOnLineKeyPoint(platform::Point point, std::int64_t lineIndex, std::int64_t pointIndex) override;

    const std::shared_ptr<CrmCustomerAndContactChart>& chart() const { return chart_; }
    std::shared_ptr<CrmToolbar> toolbar() const { return toolbar_; }
    std::shared_ptr<platform::View> chartView() const { return chartView_; }
    std::shared_ptr<platform::Label> customerAddNum() const { return customerAddNum_; }
    std::shared_ptr<platform::Label> contactAddNum() const { return contactAddNum_; }
    std::shared_ptr<platform::Label> chartDate() const { return chartDate_; }
    std::shared_ptr<platform::Label> customerMoM() const { return customerMoM_; }
    double chartFingerX() const { return chartFingerX_; }

private:
    std::shared_ptr<CrmCustomerAndContactChart> chart_;
    std::shared_ptr<CrmChartToolbarOwner> toolbarOwner_;
    std::shared_ptr<platform::View> toolbarView_;
    std::shared_ptr<CrmToolbar> toolbar_;
    std::shared_ptr<platform::Label> customerAddNum_, contactAddNum_, chartDate_, customerMoM_;
    std::shared_ptr<platform::ImageView> finger_;
    std::shared_ptr<platform::View> chartView_;
    double chartFingerX_ = 0;
};

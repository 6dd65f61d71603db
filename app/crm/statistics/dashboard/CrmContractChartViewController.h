/*
 * Holds the state of the contract chart screen: the chart, the toolbar with its owner, and the
 * header labels that a tapped bar rewrites. viewDidLoad runs initUI, which makes the views and
 * posts initChart, and only there do chart_ and toolbarOwner_ come into being. Until that turn of
 * the run loop chart() returns null.
 */
#pragma once
#include <memory>

#include "baseViewController/QZViewController.h"
#include "platform/ui/charts/ChartDelegate.h"

class CrmChartToolbarOwner;
class CrmContractChart;
class CrmToolbar;
namespace platform {
class Button;
class ImageView;
class Label;
class View;
}

// Contract amounts (style 0) or payments (style 1) per month for the chosen
// people and year; a tapped bar's month in the header with its share, links
// to the ranking and (style 0) to the month's contracts. Reloads on
// "crmContractListChanged".
class CrmContractChartViewController : public QZViewController, public platform::ChartDelegate {
public:
    static constexpr const char* kInterfaceName = "CrmContractChartViewController";
    static constexpr const char* kContractListName = "CrmContractViewController";
    static constexpr double kLegendHeight = 60;

    ~CrmContractChartViewController() override;

    int style() const { return style_; }
    // Before the view loads.
    void setStyle(int style) { style_ = style == 1 ? 1 : 0; }

    void viewDidLoad() override;
    void refresh() override;
    void initUI();
    void initChart();
    void initToobbar();
    void initHeader();
    void clickRankbutton();
    void clickDetailButton();

    void userClickedOnBarAtIndexAtPoint(std::int64_t index, platform::Point point) override;

    const std::shared_ptr<CrmContractChart>& chart() const { return chart_; }
    std::shared_ptr<CrmToolbar> toolbar() const { return toolbar_; }
    std::shared_ptr<platform::View> chartView() const { return chartView_; }
    std::shared_ptr<platform::Label> monthLabel() const { return monthLabel_; }
    std::shared_ptr<platform::Label> paidLabel() const { return paidLabel_; }
    std::shared_ptr<platform::Label> totalLabel() const { return totalLabel_; }
    std::shared_ptr<platform::Label> percentLabel() const { return percentLabel_; }
    std::shared_ptr<platform::ImageView> rightArrow() const { return rightArrow_; }
    double fingerLeft() const { return fingerLeft_; }

private:
    // Either 0 or 1, since setStyle turns other values into 0. Layout and chart read it at
    // different moments, so a change after loading would leave them in different styles.
    int style_ = 0;
    // Owns the chart; the toolbar callbacks refer to it weakly.
    std::shared_ptr<CrmContractChart> chart_;
    // Its callbacks hold the chart and this screen weakly, so owning it here makes no cycle.
    std::shared_ptr<CrmChartToolbarOwner> toolbarOwner_;
    std::shared_ptr<platform::View> backView_;
    std::shared_ptr<CrmToolbar> toolbar_;
    std::shared_ptr<platform::View> chartView_;
    std::shared_ptr<platform::Label> monthLabel_, paidLabel_, totalLabel_, percentLabel_;
    std::shared_ptr<platform::ImageView> rightArrow_, finger_;
    // Half the view's width after initHeader, and the tap's x in the header's coordinates after a
    // bar was tapped.
    double fingerLeft_ = 0;
};

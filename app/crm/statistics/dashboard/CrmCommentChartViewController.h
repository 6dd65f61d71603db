#pragma once
#include <memory>

#include "baseViewController/QZViewController.h"
#include "platform/ui/charts/ChartDelegate.h"

class CrmChartToolbarOwner;
class CrmCommentChart;
class CrmToolbar;
namespace platform {
class Button;
class ImageView;
class Label;
class View;
}

// The follow-ups of the chosen people and year: four lines (mode 0) with the
// touched month's counts in the header, which opens the same month as a pie
// (mode 1, shares or counts); the icon opens the follow-up ranking.
class CrmCommentChartViewController : public QZViewController, public platform::ChartDelegate {
public:
    static constexpr const char* kInterfaceName = "CrmCommentChartViewController";
    static constexpr double kLegendHeight = 50;

    // A chart handed over by the opener (the pie's copy), before the view
    // loads; none makes a line chart.
    void setChart(std::shared_ptr<CrmCommentChart> chart) { chart_ = std::move(chart); }
    const std::shared_ptr<CrmCommentChart>& chart() const { return chart_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void setupUI();
    void initChart();
    void initToolbar();
    void updateHeader();
    void showRanking();
    void tapHeader();

    void userClickedOnLineKeyPoint(platform::Point point, std::int64_t lineIndex, std::int64_t pointIndex) override;

    std::shared_ptr<CrmToolbar> toolbar() const { return toolbar_; }
    std::shared_ptr<platform::View> chartView() const { return chartView_; }
    std::shared_ptr<platform::Button> headButton() const { return headButton_; }
    std::shared_ptr<platform::Label> chartDate() const { return chartDate_; }
    // Ordinary, field work, report, task.
    std::shared_ptr<platform::Label> numLabel(std::size_t kind) const { return numLabels_[kind]; }
    std::shared_ptr<platform::ImageView> rightArrow() const { return rightArrow_; }
    double chartFingerX() const { return chartFingerX_; }
    double dateHeight() const { return dateHeight_; }

private:
    void placeFinger();

    std::shared_ptr<CrmCommentChart> chart_;
    std::shared_ptr<CrmChartToolbarOwner> toolbarOwner_;
    std::shared_ptr<platform::View> toolbarView_;
    std::shared_ptr<CrmToolbar> toolbar_;
    std::shared_ptr<platform::View> header_;
    std::shared_ptr<platform::Button> headButton_;
    std::shared_ptr<platform::Button> rankingButton_;
    std::shared_ptr<platform::ImageView> rightArrow_;
    std::shared_ptr<platform::ImageView> finger_;
    std::shared_ptr<platform::Label> chartDate_;
    std::shared_ptr<platform::Label> numLabels_[4];
    std::shared_ptr<platform::View> chartView_;
    double chartFingerX_ = 0;
    double dateHeight_ = 20;
    double numberRight_ = 40;
};

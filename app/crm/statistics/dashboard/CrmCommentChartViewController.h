#pragma once
#include <memory>

#include "crm/statistics/dashboard/CrmLineChartScreen.h"

class CrmCommentChart;
namespace platform {
class Button;
class ImageView;
class Label;
}

// The follow-ups of the chosen people and year: four lines (mode 0) with the
// touched month's counts in the header, which opens the same month as a pie
// (mode 1, shares or counts); the icon opens the follow-up ranking.
class CrmCommentChartViewController : public CrmLineChartScreen {
public:
    static constexpr const char* kInterfaceName = "CrmCommentChartViewController";

    // A chart handed over by the opener (the pie's copy), before the view
    // loads; none makes a line chart.
    void setChart(std::shared_ptr<CrmCommentChart> chart) { chart_ = std::move(chart); }
    const std::shared_ptr<CrmCommentChart>& chart() const { return chart_; }

    void viewDidLoad() override;
    void setupUI();
    void initChart();
    void initToolbar();
    void updateHeader();
    void showRanking() override;
    void tapHeader();

    void userClickedOnLineKeyPoint(platform::Point point, std::int64_t lineIndex, std::int64_t pointIndex) override;

    std::shared_ptr<platform::Button> headButton() const { return headButton_; }
    // Ordinary, field work, report, task.
    std::shared_ptr<platform::Label> numLabel(std::size_t kind) const { return numLabels_[kind]; }
    std::shared_ptr<platform::ImageView> rightArrow() const { return rightArrow_; }
    double dateHeight() const { return dateHeight_; }

private:
    void placeFinger();

    std::shared_ptr<CrmCommentChart> chart_;
    std::shared_ptr<platform::Button> headButton_;
    std::shared_ptr<platform::ImageView> rightArrow_;
    std::shared_ptr<platform::Label> numLabels_[4];
    double dateHeight_ = 20;
    double numberRight_ = 40;
};

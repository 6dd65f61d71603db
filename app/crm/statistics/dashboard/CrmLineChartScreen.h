#pragma once
#include <memory>
#include <string>

#include "baseViewController/QZViewController.h"
#include "platform/ui/charts/ChartDelegate.h"

class CrmChartToolbarOwner;
class CrmToolbar;
namespace platform {
class Button;
class ImageView;
class Label;
class View;
}

// What the two monthly line-chart screens (follow-ups; customers and
// contacts) are built on: the toolbar strip, the header card with its date
// row and ranking icon, the marker under the card and the chart area; the
// ranking tip once when the screen appears. The screen adds its figures to
// the card and draws its chart in the area.
class CrmLineChartScreen : public QZViewController, public platform::ChartDelegate {
public:
    static constexpr double kLegendHeight = 50;

    void viewDidAppear(bool animated) override;
    // The icon's ranking of the chart's year, month and people.
    virtual void showRanking() = 0;

    std::shared_ptr<CrmToolbar> toolbar() const { return toolbar_; }
    std::shared_ptr<platform::View> chartView() const { return chartView_; }
    std::shared_ptr<platform::Label> chartDate() const { return chartDate_; }
    double chartFingerX() const { return chartFingerX_; }

protected:
    // Lays the parts out in the view, identifiers under `prefix`.
    void layOutParts(double headerHeight, const std::string& prefix);

    std::shared_ptr<CrmChartToolbarOwner> toolbarOwner_;
    std::shared_ptr<CrmToolbar> toolbar_;
    std::shared_ptr<platform::View> header_;
    std::shared_ptr<platform::Button> rankingButton_;
    std::shared_ptr<platform::ImageView> finger_;
    std::shared_ptr<platform::View> chartView_;
    std::shared_ptr<platform::Label> chartDate_;
    double chartFingerX_ = 0;
};

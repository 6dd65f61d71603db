/*
 * Runs one screen with two faces, told apart by the chart's mode: lines with the touched month's
 * counts in the header, or a pie of one month. setupUI makes the header's labels, and initChart
 * then ties the chart to its view, the toolbar and updateHeader before the first strokeChart, so
 * setupUI has to run first. Touching a point moves the marker, sets the month and refreshes the
 * header, while a tap on the header opens a second screen of the same class with a copy of the
 * chart in pie mode.
 */
#include "crm/statistics/dashboard/CrmCommentChartViewController.h"

#include <cstdio>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/OncePrompts.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "crm/foundation/CrmToolbar.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/statistics/CrmStatisticsSearchParam.h"
#include "crm/statistics/charts/CrmLineChart.h"
#include "crm/statistics/charts/CrmPieChart.h"
#include "crm/statistics/dashboard/CrmChartScreenParts.h"
#include "crm/statistics/dashboard/CrmCommentChart.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"

using platform::Color;
using platform::Font;
using platform::Rect;

namespace {
constexpr double kCommentHeaderHeight = 84;
}

void CrmCommentChartViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    crmLoadLineChartScreen(*this, "跟进记录");
}

void CrmCommentChartViewController::setupUI()
{
    auto root = view();
    const double width = root->bounds().width() > 0 ? root->bounds().width() : 320;
    std::weak_ptr<CrmCommentChartViewController> weak = std::static_pointer_cast<CrmCommentChartViewController>(shared_from_this());
    layOutParts(kCommentHeaderHeight, "CrmCommentChart");
    // Added before the other header parts, so those lie above it; the ranking button, added last,
    // keeps its own taps.
    headButton_ = std::make_shared<platform::Button>(Rect(0, 0, width - 20, kCommentHeaderHeight));
    headButton_->setAccessibilityIdentifier("CrmCommentChart.header");
    headButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->tapHeader();
    });
    header_->addSubview(headButton_);
    // The date row above the whole-card button.
    header_->addSubview(chartDate_);
    // With a width of 320 and numberRight_ at 40 this gives (320 - 20 - 24 - 40) / 4 = 59, so the
    // figures start at 12, 71, 130 and 189.
    const double cell = (width - 20 - 24 - numberRight_) / 4;
    for (std::size_t k = 0; k < 4; ++k) {
        const auto& kind = CrmCommentChart::kKinds[k];
        numLabels_[k] = crmAddChartFigure(*header_, 12 + cell * static_cast<double>(k), cell, kind.title, kind.color,
            "CrmCommentChart.title." + std::to_string(k), "CrmCommentChart.num." + std::to_string(k), "0");
    }
    rightArrow_ = std::make_shared<platform::ImageView>(bundleImage("crm_chart_arrow_right"));
    rightArrow_->setFrame(Rect(width - 20 - 20, (kCommentHeaderHeight - 14) / 2, 8, 14));
    header_->addSubview(rightArrow_);
    header_->addSubview(rankingButton_);
    if (chart_ && chart_->mode() == 1) {
        // The pie shows one month: no date row, no marker to move.
        dateHeight_ = 0;
        numberRight_ = 8;
        // The offset is kept negated, as placeFinger subtracts it. On a screen 320 wide this is
        // -152, which puts the marker 152 to the right of the chart view's left edge.
        chartFingerX_ = -(platform::MainScreen::bounds().width() - 16) / 2;
        chartDate_->setHidden(true);
    }
    placeFinger();
}

void CrmCommentChartViewController::placeFinger()
{
    if (finger_ && chartView_)
        finger_->setCenter({ chartView_->frame().x() - chartFingerX_, finger_->center().y });
}

void CrmCommentChartViewController::initChart()
{
    if (!chart_)
        chart_ = CrmCommentChart::create();
    chart_->setDelegate(std::static_pointer_cast<CrmCommentChartViewController>(shared_from_this()));
    std::weak_ptr<CrmCommentChartViewController> weak = std::static_pointer_cast<CrmCommentChartViewController>(shared_from_this());
    // Set before strokeChart, which calls it straight away when a copied chart already has the
    // year's counts. The capture is weak because the screen owns the chart, and a strong one would
    // keep both alive.
    chart_->loadDataSuccess = [weak] {
        if (auto self = weak.lock())
            self->updateHeader();
    };
    chart_->setChartView(chartView_, kLegendHeight);
    initToolbar();
    chart_->strokeChart();
}

void CrmCommentChartViewController::initToolbar()
{
    std::weak_ptr<CrmCommentChart> weakChart = chart_;
    std::weak_ptr<CrmCommentChartViewController> weak = std::static_pointer_cast<CrmCommentChartViewController>(shared_from_this());
    toolbarOwner_ = crmYearAndUsersOwner<CrmCommentChart>([weakChart] { return weakChart.lock().get(); },
        [weak] {
            if (auto self = weak.lock(); self && self->chart_)
                self->chart_->strokeChart();
        });
    // The pie's figures: counts or shares.
    auto yearAndUsers = std::move(toolbarOwner_->get);
    // The shared getter is moved out and wrapped: the pie's key is answered here and the rest is
    // passed on. The setter below works the same way.
    toolbarOwner_->get = [weakChart, yearAndUsers](const std::string& key) -> GNValue {
        auto chart = weakChart.lock();
        if (key == "showAbsoluteValues")
            return GNValue::boolean(chart && chart->pieChart() && chart->pieChart()->showAbsoluteValues());
        return yearAndUsers(key);
    };
    auto setYearAndUsers = std::move(toolbarOwner_->set);
    toolbarOwner_->set = [weakChart, setYearAndUsers](const std::string& key, const GNValue& value) {
        auto chart = weakChart.lock();
        if (key != "showAbsoluteValues")
            return setYearAndUsers(key, value);
        // The pie is made if there is none yet, so a choice set before the first stroke is not
        // lost.
        if (chart)
            chart->ensurePieChart()->setShowAbsoluteValues(value.asBool());
        return chart != nullptr;
    };
    toolbar_->setDelegate(toolbarOwner_);
    std::vector<CrmToolbar::FieldDefinition> fields { crmChartField("year", "dateYear"), crmChartField("users", "users") };
    if (chart_->mode() == 1)
        fields.push_back(crmChartField("showAbsoluteValues", "pieType"));
    toolbar_->setFields(fields);
}

void CrmCommentChartViewController::userClickedOnLineKeyPoint(platform::Point point, std::int64_t, std::int64_t pointIndex)
{
    if (point.x <= 1 || !chart_)
        return;
    chartFingerX_ = -point.x;
    placeFinger();
    // Point indices start at 0 and months at 1, so the fifth point, index 4, is May.
    chart_->setMonth(pointIndex + 1);
    updateHeader();
}

void CrmCommentChartViewController::updateHeader()
{
    if (!chart_)
        return;
    auto pie = chart_->pieChart();
    // Lines show counts, and so does a pie set to absolute values. Otherwise the header shows
    // shares with one decimal, a ratio of 0.25 as 25.0%, and 0.0% while there is no pie.
    const bool counts = chart_->mode() == 0 || (pie && pie->showAbsoluteValues());
    for (std::size_t k = 0; k < 4; ++k) {
        char text[32];
        if (counts)
            std::snprintf(text, sizeof text, "%lld", static_cast<long long>(chart_->numForMonth(k, chart_->month())));
        else
            std::snprintf(text, sizeof text, "%.1f%%", pie ? pie->ratioForItemAtIndex(k) * 100 : 0.0);
        numLabels_[k]->setText(text);
    }
    chartDate_->setText(std::to_string(chart_->year()) + "-" + std::to_string(chart_->month()));
    const bool pieFace = chart_->mode() == 1;
    rightArrow_->setHidden(pieFace);
    headButton_->setHidden(pieFace);
}

void CrmCommentChartViewController::tapHeader()
{
    if (!chart_)
        return;
    auto pieScreen = std::dynamic_pointer_cast<CrmCommentChartViewController>(crmChartScreen(kInterfaceName));
    if (!pieScreen)
        return;
    // A copy, so changing the mode, month or people on the pie screen leaves this chart as it is.
    // It is handed over before the screen opens, because initChart makes a fresh line chart when
    // none is set.
    auto copy = chart_->copy();
    copy->setMode(1);
    pieScreen->setChart(copy);
    openViewController(pieScreen);
    trackEvent("M10270");
}

void CrmCommentChartViewController::showRanking()
{
    if (chart_)
        crmOpenChartRanking(2, chart_->year(), chart_->month(), chart_->users());
}

/*
 * Holds the monthly counts of four kinds for one year and draws them either as four lines or, for
 * one month, as a pie. strokeChart empties the view, puts the chart for the current mode in place
 * and asks for data where needed; the reply passes from loadChartData to processData, which
 * rewrites the counts, redraws and calls loadDataSuccess. The index in kKinds ties together
 * titles, colours, reply members, counts and pie items. setChartView has to come before
 * strokeChart, which does nothing without a view.
 */
#include "crm/statistics/dashboard/CrmCommentChart.h"

#include <nlohmann/json.hpp>

#include "crm/statistics/CrmStatisticsDic.h"
#include "crm/statistics/charts/CrmLineChart.h"
#include "crm/statistics/charts/CrmPieChart.h"
#include "platform/graphics/Font.h"
#include "platform/ui/charts/ChartData.h"

using platform::Color;

const CrmCommentChart::Kind CrmCommentChart::kKinds[4] = {
    { "普通", "normalCurve", Color::rgb(64, 162, 118) },
    { "外勤", "outdoorCurve", Color::rgb(255, 199, 115) },
    { "汇报", "reportCurve", Color::rgb(114, 175, 217) },
    { "任务", "taskCurve", Color::rgb(127, 209, 105) },
};

CrmCommentChart::CrmCommentChart() : CrmLineChartSource(kCacheKey)
{
    // Twelve zeros each, so every month reads 0 before the first reply.
    for (auto& counts : counts_)
        counts = std::make_shared<Counts>(12, 0);
    storesSelection_ = true;
}

std::shared_ptr<CrmCommentChart> CrmCommentChart::create()
{
    return std::shared_ptr<CrmCommentChart>(new CrmCommentChart());
}

void CrmCommentChart::setChartView(const std::shared_ptr<platform::View>& view, double legendHeight)
{
    attach(view, legendHeight);
    lineWidth_ = 3;
}

void CrmCommentChart::setYear(std::int64_t year)
{
    // Worked out before the base setter runs, because setMode can change the mode without touching
    // the flag.
    storesSelection_ = mode_ == 0;
    CrmLineChartSource::setYear(year);
}

void CrmCommentChart::setMonth(std::int64_t month)
{
    storesSelection_ = mode_ == 0;
    CrmLineChartSource::setMonth(month);
}

void CrmCommentChart::setUsers(CrmChartUsers users)
{
    storesSelection_ = mode_ == 0;
    // The held counts belong to the former people. Clearing their year makes the next strokeChart
    // of a pie load afresh instead of drawing them.
    yearForData_ = 0;
    CrmLineChartSource::setUsers(std::move(users));
}

double CrmCommentChart::numForMonth(std::size_t kind, std::int64_t month) const
{
    // Months start at 1; turning away smaller ones first keeps the unsigned index below from
    // wrapping.
    if (kind >= 4 || month < 1)
        return 0;
    const auto& counts = *counts_[kind];
    const auto i = static_cast<std::size_t>(month - 1);
    return i < counts.size() ? static_cast<double>(counts[i]) : 0;
}

bool CrmCommentChart::isZero() const
{
    for (std::size_t k = 0; k < 4; ++k)
        if (numForMonth(k, month_) != 0)
            return false;
    return true;
}

std::vector<platform::PieChartDataItem> CrmCommentChart::pieItems() const
{
    std::vector<platform::PieChartDataItem> items;
    // Kinds with a count of 0 stay in, so an item's index remains its kind, which the screen's
    // header relies on when it asks the pie for ratios.
    for (std::size_t k = 0; k < 4; ++k)
        items.push_back({ numForMonth(k, month_), kKinds[k].color, std::string(kKinds[k].title) });
    return items;
}

std::shared_ptr<CrmCommentChart> CrmCommentChart::copy() const
{
    auto other = create();
    other->mode_ = mode_;
    // The lists are copied, not the pointers, because processData writes through the pointers and
    // a later reply here would otherwise change the copy too.
    for (std::size_t k = 0; k < 4; ++k)
        other->counts_[k] = std::make_shared<Counts>(*counts_[k]);
    other->year_ = year_;
    other->month_ = month_;
    other->users_ = users_;
    // With the year of the counts carried over, the copy can draw its pie at once without a
    // request.
    other->yearForData_ = yearForData_;
    return other;
}

std::shared_ptr<CrmPieChart> CrmCommentChart::ensurePieChart()
{
    if (pieChart_)
        return pieChart_;
    auto view = chartView();
    const double width = view ? view->bounds().width() : 0;
    const double height = view ? view->bounds().height() : 0;
    pieChart_ = std::make_shared<CrmPieChart>(platform::Rect(30, 0, std::max(0.0, width - 60), std::max(0.0, height - legendHeight_)), pieItems());
    pieChart_->setDescriptionTextColor(Color::whiteColor());
    pieChart_->setDescriptionTextFont(platform::Font::systemFont(13));
    pieChart_->setDescriptionTextShadowColor(Color::clear());
    pieChart_->setShowAbsoluteValues(false);
    pieChart_->setShowOnlyValues(false);
    pieChart_->setLegendStyle(platform::ChartView::kLegendStyleSerial);
    pieChart_->setLegendFont(platform::Font::boldSystemFont(11));
    pieChart_->setLegendFontColor(Color::rgb(153, 153, 153));
    pieChartLegend_ = pieChart_->getLegendWithMaxWidth(width);
    if (pieChartLegend_) {
        const auto f = pieChartLegend_->frame();
        // The legend's lower edge ends half the legend height above the view's bottom: a view 300
        // high with legendHeight_ 40 and a legend of 20 puts it at y 260.
        pieChartLegend_->setFrame({ 0, height - legendHeight_ / 2 - f.height(), f.width(), f.height() });
    }
    return pieChart_;
}

void CrmCommentChart::strokeChart()
{
    auto view = chartView();
    if (!view || !lineChart_)
        return;
    // Loops over a copy of the list, since removing a subview changes the view's own.
    for (const auto& sub : std::vector(view->subviews()))
        sub->removeFromSuperview();
    if (mode_ == 0) {
        if (lineChart_->chartData().empty()) {
            setUpLineChart();
            CrmLineChart::Series all;
            for (std::size_t k = 0; k < 4; ++k)
                all.push_back(series(kKinds[k].title, kKinds[k].color, counts_[k]));
            lineChart_->setChartData(all);
            if (legendHeight_ > 0) {
                lineChart_->setLegendStyle(platform::ChartView::kLegendStyleStacked);
                lineChart_->setLegendFont(platform::Font::boldSystemFont(11));
                lineChart_->setLegendFontColor(Color::rgb(153, 153, 153));
                lineChartLegend_ = lineChart_->getLegendWithMaxWidth(view->bounds().width());
            }
        }
        lineChart_->strokeChart();
        view->addSubview(lineChart_);
        scheduleLoad();
        addLegendBelow(lineChartLegend_);
        return;
    }
    auto pie = ensurePieChart();
    if (!isZero())
        view->addSubview(pie);
    if (pieChartLegend_)
        view->addSubview(pieChartLegend_);
    // Counts already of the shown year are drawn as they are. Otherwise the pie is filled when the
    // reply reaches processData.
    if (yearForData_ == year_) {
        pie->setItems(pieItems());
        pie->strokeChart();
        if (loadDataSuccess)
            loadDataSuccess();
    } else {
        scheduleLoad();
    }
}

void CrmCommentChart::loadChartData()
{
    const std::uint64_t generation = beginRequest();
    // The year is kept with the request, so the counts are marked with the year they were asked
    // for even if year_ has changed when the reply arrives.
    const std::int64_t asked = year_;
    std::weak_ptr<CrmLineChartSource> weak = weak_from_this();
    CrmStatisticsDic::commentCreateCurveForCope(crmChartUserIds(users_), asked,
        [weak, generation, asked](const Json& data) {
            auto self = std::static_pointer_cast<CrmCommentChart>(weak.lock());
            if (!self || !self->takeReply(generation))
                return;
            self->yearForData_ = asked;
            self->processData(data);
        },
        [weak, generation](const std::string& message, const std::string&) {
            auto self = std::static_pointer_cast<CrmCommentChart>(weak.lock());
            if (self && self->takeReply(generation))
                self->showFailureMessage(message);
        });
}

void CrmCommentChart::processData(const Json& data)
{
    if (data.is_object())
        for (std::size_t k = 0; k < 4; ++k) {
            // A member missing from the reply empties its list, and numForMonth then gives 0 for
            // its months; a reply that is no object leaves the old counts.
            const auto member = data.find(kKinds[k].member);
            *counts_[k] = member == data.end() ? Counts() : crmCurveCounts(*member);
        }
    if (mode_ == 0) {
        lineChart_->updateChartData(lineChart_->chartData());
        highlightMonth();
    } else if (pieChart_) {
        pieChart_->setItems(pieItems());
        pieChart_->strokeChart();
        // A month that had nothing when drawn may have figures now, and the
        // other way round.
        auto view = chartView();
        if (isZero())
            pieChart_->removeFromSuperview();
        else if (view && !pieChart_->superview())
            view->insertSubview(pieChart_, 0);
    }
    // Called after the redraw, because the screen's listener reads ratios from the pie.
    if (loadDataSuccess)
        loadDataSuccess();
}

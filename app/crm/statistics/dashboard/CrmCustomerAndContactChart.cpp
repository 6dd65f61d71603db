/*
 * Feeds a two-line chart with the monthly counts of customers and contacts. strokeChart draws the
 * counts held so far and then schedules a load, loadChartData sends the request, and
 * processDataCustomerData writes the reply into the count vectors and updates the lines. Each
 * request carries a generation number, and a reply that takeReply turns down is ignored.
 */
#include "crm/statistics/dashboard/CrmCustomerAndContactChart.h"

#include <nlohmann/json.hpp>

#include "crm/statistics/CrmStatisticsDic.h"
#include "platform/graphics/Font.h"
#include "platform/ui/charts/ChartData.h"

CrmCustomerAndContactChart::CrmCustomerAndContactChart() : CrmLineChartSource(kCacheKey)
{
    storesSelection_ = true;
}

std::shared_ptr<CrmCustomerAndContactChart> CrmCustomerAndContactChart::create()
{
    // The constructor is protected, which std::make_shared cannot reach, so the object is made
    // with new.
    return std::shared_ptr<CrmCustomerAndContactChart>(new CrmCustomerAndContactChart());
}

void CrmCustomerAndContactChart::initChartView(const std::shared_ptr<platform::View>& view, double legendHeight)
{
    attach(view, legendHeight);
    lineWidth_ = 3;
}

void CrmCustomerAndContactChart::setMonth(std::int64_t month)
{
    CrmLineChartSource::setMonth(std::max<std::int64_t>(1, month));
}

CrmLineChart::Series CrmCustomerAndContactChart::chartData() const
{
    return { series("客户", kCustomerColor, customerNums_), series("联系人", kContactColor, contactNums_) };
}

void CrmCustomerAndContactChart::strokeChart()
{
    auto view = chartView();
    // Without a view or a line chart nothing is drawn and no load is scheduled, so initChartView
    // has to come first.
    if (!view || !lineChart_)
        return;
    setUpLineChart();
    lineChart_->setChartData(chartData());
    lineChart_->setAxisWidth(0.5);
    lineChart_->strokeChart();
    view->addSubview(lineChart_);
    // The lines are already drawn by now, with zeros at first, and the reply updates them in
    // place.
    scheduleLoad();
    if (legendHeight_ > 0) {
        lineChart_->setLegendStyle(platform::ChartView::kLegendStyleStacked);
        lineChart_->setLegendFont(platform::Font::boldSystemFont(11));
        lineChart_->setLegendFontColor(platform::Color::rgb(153, 153, 153));
        addLegendBelow(lineChart_->getLegendWithMaxWidth(view->bounds().width()));
    }
}

void CrmCustomerAndContactChart::loadChartData()
{
    const std::uint64_t generation = beginRequest();
    std::weak_ptr<CrmLineChartSource> weak = weak_from_this();
    CrmStatisticsDic::customerAndContactCreateCurveForCope(crmChartUserIds(users_), year_,
        [weak, generation](const Json& customers, const Json& contacts) {
            auto self = std::static_pointer_cast<CrmCustomerAndContactChart>(weak.lock());
            // The reply is taken before the null check, so a null half still counts as the answer
            // to this request while both lines keep their counts.
            if (!self || !self->takeReply(generation))
                return;
            if (customers.is_null() || contacts.is_null())
                return;
            self->processDataCustomerData(customers, contacts);
        },
        [weak, generation](const std::string& message, const std::string&) {
            auto self = std::static_pointer_cast<CrmCustomerAndContactChart>(weak.lock());
            // A failure is told even when the chart has gone.
            if (!self)
                CrmLineChartSource::showFailureMessage(message);
            else if (self->takeReply(generation))
                self->showFailureMessage(message);
        });
}

void CrmCustomerAndContactChart::processDataCustomerData(const Json& customers, const Json& contacts)
{
    // The new counts are moved into the existing vector, not a new one, because chartData passed
    // this same pointer to the series.
    if (auto counts = crmCurveCounts(customers); counts.size() == 12)
        *customerNums_ = std::move(counts);
    if (auto counts = crmCurveCounts(contacts); counts.size() == 12)
        *contactNums_ = std::move(counts);
    // The first month has no month before it, so its change is 0. With counts 4 and 6 for the
    // first two months, entry 1 is crmMonthOnMonth(4, 6).
    for (std::size_t i = 0; i < customerNums_->size() && i < customerMoMs_.size(); ++i)
        customerMoMs_[i] = i == 0 ? 0 : crmMonthOnMonth((*customerNums_)[i - 1], (*customerNums_)[i]);
    // The chart gets its own series back, which relies on the vectors written above being the ones
    // those series use.
    lineChart_->updateChartData(lineChart_->chartData());
    highlightMonth();
}

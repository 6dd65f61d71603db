/*
 * Draws one year's contract money by month, each bar a paid amount against a maximum, in one of
 * two styles that differ in colours, texts, the request made and the member the maximum comes
 * from. initWithView builds the bar chart and restores the selection; strokeChart then covers the
 * view, sends the request and adds the legend. The reply fills chartData_, and drawChart turns
 * that into months_ and bars and stores the selection. awaited_ holds the number of the request
 * still wanted, so replies to earlier ones are dropped.
 */
#include "crm/statistics/dashboard/CrmContractChart.h"

#include <cmath>
#include <ctime>

#include <nlohmann/json.hpp>

#include "SDK/customViews/AlertBox.h"
#include "contacts/Contact.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/views/CrmLoadingView.h"
#include "crm/statistics/CrmStatisticsDic.h"
#include "crm/statistics/charts/CrmBarChart.h"
#include "crm/statistics/charts/CrmLineChart.h"
#include "crm/statistics/dashboard/CrmChartSelection.h"
#include "platform/foundation/TimeZone.h"
#include "platform/graphics/Font.h"
#include "platform/ui/charts/ChartData.h"

using platform::Color;

namespace {

// The index is the style. The member named here supplies the maximum, while the paid amount is
// read from paidAmount in both styles.
const CrmContractChart::Style kContractStyles[2] = {
    { Color::rgb(114, 175, 217), Color::rgb(229, 237, 248), Color::rgb(174, 209, 233), "合同回款金额", "合同金额",
        "合同回款金额: %@", "合同金额: %@", "totalAmount", 3 },
    { Color::rgb(255, 133, 90), Color::rgb(255, 231, 222), Color::rgb(255, 178, 152), "合同回款记录", "合同回款计划",
        "合同回款记录: %@", "合同回款计划: %@", "receivable", 4 },
};

// The year and month of an instant in the device's zone; nothing for a date
// that is no number of milliseconds.
std::optional<std::pair<std::int64_t, std::int64_t>> contractItemYearAndMonth(const Json& date)
{
    double ms = 0;
    if (date.is_number())
        ms = date.get<double>();
    else if (date.is_string() && CrmUtil::isNumber(date.get<std::string>()))
        ms = std::strtod(date.get<std::string>().c_str(), nullptr);
    else
        return std::nullopt;
    // Turns away infinities and instants tens of thousands of years off, so the cast to whole
    // seconds stays in range.
    if (!std::isfinite(ms) || std::fabs(ms) > 1e15)
        return std::nullopt;
    const double seconds = std::floor(ms / 1000);
    // Adding the zone's offset and then reading the result as UTC gives the local date.
    // 1704067200000 is midnight UTC on 1 January 2024: with an offset of 28800 it is January 2024,
    // with -18000 it is December 2023.
    const auto shifted = static_cast<std::time_t>(seconds) + platform::TimeZone::secondsFromGMT(seconds);
    std::tm tm {};
    gmtime_r(&shifted, &tm);
    return std::make_pair<std::int64_t, std::int64_t>(tm.tm_year + 1900, tm.tm_mon + 1);
}

} // namespace

const CrmContractChart::Style& CrmContractChart::styleOf(int style)
{
    // Any value but 1 means style 0, which keeps the index inside the table; the constructor
    // settles style_ the same way.
    return kContractStyles[style == 1 ? 1 : 0];
}

CrmContractChart::CrmContractChart(const std::shared_ptr<platform::View>& host, double legendHeight, int style)
    : legendHeight_(legendHeight), chartView_(host), style_(style == 1 ? 1 : 0)
{
}

std::shared_ptr<CrmContractChart> CrmContractChart::initWithView(const std::shared_ptr<platform::View>& host,
    double legendHeight, int style)
{
    // The chart has to be owned by a shared_ptr, since strokeChart takes a weak pointer to itself
    // for its callbacks.
    auto chart = std::shared_ptr<CrmContractChart>(new CrmContractChart(host, legendHeight, style));
    chart->initChart();
    chart->loadDefaultData();
    return chart;
}

std::string CrmContractChart::cacheKey() const
{
    // The style is part of the key, so the two styles remember their people and year apart.
    return std::string(kCacheKey) + std::to_string(style_);
}

void CrmContractChart::initChart()
{
    auto host = chartView();
    const double width = host ? host->bounds().width() : 0;
    const double height = host ? host->bounds().height() : 0;
    const auto& s = styleOf(style_);
    barChart_ = std::make_shared<CrmBarChart>(platform::Rect(0, 0, width, std::max(0.0, height - legendHeight_)));
    barChart_->setBackgroundColor(Color::clear());
    barChart_->setChartMargin(8);
    barChart_->setYChartLabelWidth(24);
    barChart_->setStrokeColor(s.bar);
    barChart_->setBarBackgroundColor(s.background);
    barChart_->setHightlightColor(s.highlight);
    barChart_->setShowChartBorder(true);
    barChart_->yLabelFormatter = &CrmContractChart::yLabelText;
    barChart_->setLabelMarginTop(5);
    if (host)
        host->addSubview(barChart_);
}

void CrmContractChart::loadDefaultData()
{
    const auto stored = crmChartReadSelection(cacheKey(), "scope");
    // A stored empty list is kept as nobody; only a missing or unreadable one brings the signed-in
    // user. Without a stored year param_ keeps the one it has.
    param_.setUsers(stored.users ? *stored.users : crmChartDefaultUsers());
    if (stored.year)
        param_.setYear(*stored.year);
}

void CrmContractChart::storeDefaultData()
{
    CrmUtil::storeValue(Json { { "scope", crmChartUsersToCache(param_.users()) }, { "year", param_.year() } }, cacheKey());
}

void CrmContractChart::initLegendView()
{
    const auto& s = styleOf(style_);
    // A line chart that is not shown itself, used only to build the legend from two titled
    // colours.
    auto legendChart = std::make_shared<CrmLineChart>();
    auto entry = [](const char* title, Color color) {
        auto data = std::make_shared<platform::LineChartData>();
        data->dataTitle = title;
        data->color = color;
        return data;
    };
    legendChart->setChartData({ entry(s.valueLegend, s.bar), entry(s.maximumLegend, s.background) });
    legendChart->setLegendStyle(platform::ChartView::kLegendStyleStacked);
    legendChart->setLegendFont(platform::Font::boldSystemFont(11));
    legendChart->setLegendFontColor(Color::rgb(153, 153, 153));
    auto host = chartView();
    legendView_ = legendChart->getLegendWithMaxWidth(host ? host->bounds().width() : 0);
}

void CrmContractChart::strokeChart()
{
    auto host = chartView();
    if (!host)
        return;
    if (!host->viewWithTag(kCrmLoadingCoverTag))
        showCrmLoadingInView(*host);
    // Two strokes in a row get numbers such as 5 and 6, with 6 awaited: reply 5 is dropped, reply
    // 6 lands and sets awaited_ to 0.
    const std::uint64_t generation = awaited_ = ++generation_;
    std::weak_ptr<CrmContractChart> weak = weak_from_this();
    auto landed = [weak, generation](const Json& list) {
        auto self = weak.lock();
        if (!self || generation != self->awaited_)
            return;
        self->awaited_ = 0;
        self->chartData_.clear();
        // Entries that are no objects are left out here, because monthsOf calls value() on each
        // item and that throws for other types.
        if (list.is_array())
            for (const auto& item : list)
                if (item.is_object())
                    self->chartData_.push_back(item);
        self->drawChart();
        if (auto view = self->chartView())
            hideCrmLoadingInView(*view);
    };
    auto failed = [weak, generation](const std::string& message, const std::string&) {
        auto self = weak.lock();
        if (!self || generation != self->awaited_)
            return;
        // A failure leaves chartData_ and the drawn bars as they were and skips drawChart, so the
        // selection is not stored.
        self->awaited_ = 0;
        if (auto view = self->chartView())
            hideCrmLoadingInView(*view);
        AlertBox::showMessage(message.empty() ? kRequestFailed : message, kFailureSeconds);
    };
    if (style_ == 0)
        CrmStatisticsDic::contractCurveForParam(param_, std::move(landed), std::move(failed));
    else
        CrmStatisticsDic::contractRecordCurveForParam(param_, std::move(landed), std::move(failed));
    // The legend is built once and put back when it is no longer in the host. It is centred in the
    // strip under the bars: bars ending at 260, legendHeight_ 40 and a legend 20 high give y 270.
    if (barChart_->showLabel() && (!legendView_ || legendView_->superview() != host)) {
        if (!legendView_)
            initLegendView();
        if (legendView_) {
            const double h = legendView_->frame().height();
            legendView_->setFrame({ 0, barChart_->frame().maxY() + (legendHeight_ - h) / 2, host->bounds().width(), h });
            host->addSubview(legendView_);
        }
    }
}

std::string CrmContractChart::yLabelText(double amount)
{
    return CrmUtil::formatStrForBigMoney(std::isfinite(amount) ? amount : 0.0);
}

std::vector<CrmContractChart::Month> CrmContractChart::monthsOf(const std::vector<Json>& items, std::int64_t year,
    const char* maximumMember)
{
    std::vector<Month> months;
    if (items.empty())
        return months;
    // All twelve months are made as soon as there is one item, so the index is the month less 1
    // and months without an item keep empty figures.
    for (std::int64_t m = 1; m <= 12; ++m)
        months.push_back({ m, false, {}, {} });
    for (const auto& item : items) {
        const auto when = contractItemYearAndMonth(item.value("date", Json()));
        if (!when || when->first != year)
            continue;
        auto& month = months[static_cast<std::size_t>(when->second - 1)];
        // The first item of a month stands; a second one of the same month
        // is a fault of the reply, not a second bar.
        if (month.hasItem)
            continue;
        month.hasItem = true;
        month.value = CrmMoneyFigure::fromJson(item.value("paidAmount", Json()));
        month.maximum = CrmMoneyFigure::fromJson(item.value(maximumMember, Json()));
    }
    return months;
}

void CrmContractChart::drawChart()
{
    months_ = monthsOf(chartData_, param_.year(), styleOf(style_).maximumMember);
    std::vector<std::string> labels;
    std::vector<double> values, maximums;
    std::int64_t largest = 0;
    for (const auto& month : months_) {
        labels.push_back(std::to_string(month.month));
        values.push_back(month.value.amount());
        maximums.push_back(month.maximum.amount());
        // Cents are cut to whole units, 123456 becoming 1234, as only the label column's width
        // depends on this. Starting from 0 leaves a label to measure when there are no months.
        largest = std::max({ largest, month.value.cents / 100, month.maximum.cents / 100 });
    }
    barChart_->setYChartLabelWidth(crmYColumnWidth(yLabelText(static_cast<double>(largest))));
    barChart_->setXLabels(labels);
    barChart_->setYValues(values);
    barChart_->setYMaxValues(maximums);
    barChart_->strokeChart();
    storeDefaultData();
}

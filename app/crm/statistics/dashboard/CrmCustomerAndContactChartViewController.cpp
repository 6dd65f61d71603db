/*
 * Shows how many customers and contacts were entered in a touched month, with the customers'
 * change on the month before. The chart holds the year, month, people and counts, and the screen
 * reads them from there. A touched point sets the chart's month, after which updateHeader fills
 * the labels from the counts at that month. setupUI has to run before updateHeader, which writes
 * to the labels made there.
 */
#include "crm/statistics/dashboard/CrmCustomerAndContactChartViewController.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/OncePrompts.h"
#include "crm/foundation/CrmToolbar.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/statistics/CrmStatisticsSearchParam.h"
#include "crm/statistics/dashboard/CrmChartScreenParts.h"
#include "crm/statistics/dashboard/CrmCustomerAndContactChart.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using platform::Color;
using platform::Font;
using platform::Rect;

namespace {
constexpr double kEntriesHeaderHeight = 84;
}

void CrmCustomerAndContactChartViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    crmLoadLineChartScreen(*this, "客户与联系人录入量");
}

void CrmCustomerAndContactChartViewController::setupUI()
{
    auto root = view();
    const double width = root->bounds().width() > 0 ? root->bounds().width() : 320;
    layOutParts(kEntriesHeaderHeight, "CrmCustomerAndContactChart");
    // Three equal columns inside the card: a width of 320 gives cells of 92, starting at x 12, 104
    // and 196.
    const double cell = (width - 20 - 24) / 3;
    const std::pair<const char*, Color> titles[] = { { "新增客户", CrmCustomerAndContactChart::kCustomerColor },
        { "新增联系人", CrmCustomerAndContactChart::kContactColor }, { "客户环比", Color::rgb(153, 153, 153) } };
    // The titles, these label slots and the ids are matched by index in the loop, so their order
    // must change together.
    std::shared_ptr<platform::Label>* values[] = { &customerAddNum_, &contactAddNum_, &customerMoM_ };
    const char* ids[] = { "CrmCustomerAndContactChart.customers", "CrmCustomerAndContactChart.contacts", "CrmCustomerAndContactChart.mom" };
    for (std::size_t i = 0; i < 3; ++i)
        *values[i] = crmAddChartFigure(*header_, 12 + cell * static_cast<double>(i), cell, titles[i].first, titles[i].second, "",
            ids[i], i == 2 ? "0%" : "0");
    header_->addSubview(rankingButton_);
}

void CrmCustomerAndContactChartViewController::initChart()
{
    // initToolbar copies a weak pointer from chart_, so the chart must be made first; otherwise
    // the toolbar would edit nothing.
    chart_ = CrmCustomerAndContactChart::create();
    chart_->initChartView(chartView_, kLegendHeight);
    chart_->setDelegate(std::static_pointer_cast<CrmCustomerAndContactChartViewController>(shared_from_this()));
    initToolbar();
    chart_->strokeChart();
}

void CrmCustomerAndContactChartViewController::initToolbar()
{
    // Both callbacks hold the chart weakly. The raw pointer given to the owner outlives its lock
    // only because chart_ keeps the chart alive.
    std::weak_ptr<CrmCustomerAndContactChart> weakChart = chart_;
    toolbarOwner_ = crmYearAndUsersOwner<CrmCustomerAndContactChart>(
        [weakChart] { return weakChart.lock().get(); },
        [weakChart] {
            if (auto chart = weakChart.lock())
                chart->strokeChart();
        });
    toolbar_->setDelegate(toolbarOwner_);
    toolbar_->setFields({ crmChartField("year", "dateYear"), crmChartField("users", "users") });
}

void CrmCustomerAndContactChartViewController::userClickedOnLineKeyPoint(platform::Point point, std::int64_t,
    std::int64_t pointIndex)
{
    // Touches at the very left edge, x 1 or less, leave the month and the header as they are.
    if (point.x <= 1 || !chart_)
        return;
    // Stored negated, so a touch at x 40 becomes -40; the finger itself uses the positive x plus
    // the chart view's left edge.
    chartFingerX_ = -point.x;
    if (finger_ && chartView_)
        finger_->setCenter({ chartView_->frame().x() + point.x, finger_->center().y });
    // Points count from 0 and months from 1, so point 4 is month 5. The month is set first because
    // updateHeader reads it back from the chart.
    chart_->setMonth(pointIndex + 1);
    updateHeader();
}

void CrmCustomerAndContactChartViewController::updateHeader()
{
    if (!chart_)
        return;
    // The clamp to 0 keeps a month of 0 from wrapping to a huge unsigned index; an index past the
    // end of the counts reads as 0.
    const auto i = static_cast<std::size_t>(std::max<std::int64_t>(0, chart_->month() - 1));
    auto at = [i](const CrmLineChartSource::Counts& counts) { return i < counts.size() ? counts[i] : 0; };
    customerAddNum_->setText(std::to_string(at(chart_->customerNums())));
    contactAddNum_->setText(std::to_string(at(chart_->contactNums())));
    chartDate_->setText(std::to_string(chart_->year()) + "-" + std::to_string(chart_->month()));
    setCustomerMoMStr();
}

// Uses chart_ without a test, so it must only be called once the chart exists; updateHeader has
// checked that before calling.
void CrmCustomerAndContactChartViewController::setCustomerMoMStr()
{
    const auto i = static_cast<std::size_t>(std::max<std::int64_t>(0, chart_->month() - 1));
    const auto& moms = chart_->customerMoMs();
    const auto text = crmMonthOnMonthText(i < moms.size() ? moms[i] : 0);
    // A change without a colour is shown as plain text, and the attributed text of an earlier
    // month has to be cleared for it.
    if (!text.color) {
        customerMoM_->setAttributedText(std::nullopt);
        customerMoM_->setText(text.text);
        return;
    }
    platform::TextAttributes attributes;
    // The label's own font is carried over, so a coloured text keeps the size of the plain one.
    attributes.font = customerMoM_->font();
    attributes.color = *text.color;
    customerMoM_->setTextColor(*text.color);
    customerMoM_->setAttributedText(platform::AttributedString(text.text, attributes));
}

void CrmCustomerAndContactChartViewController::showRanking()
{
    if (chart_)
        crmOpenChartRanking(1, chart_->year(), chart_->month(), chart_->users());
}

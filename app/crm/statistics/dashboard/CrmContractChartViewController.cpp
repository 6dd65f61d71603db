/*
 * Shows contract money per month as bars, with the figures of one month in a header above them.
 * viewDidLoad lays the screen out at once but makes the chart in a later turn of the main run
 * loop, so the handlers test chart_ before using it. The toolbar edits the chart's own query and
 * then calls refresh, which has the chart load and draw. A tapped bar comes back through the
 * delegate call, fills the header and writes its month into the same query, which the ranking and
 * the contract list then open with.
 */
#include "crm/statistics/dashboard/CrmContractChartViewController.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "shell/QZPlaceholderViewController.h"
#include "crm/foundation/CrmToolbar.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/sales/CrmContractSearchParam.h"
#include "crm/statistics/charts/CrmBarChart.h"
#include "crm/statistics/dashboard/CrmChartScreenParts.h"
#include "crm/statistics/dashboard/CrmContractChart.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using platform::Color;
using platform::Font;
using platform::Rect;

namespace {
constexpr double kContractHeaderHeight = 96;

// Puts the figure in place of the first "%@"; a format without one comes back unchanged. "合同回款金额:
// %@" with "0.00" gives "合同回款金额: 0.00".
std::string contractHeaderLine(const char* format, const std::string& figure)
{
    std::string text = format;
    if (const auto at = text.find("%@"); at != std::string::npos)
        text.replace(at, 2, figure);
    return text;
}
} // namespace

CrmContractChartViewController::~CrmContractChartViewController()
{
    // Takes this object off the notification centre before it is destroyed, so that no later
    // notice is sent to a dead pointer.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void CrmContractChartViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    initUI();
    // A notice may arrive before the posted initChart has run; refresh then finds no chart and
    // does nothing.
    crmRefreshOnNotice(*this, "crmContractListChanged", &CrmContractChartViewController::refresh);
}

void CrmContractChartViewController::refresh()
{
    if (chart_)
        chart_->strokeChart();
}

void CrmContractChartViewController::initUI()
{
    auto root = view();
    // The frames below are computed from this width, so a view not yet sized counts as 320 wide
    // instead of giving negative widths.
    const double width = root->bounds().width() > 0 ? root->bounds().width() : 320;
    const auto& s = CrmContractChart::styleOf(style_);
    // The button and the layout's callback live in views this controller owns, so they hold it
    // weakly; a strong pointer would form a cycle and keep the screen alive.
    std::weak_ptr<CrmContractChartViewController> weak = std::static_pointer_cast<CrmContractChartViewController>(shared_from_this());
    auto layout = crmLayOutChartScreen(*root, kContractHeaderHeight, "CrmContractChart", [weak] {
        if (auto self = weak.lock())
            self->clickRankbutton();
    });
    toolbar_ = layout.toolbar;
    backView_ = layout.header;
    finger_ = layout.finger;
    chartView_ = layout.chartView;
    // Covers the whole header and is added first, so the labels, the arrow and the ranking button
    // lie above it.
    auto detail = std::make_shared<platform::Button>(Rect(0, 0, width - 20, kContractHeaderHeight));
    detail->setAccessibilityIdentifier("CrmContractChart.detail");
    detail->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->clickDetailButton();
    });
    backView_->addSubview(detail);
    monthLabel_ = crmChartLabel(Rect(12, 8, 80, 22), Font::boldSystemFont(16), Color::rgb(51, 51, 51), "CrmContractChart.month");
    paidLabel_ = crmChartLabel(Rect(12, 36, width - 140, 20), Font::systemFont(13), Color::rgb(102, 102, 102), "CrmContractChart.paid");
    totalLabel_ = crmChartLabel(Rect(12, 62, width - 140, 20), Font::systemFont(13), Color::rgb(102, 102, 102), "CrmContractChart.total");
    // For a width of 320 this label runs from x 190 to 270, which leaves a gap before the arrow at
    // x 280.
    percentLabel_ = crmChartLabel(Rect(width - 20 - 110, 40, 80, 30), Font::boldSystemFont(22), s.bar, "CrmContractChart.percent");
    percentLabel_->setTextAlignment(platform::TextAlignment::Right);
    for (const auto& label : { monthLabel_, paidLabel_, totalLabel_, percentLabel_ })
        backView_->addSubview(label);
    rightArrow_ = std::make_shared<platform::ImageView>(bundleImage("crm_chart_arrow_right"));
    rightArrow_->setFrame(Rect(width - 20 - 20, (kContractHeaderHeight - 14) / 2 + 6, 8, 14));
    // Style 1 has no month detail to open, and clickDetailButton returns early for it, so the
    // arrow must not promise one.
    rightArrow_->setHidden(style_ == 1);
    backView_->addSubview(rightArrow_);
    backView_->addSubview(layout.rankingButton);
    // Runs after the current set-up has returned. If the screen is gone by then, the weak pointer
    // is empty and no chart is made.
    platform::RunLoop::main().post([weak] {
        if (auto self = weak.lock())
            self->initChart();
    });
}

void CrmContractChartViewController::initChart()
{
    // The chart has to exist before initToobbar, which takes a weak pointer to it. strokeChart is
    // not called here: in this class only refresh calls it, on a toolbar change or a notice.
    chart_ = CrmContractChart::initWithView(chartView_, kLegendHeight, style_);
    chart_->barChart()->setDelegate(std::static_pointer_cast<CrmContractChartViewController>(shared_from_this()));
    initToobbar();
    initHeader();
}

void CrmContractChartViewController::initToobbar()
{
    std::weak_ptr<CrmContractChart> weakChart = chart_;
    std::weak_ptr<CrmContractChartViewController> weak = std::static_pointer_cast<CrmContractChartViewController>(shared_from_this());
    // The toolbar edits the chart's query in place.
    toolbarOwner_ = crmYearAndUsersOwner<CrmStatisticsSearchParam>(
        [weakChart]() -> CrmStatisticsSearchParam* {
            // The locked pointer ends with this call, so the raw pointer returned stays valid only
            // because chart_ still owns the chart.
            auto chart = weakChart.lock();
            return chart ? &chart->param() : nullptr;
        },
        [weak] {
            if (auto self = weak.lock())
                self->refresh();
        });
    toolbar_->setDelegate(toolbarOwner_);
    toolbar_->setFields({ crmChartField("year", "dateYear"), crmChartField("users", "users") });
}

void CrmContractChartViewController::initHeader()
{
    const auto& s = CrmContractChart::styleOf(style_);
    monthLabel_->setText("1月");
    paidLabel_->setText(contractHeaderLine(s.valueFormat, "0.00"));
    totalLabel_->setText(contractHeaderLine(s.maximumFormat, "0.00"));
    // The attributed text that a share over 100% leaves behind is cleared before the plain text is
    // set.
    percentLabel_->setAttributedText(std::nullopt);
    percentLabel_->setText("0%");
    fingerLeft_ = view()->bounds().width() / 2;
    finger_->setCenter({ fingerLeft_, finger_->center().y });
}

void CrmContractChartViewController::userClickedOnBarAtIndexAtPoint(std::int64_t index, platform::Point point)
{
    if (!chart_)
        return;
    const auto& months = chart_->months();
    // The months are empty when the reply had no items, so a tap on any index then resets the
    // header. With twelve months, indexes 0 to 11 pass and 12 resets.
    if (index < 0 || index >= static_cast<std::int64_t>(months.size())) {
        initHeader();
        return;
    }
    const auto& s = CrmContractChart::styleOf(style_);
    const auto& month = months[static_cast<std::size_t>(index)];
    // The tap is in the chart view's coordinates. It is converted to the header's, and the
    // header's own left edge is added for the finger: a header at x 10 and a tap at 50 inside it
    // put the finger at 60.
    const auto inHeader = chartView_->convertPoint(point, backView_.get());
    fingerLeft_ = inHeader.x;
    finger_->setCenter({ backView_->frame().x() + inHeader.x, finger_->center().y });
    // Kept in the chart's query, so that the ranking and the contract list opened afterwards are
    // for the tapped month.
    chart_->param().setMonth(month.month);
    monthLabel_->setText(std::to_string(month.month) + "月");
    paidLabel_->setText(contractHeaderLine(s.valueFormat, month.hasItem ? month.value.text : "0.00"));
    totalLabel_->setText(contractHeaderLine(s.maximumFormat, month.hasItem ? month.maximum.text : "0.00"));
    // The share is worked out from the cents, as the texts are only for display.
    const auto share = crmShareOfMaximum(month.value.cents, month.maximum.cents);
    if (share.overHundred) {
        percentLabel_->setAttributedText(*CrmUtil::moreThan100PercentString());
    } else {
        percentLabel_->setAttributedText(std::nullopt);
        percentLabel_->setText(share.text);
    }
}

void CrmContractChartViewController::clickRankbutton()
{
    if (chart_)
        crmOpenChartRanking(CrmContractChart::styleOf(style_).rankingMode, chart_->param(), title());
}

void CrmContractChartViewController::clickDetailButton()
{
    if (style_ == 1 || !chart_)
        return;
    // The list made from a contract query opens in its statistics mode: the
    // query's year, month and people, with their toolbar.
    auto list = QZPlaceholderViewController::screenOrPlaceholder(kContractListName,
        CrmContractSearchParam::searchParamFrom(chart_->param()), "合同");
    list->setTitle("合同");
    openViewController(list);
}

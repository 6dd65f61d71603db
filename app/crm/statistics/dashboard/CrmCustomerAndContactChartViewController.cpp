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
    if (title().empty())
        setTitle("客户与联系人录入量");
    setupUI();
    std::weak_ptr<CrmCustomerAndContactChartViewController> weak
        = std::static_pointer_cast<CrmCustomerAndContactChartViewController>(shared_from_this());
    platform::RunLoop::main().post([weak] {
        if (auto self = weak.lock())
            self->initChart();
    });
}

void CrmCustomerAndContactChartViewController::setupUI()
{
    auto root = view();
    const double width = root->bounds().width() > 0 ? root->bounds().width() : 320;
    std::weak_ptr<CrmCustomerAndContactChartViewController> weak
        = std::static_pointer_cast<CrmCustomerAndContactChartViewController>(shared_from_this());
    auto layout = crmLayOutChartScreen(*root, kEntriesHeaderHeight, "CrmCustomerAndContactChart", [weak] {
        if (auto self = weak.lock())
            self->showRanking();
    });
    toolbarView_ = layout.toolbarView;
    toolbar_ = layout.toolbar;
    finger_ = layout.finger;
    chartView_ = layout.chartView;
    auto header = layout.header;
    chartDate_ = crmChartLabel(Rect(12, 8, 160, 20), Font::systemFont(13), Color::rgb(102, 102, 102), "CrmCustomerAndContactChart.date");
    header->addSubview(chartDate_);
    const double cell = (width - 20 - 24) / 3;
    const std::pair<const char*, Color> titles[] = { { "新增客户", CrmCustomerAndContactChart::kCustomerColor },
        { "新增联系人", CrmCustomerAndContactChart::kContactColor }, { "客户环比", Color::rgb(153, 153, 153) } };
    std::shared_ptr<platform::Label>* values[] = { &customerAddNum_, &contactAddNum_, &customerMoM_ };
    const char* ids[] = { "CrmCustomerAndContactChart.customers", "CrmCustomerAndContactChart.contacts", "CrmCustomerAndContactChart.mom" };
    for (std::size_t i = 0; i < 3; ++i) {
        auto title = crmChartLabel(Rect(12 + cell * static_cast<double>(i), 30, cell, 18), Font::systemFont(12), titles[i].second, "");
        title->setText(titles[i].first);
        header->addSubview(title);
        *values[i] = crmChartLabel(Rect(12 + cell * static_cast<double>(i), 50, cell, 24), Font::boldSystemFont(18), Color::rgb(51, 51, 51), ids[i]);
        (*values[i])->setText(i == 2 ? "0%" : "0");
        header->addSubview(*values[i]);
    }
    header->addSubview(layout.rankingButton);
}

void CrmCustomerAndContactChartViewController::initChart()
{
    chart_ = CrmCustomerAndContactChart::create();
    chart_->initChartView(chartView_, kLegendHeight);
    chart_->setDelegate(std::static_pointer_cast<CrmCustomerAndContactChartViewController>(shared_from_this()));
    initToolbar();
    chart_->strokeChart();
}

void CrmCustomerAndContactChartViewController::initToolbar()
{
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

void CrmCustomerAndContactChartViewController::viewDidAppear(bool animated)
{
    QZViewController::viewDidAppear(animated);
    showOnceTip("点击小图标可以看见排行榜", "crmShowRanking", view());
}

void CrmCustomerAndContactChartViewController::userClickedOnLineKeyPoint(platform::Point point, std::int64_t,
    std::int64_t pointIndex)
{
    if (point.x <= 1 || !chart_)
        return;
    chartFingerX_ = -point.x;
    if (finger_ && chartView_)
        finger_->setCenter({ chartView_->frame().x() + point.x, finger_->center().y });
    chart_->setMonth(pointIndex + 1);
    updateHeader();
}

void CrmCustomerAndContactChartViewController::updateHeader()
{
    if (!chart_)
        return;
    const auto i = static_cast<std::size_t>(std::max<std::int64_t>(0, chart_->month() - 1));
    auto at = [i](const CrmLineChartSource::Counts& counts) { return i < counts.size() ? counts[i] : 0; };
    customerAddNum_->setText(std::to_string(at(chart_->customerNums())));
    contactAddNum_->setText(std::to_string(at(chart_->contactNums())));
    chartDate_->setText(std::to_string(chart_->year()) + "-" + std::to_string(chart_->month()));
    setCustomerMoMStr();
}

void CrmCustomerAndContactChartViewController::setCustomerMoMStr()
{
    const auto i = static_cast<std::size_t>(std::max<std::int64_t>(0, chart_->month() - 1));
    const auto& moms = chart_->customerMoMs();
    const auto text = crmMonthOnMonthText(i < moms.size() ? moms[i] : 0);
    if (!text.color) {
        customerMoM_->setAttributedText(std::nullopt);
        customerMoM_->setText(text.text);
        return;
    }
    platform::TextAttributes attributes;
    attributes.font = customerMoM_->font();
    attributes.color = *text.color;
    customerMoM_->setTextColor(*text.color);
    customerMoM_->setAttributedText(platform::AttributedString(text.text, attributes));
}

void CrmCustomerAndContactChartViewController::showRanking()
{
    if (!chart_)
        return;
    CrmStatisticsSearchParam param;
    param.setYear(chart_->year());
    param.setMonth(chart_->month());
    param.setUsers(chart_->users());
    crmOpenChartRanking(1, param);
}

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
    root->setBackgroundColor(kCrmChartScreenBackground);
    const double width = root->bounds().width() > 0 ? root->bounds().width() : 320;
    const double height = root->bounds().height() > 0 ? root->bounds().height() : 480;
    toolbarView_ = std::make_shared<platform::View>(Rect(0, 0, width, kCrmChartToolbarHeight));
    toolbarView_->setBackgroundColor(Color::whiteColor());
    CrmUtil::addShadowToView(*toolbarView_);
    toolbar_ = CrmToolbar::create(Rect(0, 0, width, kCrmChartToolbarHeight));
    toolbarView_->addSubview(toolbar_);

    auto header = crmChartCard(Rect(10, kCrmChartHeaderTop, width - 20, kEntriesHeaderHeight));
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
    std::weak_ptr<CrmCustomerAndContactChartViewController> weak
        = std::static_pointer_cast<CrmCustomerAndContactChartViewController>(shared_from_this());
    auto rankingButton = std::make_shared<platform::Button>(Rect(width - 20 - 40, 2, 36, 30));
    rankingButton->setImage(bundleImage("crm_chart_ranking"));
    rankingButton->setAccessibilityIdentifier("CrmCustomerAndContactChart.ranking");
    rankingButton->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->showRanking();
    });
    header->addSubview(rankingButton);
    finger_ = std::make_shared<platform::ImageView>(bundleImage("crm_chart_finger"));
    finger_->setFrame(Rect(0, kCrmChartHeaderTop + kEntriesHeaderHeight + 2, 12, 8));
    const double chartTop = kCrmChartHeaderTop + kEntriesHeaderHeight + 12;
    chartView_ = std::make_shared<platform::View>(Rect(0, chartTop, width, std::max(120.0, height - chartTop)));
    chartView_->setAccessibilityIdentifier("CrmCustomerAndContactChart.chart");
    // The area follows the screen once it takes its place under the bar.
    chartView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    root->addSubview(chartView_);
    root->addSubview(header);
    root->addSubview(finger_);
    root->addSubview(toolbarView_);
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
    toolbarOwner_ = std::make_shared<CrmChartToolbarOwner>();
    std::weak_ptr<CrmCustomerAndContactChart> weakChart = chart_;
    toolbarOwner_->get = [weakChart](const std::string& key) -> GNValue {
        auto chart = weakChart.lock();
        if (!chart)
            return {};
        if (key == "year")
            return GNValue::integer(chart->year());
        if (key == "users")
            return crmChartUsersValue(chart->users());
        return {};
    };
    toolbarOwner_->set = [weakChart](const std::string& key, const GNValue& value) {
        auto chart = weakChart.lock();
        if (!chart)
            return false;
        if (key == "year")
            chart->setYear(value.asInt64());
        else if (key == "users")
            chart->setUsers(crmChartUsersOfValue(value));
        else
            return false;
        return true;
    };
    toolbarOwner_->changed = [weakChart] {
        if (auto chart = weakChart.lock())
            chart->strokeChart();
    };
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

/*
 * Shows the status bars on a full screen, with a people button on top and a header holding the
 * picked status's name, its count and a button to its customers. viewDidLoad lays out the views
 * and leaves the chart to a later turn of the main loop, so chart_ is null until initChart has run
 * and the handlers check for that. Each load, like each tap on a bar, arrives at
 * userClickedOnBarAtIndex, which records barIndex_ and fills the header. detailButtonTapped and
 * userButtonTapped then work from barIndex_ and from the search parameter owned by the chart.
 */
#include "crm/statistics/dashboard/CrmCustomerStatusChartViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/DictionaryAdditions.h"
#include "crm/customers/CrmCustomerDic.h"
#include "crm/customers/CrmCustomerListViewController.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/statistics/charts/CrmBarChart.h"
#include "crm/statistics/dashboard/CrmChartScreenParts.h"
#include "crm/statistics/dashboard/CrmCustomerStatusChart.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using platform::Color;
using platform::Font;
using platform::Rect;

namespace {
constexpr double kStatusHeaderHeight = 70;
}

CrmCustomerStatusChartViewController::~CrmCustomerStatusChartViewController()
{
    // The observer is known by its address, so it has to be taken off before that address becomes
    // invalid.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::string CrmCustomerStatusChartViewController::statusTitle()
{
    // kDefaultTitle stands in when the dictionary gives no name. The dashboard takes the title of
    // its own status tile from here too, so both read alike.
    return getStringValueForKey(CrmCustomerDic::dic(), "statusName", kDefaultTitle);
}

void CrmCustomerStatusChartViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(kCrmChartScreenBackground);
    setTitle(statusTitle());
    crmRefreshOnNotice(*this, "crmCustomerChanged", &CrmCustomerStatusChartViewController::refreshData);
    // Handlers and the posted block capture this weak pointer: a strong one stored in a child
    // button would keep the screen alive through its own views.
    std::weak_ptr<CrmCustomerStatusChartViewController> weak
        = std::static_pointer_cast<CrmCustomerStatusChartViewController>(shared_from_this());
    // A root view that has no size yet is laid out as 320 by 480.
    const double width = root->bounds().width() > 0 ? root->bounds().width() : 320;
    const double height = root->bounds().height() > 0 ? root->bounds().height() : 480;
    toolbar_ = std::make_shared<platform::View>(Rect(0, 0, width, kCrmChartToolbarHeight));
    toolbar_->setBackgroundColor(Color::whiteColor());
    userButton_ = std::make_shared<platform::Button>(Rect(10, 0, width - 20, kCrmChartToolbarHeight));
    userButton_->setTitleColor(Color::rgb(102, 102, 102));
    userButton_->titleLabel()->setFont(Font::systemFont(14));
    userButton_->setAccessibilityIdentifier("CrmCustomerStatusChart.users");
    toolbar_->addSubview(userButton_);
    auto header = crmChartCard(Rect(10, kCrmChartHeaderTop, width - 20, kStatusHeaderHeight));
    statusName_ = crmChartLabel(Rect(12, 10, width - 120, 22), Font::systemFont(15), Color::rgb(51, 51, 51), "CrmCustomerStatusChart.name");
    statusCount_ = crmChartLabel(Rect(12, 36, width - 120, 26), Font::boldSystemFont(20), Color::rgb(64, 162, 118), "CrmCustomerStatusChart.count");
    header->addSubview(statusName_);
    header->addSubview(statusCount_);
    auto detail = std::make_shared<platform::Button>(Rect(width - 20 - 90, 0, 90, kStatusHeaderHeight));
    detail->setTitle("查看客户");
    detail->setTitleColor(Color::rgb(40, 136, 229));
    detail->titleLabel()->setFont(Font::systemFont(13));
    detail->setAccessibilityIdentifier("CrmCustomerStatusChart.detail");
    detail->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->detailButtonTapped();
    });
    header->addSubview(detail);
    const double chartTop = kCrmChartHeaderTop + kStatusHeaderHeight + 10;
    // The card fills what is left below the header with a margin of 10, but is never created lower
    // than 160, even if it then runs past the bottom of a short screen.
    auto card = crmChartCard(Rect(10, chartTop, width - 20, std::max(160.0, height - chartTop - 10)));
    chartView_ = std::make_shared<platform::View>(Rect(0, 6, card->frame().width(), card->frame().height() - 12));
    chartView_->setAccessibilityIdentifier("CrmCustomerStatusChart.chart");
    // The card and its chart follow the screen once it takes its place.
    card->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    chartView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    card->addSubview(chartView_);
    root->addSubview(card);
    root->addSubview(header);
    root->addSubview(toolbar_);
    initToolbar();
    // initWithView sizes the bar chart from the bounds chartView_ has at that moment, so the chart
    // is made after this layout pass. If the screen is gone by then, nothing is built.
    platform::RunLoop::main().post([weak] {
        if (auto self = weak.lock())
            self->initChart();
    });
}

void CrmCustomerStatusChartViewController::initToolbar()
{
    // Until the first row is reported, the header shows the screen title in place of a status
    // name. This needs setTitle and the labels from viewDidLoad to be in place.
    statusName_->setText(title());
    CrmUtil::addShadowToView(*toolbar_);
    userButton_->setTitleColor(Color::rgb(40, 136, 229), platform::ControlState::Selected);
    std::weak_ptr<CrmCustomerStatusChartViewController> weak
        = std::static_pointer_cast<CrmCustomerStatusChartViewController>(shared_from_this());
    userButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->userButtonTapped();
    });
}

void CrmCustomerStatusChartViewController::initChart()
{
    // -1 means that no bar has been reported yet, which keeps the report that follows the first
    // load from being tracked as a tap.
    barIndex_ = -1;
    chart_ = CrmCustomerStatusChart::initWithView(chartView_);
    chart_->barChart()->setShowLabel(true);
    chart_->barChart()->setShowChartBorder(false);
    // The delegate must be set before strokeChart, since the load reports row 0 through it and the
    // header is filled from that report.
    chart_->barChart()->setDelegate(std::static_pointer_cast<CrmCustomerStatusChartViewController>(shared_from_this()));
    updateToolbar();
    chart_->strokeChart();
}

void CrmCustomerStatusChartViewController::refreshData()
{
    // A notice that comes before initChart can be dropped, because initChart loads the data
    // itself.
    if (chart_)
        chart_->strokeChart();
}

void CrmCustomerStatusChartViewController::updateToolbar()
{
    if (chart_)
        crmUpdateChartUsersButton(*userButton_, chart_->searchParam().scope);
}

void CrmCustomerStatusChartViewController::userClickedOnBarAtIndex(std::int64_t index)
{
    // Traced from the start: the load reports 0 while barIndex_ is -1, so isFirst_ turns true and
    // nothing is tracked. A tap on bar 0 is then tracked because isFirst_ is set, a second tap on
    // 0 is not, and a tap on bar 2 is, because the index changed.
    if (barIndex_ == -1)
        isFirst_ = true;
    if (barIndex_ != -1 && (index != barIndex_ || (isFirst_ && index != -1))) {
        trackEvent("M10271");
        isFirst_ = false;
    }
    // The index is stored before the range check, so barIndex_ may name no row, for example 0
    // after an empty reply. Code that reads rows with it must check the range again.
    barIndex_ = index;
    if (!chart_)
        return;
    const auto& rows = chart_->customerStatus();
    if (index < 0 || index >= static_cast<std::int64_t>(rows.size()))
        return;
    // value() throws on JSON that is not an object; strokeChart keeps only objects in
    // customerStatus_, so here a missing key just yields null.
    const Json& row = rows[static_cast<std::size_t>(index)];
    statusName_->setText(jsonDescription(row.value("name", Json())));
    statusCount_->setText(jsonDescription(row.value("count", Json())));
}

void CrmCustomerStatusChartViewController::detailButtonTapped()
{
    trackEvent("M10272");
    if (!chart_)
        return;
    const auto& rows = chart_->customerStatus();
    if (barIndex_ < 0 || barIndex_ >= static_cast<std::int64_t>(rows.size()))
        return;
    auto list = std::dynamic_pointer_cast<CrmCustomerListViewController>(crmChartScreen(CrmCustomerListViewController::kInterfaceName));
    if (!list)
        return;
    const Json& row = rows[static_cast<std::size_t>(barIndex_)];
    // A copy, so that the status added below narrows the customer list only and not the chart's
    // next request.
    CrmCustomerSearchParam param = chart_->searchParam();
    Json status = row;
    // The row's "status" value becomes the "id" of the filter entry and replaces an "id" the row
    // may already have.
    status["id"] = row.value("status", Json());
    param.status.push_back(std::move(status));
    param.searchMode = 5;
    param.orderDirection = 2;
    param.orderType = 2;
    list->setSearchParam(std::move(param));
    list->setTitle(jsonDescription(row.value("name", Json())));
    list->setShowsAddButton(false);
    list->setIsMine(false);
    openViewController(list);
}

void CrmCustomerStatusChartViewController::userButtonTapped()
{
    if (!chart_)
        return;
    std::weak_ptr<CrmCustomerStatusChartViewController> weak
        = std::static_pointer_cast<CrmCustomerStatusChartViewController>(shared_from_this());
    // The pick can come back after the screen has closed, hence the weak pointer. The new people
    // go into the chart's own parameter first, since both the button text and the request read
    // them from there.
    crmPickChartUsers(chart_->searchParam().scope, sharedFromThis(), [weak](CrmChartUsers users) {
        auto self = weak.lock();
        if (!self || !self->chart_)
            return;
        self->chart_->searchParam().scope = std::move(users);
        self->updateToolbar();
        self->chart_->strokeChart();
    });
}

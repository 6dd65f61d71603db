/*
 * Loads the number of customers in each status for a chosen set of people and draws it as
 * horizontal bars inside a host view. initWithView builds the bar chart and restores the
 * remembered people; strokeChart then requests the rows, and an array in reply fills
 * customerStatus_, redraws the bars, remembers the people and reports row 0 to the delegate.
 * Requests are numbered so that only the reply to the newest one has an effect. The host is held
 * weakly, and once it is gone strokeChart does nothing.
 */
#include "crm/statistics/dashboard/CrmCustomerStatusChart.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "crm/customers/CrmCustomerSearchParam.h"
#include "SDK/customViews/AlertBox.h"
#include "crm/customers/CrmCustomerDic.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/views/CrmLoadingView.h"
#include "crm/statistics/charts/CrmBarChart.h"
#include "crm/statistics/dashboard/CrmChartSelection.h"

using platform::Color;

CrmCustomerStatusChart::CrmCustomerStatusChart(const std::shared_ptr<platform::View>& host)
    : chartView_(host), searchParam_(std::make_shared<CrmCustomerSearchParam>())
{
}

std::shared_ptr<CrmCustomerStatusChart> CrmCustomerStatusChart::initWithView(const std::shared_ptr<platform::View>& host)
{
    // The constructor is private, so make_shared cannot reach it. The object must still belong to
    // a shared_ptr, because strokeChart relies on weak_from_this.
    auto chart = std::shared_ptr<CrmCustomerStatusChart>(new CrmCustomerStatusChart(host));
    const double width = host ? host->bounds().width() : 0;
    const double height = host ? host->bounds().height() : 0;
    auto bar = std::make_shared<CrmBarChart>(platform::Rect(0, 0, width, height));
    bar->setBackgroundColor(Color::clear());
    bar->setIsHorizontal(true);
    bar->setChartMargin(8);
    bar->setBarBackgroundColor(Color::clear());
    bar->setStrokeColor(Color::rgb(64, 162, 118));
    bar->setHightlightColor(Color::rgb(81, 200, 147));
    bar->setRotateForXAxisText(false);
    chart->barChart_ = bar;
    if (host)
        host->addSubview(bar);
    chart->loadDefaultData();
    return chart;
}

void CrmCustomerStatusChart::loadDefaultData()
{
    const auto stored = crmChartReadSelection(kCacheKey, "scope");
    searchParam_->scope = stored.users ? *stored.users : crmChartDefaultUsers();
}

void CrmCustomerStatusChart::storeDefaultData()
{
    CrmUtil::storeValue(Json { { "scope", crmChartUsersToCache(searchParam_->scope) } }, kCacheKey);
}

void CrmCustomerStatusChart::strokeChart()
{
    auto host = chartView();
    if (!host)
        return;
    if (!host->viewWithTag(kCrmLoadingCoverTag))
        showCrmLoadingInView(*host);
    // awaited_ holds the number of the request in flight, or 0 when there is none; numbers start
    // at 1. If request 2 starts while 1 is pending, the reply to 1 finds awaited_ at 2 and
    // returns, and the loading cover stays until 2 ends.
    const std::uint64_t generation = awaited_ = ++generation_;
    std::weak_ptr<CrmCustomerStatusChart> weak = weak_from_this();
    auto finish = [](CrmCustomerStatusChart& self) {
        self.awaited_ = 0;
        if (auto view = self.chartView())
            hideCrmLoadingInView(*view);
    };
    CrmCustomerDic::customerStatusForParam(searchParam_->toSearchDic(),
        [weak, generation, finish](const Json& items) {
            auto self = weak.lock();
            if (!self || generation != self->awaited_)
                return;
            // A reply that is not an array leaves the former rows, bars and stored people as they
            // are and only ends the loading state.
            if (items.is_array()) {
                self->customerStatus_.clear();
                for (const auto& row : items)
                    if (row.is_object())
                        self->customerStatus_.push_back(row);
                self->drawChart();
                self->storeDefaultData();
                if (auto delegate = self->barChart_->delegate().lock())
                    delegate->userClickedOnBarAtIndex(0);
            }
            finish(*self);
        },
        [weak, generation, finish](const std::string& message, const std::string&) {
            auto self = weak.lock();
            if (!self || generation != self->awaited_)
                return;
            finish(*self);
            AlertBox::showMessage(message.empty() ? kQueryFailed : message, kFailureSeconds);
        });
}

void CrmCustomerStatusChart::drawChart()
{
    std::vector<std::string> names;
    std::vector<double> counts;
    for (const auto& row : customerStatus_) {
        names.push_back(jsonStringAtPath(row, "name"));
        const double count = jsonDoubleAtPath(row, "count", 0);
        // NaN, infinite and negative counts become 0, so -3 draws as 0 and 5 as 5. The row still
        // gets its bar, which keeps bar indexes equal to customerStatus_ indexes.
        counts.push_back(std::isfinite(count) && count > 0 ? count : 0);
    }
    barChart_->setXLabels(names);
    barChart_->setYMaxValues(std::nullopt);
    barChart_->setYValues(counts);
    barChart_->strokeChart();
}

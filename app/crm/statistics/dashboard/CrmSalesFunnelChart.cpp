/*
 * Loads the sales stages of the chosen people and hands their names and counts to a funnel view.
 * The factories build the object around a funnel and restore the remembered people, but a caller
 * must ask for the first reloadData. Each reply fills four parallel lists, so one index means the
 * same stage in names, counts, amounts and progresses. Overlapping loads are told apart by number,
 * and only the newest may change the lists or the overlay.
 */
#include "crm/statistics/dashboard/CrmSalesFunnelChart.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "crm/customers/CrmCustomerSearchParam.h"
#include "SDK/customViews/AlertBox.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/views/CrmLoadingView.h"
#include "crm/statistics/CrmStatisticsDic.h"
#include "crm/statistics/charts/CrmFunnelChart.h"
#include "crm/statistics/dashboard/CrmChartSelection.h"

CrmSalesFunnelChart::CrmSalesFunnelChart() : searchParam_(std::make_shared<CrmCustomerSearchParam>()) {}

std::shared_ptr<CrmSalesFunnelChart> CrmSalesFunnelChart::showChartInView(const std::shared_ptr<platform::View>& view)
{
    auto funnel = std::make_shared<CrmFunnelChart>(view ? view->bounds() : platform::Rect());
    funnel->setOpaque(false);
    funnel->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    if (view)
        view->addSubview(funnel);
    return initWithFunnelChart(funnel);
}

std::shared_ptr<CrmSalesFunnelChart> CrmSalesFunnelChart::initWithFunnelChart(const std::shared_ptr<CrmFunnelChart>& funnel)
{
    // The constructor is private, so make_shared can't reach it. The object must be owned by a
    // shared_ptr anyway, or the weak pointer taken in reloadData would be empty and replies would
    // be ignored.
    auto chart = std::shared_ptr<CrmSalesFunnelChart>(new CrmSalesFunnelChart());
    chart->funnelChart_ = funnel;
    chart->setupDefault();
    return chart;
}

void CrmSalesFunnelChart::setupDefault()
{
    if (funnelChart_)
        funnelChart_->setTitle(kTitle);
    loadDefaultData();
}

void CrmSalesFunnelChart::loadDefaultData()
{
    const auto stored = crmChartReadSelection(kCacheKey, "scope");
    searchParam_->scope = stored.users ? *stored.users : crmChartDefaultUsers();
}

void CrmSalesFunnelChart::storeDefaultData()
{
    CrmUtil::storeValue(Json { { "scope", crmChartUsersToCache(searchParam_->scope) } }, kCacheKey);
}

std::vector<std::string> CrmSalesFunnelChart::amountNumsForData(const std::vector<Json>& items)
{
    std::vector<std::string> amounts;
    for (const auto& item : items) {
        const auto amount = item.find("expectedAmount");
        // Adds an entry even for an item without an amount; skipping it would shift the later
        // amounts onto the wrong stages.
        amounts.push_back(amount == item.end() || amount->is_null() ? std::string("0.00") : jsonDescription(*amount));
    }
    return amounts;
}

void CrmSalesFunnelChart::reloadData()
{
    // An overlay left by a load still running is reused, so a second one isn't stacked on it.
    if (funnelChart_ && !funnelChart_->viewWithTag(kCrmLoadingCoverTag))
        showCrmLoadingInView(*funnelChart_);
    // Set before the request goes out, so even an immediate reply finds its number. If load 2
    // starts while load 1 runs, awaited_ becomes 2 and reply 1 returns early, leaving the overlay
    // to reply 2.
    const std::uint64_t generation = awaited_ = ++generation_;
    std::weak_ptr<CrmSalesFunnelChart> weak = weak_from_this();
    auto finish = [](CrmSalesFunnelChart& self) {
        self.awaited_ = 0;
        if (self.funnelChart_)
            hideCrmLoadingInView(*self.funnelChart_);
    };
    CrmStatisticsDic::opportunityFunnelForParam(searchParam_->toSearchDic(),
        [weak, generation, finish](const Json& list) {
            auto self = weak.lock();
            if (!self || generation != self->awaited_)
                return;
            if (list.is_array()) {
                std::vector<Json> items;
                // Entries that aren't objects are dropped before any list is built: value() below
                // throws on them, and filtering once keeps the four lists the same length.
                for (const auto& item : list)
                    if (item.is_object())
                        items.push_back(item);
                self->names_.clear();
                self->counts_.clear();
                self->progresses_.clear();
                for (const auto& item : items) {
                    self->names_.push_back(jsonStringAtPath(item, "name"));
                    self->counts_.push_back(jsonDescription(item.value("count", Json())));
                    const Json progress = item.value("progress", Json());
                    // Accepts a whole number or its text form: 3 and "3" both give 3, while "3.5",
                    // 3.0 and a missing value give an empty entry that still holds the stage's
                    // place.
                    self->progresses_.push_back(progress.is_number_integer() || (progress.is_string() && CrmUtil::isNumber(progress.get<std::string>()) && progress.get<std::string>().find('.') == std::string::npos)
                            ? std::optional<std::int64_t>(jsonIntegerAtPath(item, "progress", 0))
                            : std::nullopt);
                }
                self->amounts_ = amountNumsForData(items);
                if (self->funnelChart_) {
                    self->funnelChart_->setNames(self->names_);
                    self->funnelChart_->setValues(self->counts_);
                    self->funnelChart_->strokeChart();
                }
                // The people are remembered only after a list has arrived, so a failed load leaves
                // the earlier choice stored.
                self->storeDefaultData();
            }
            finish(*self);
        },
        [weak, generation, finish](const std::string& message, const std::string&) {
            auto self = weak.lock();
            if (!self || generation != self->awaited_)
                return;
            finish(*self);
            AlertBox::showMessage(message.empty() ? kLoadFailed : message, kFailureSeconds);
        });
}

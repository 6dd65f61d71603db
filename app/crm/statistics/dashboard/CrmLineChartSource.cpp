/*
 * Carries a monthly line chart from its remembered selection to the marked month. attach settles
 * people, year and month, setUpLineChart sizes the plot, and scheduleLoad waits briefly before
 * calling the subclass's loadChartData. A request takes its number from beginRequest, and
 * takeReply tells whether the reply bearing that number is still wanted. Both rest on awaited_,
 * where 0 means that no reply is expected.
 */
#include "crm/statistics/dashboard/CrmLineChartSource.h"

#include <nlohmann/json.hpp>

#include "SDK/customViews/AlertBox.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/views/CrmLoadingView.h"
#include "crm/statistics/CrmStatisticsSearchParam.h"
#include "crm/statistics/charts/CrmLineChart.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/charts/ChartData.h"

CrmLineChartSource::CrmLineChartSource(std::string cacheKey) : cacheKey_(std::move(cacheKey)) {}

CrmLineChartSource::~CrmLineChartSource()
{
    if (loadTimer_ != 0)
        platform::RunLoop::main().cancel(loadTimer_);
}

void CrmLineChartSource::setYear(std::int64_t year)
{
    // Setting the same year again lets a running request finish; only a different year makes its
    // reply stale.
    if (year != year_)
        outdateRequests();
    year_ = year;
    if (storesSelection_)
        storeDefaultData();
}

void CrmLineChartSource::setMonth(std::int64_t month)
{
    // No request is dropped here: the counts cover all twelve months, so a new month only changes
    // which point is marked.
    month_ = month;
    if (storesSelection_)
        storeDefaultData();
}

void CrmLineChartSource::setUsers(CrmChartUsers users)
{
    users_ = std::move(users);
    outdateRequests();
    if (storesSelection_)
        storeDefaultData();
}

void CrmLineChartSource::storeDefaultData()
{
    CrmUtil::storeValue(Json { { "users", crmChartUsersToCache(users_) }, { "year", year_ }, { "month", month_ } }, cacheKey_);
}

void CrmLineChartSource::loadDefaultData()
{
    const auto stored = crmChartReadSelection(cacheKey_, "users");
    users_ = stored.users ? *stored.users : crmChartDefaultUsers();
    // A missing year or month keeps the value already set, which is today's when attach calls
    // this.
    if (stored.year)
        year_ = *stored.year;
    if (stored.month)
        month_ = *stored.month;
}

std::vector<std::string> CrmLineChartSource::monthLabels()
{
    std::vector<std::string> labels(12);
    labels.front() = "1月";
    labels.back() = "12月";
    return labels;
}

bool CrmLineChartSource::isLoadScheduled() const
{
    return loadTimer_ != 0 && platform::RunLoop::main().isScheduled(loadTimer_);
}

void CrmLineChartSource::attach(const std::shared_ptr<platform::View>& view, double legendHeight)
{
    chartView_ = view;
    legendHeight_ = legendHeight;
    lineChart_ = std::make_shared<CrmLineChart>();
    const CrmStatisticsSearchParam today;
    year_ = today.year();
    month_ = today.month();
    loadDefaultData();
}

std::shared_ptr<platform::LineChartData> CrmLineChartSource::series(const std::string& title, platform::Color color,
    std::shared_ptr<const Counts> counts) const
{
    auto data = std::make_shared<platform::LineChartData>();
    data->dataTitle = title;
    data->color = color;
    data->alpha = 1;
    data->itemCount = 12;
    data->lineWidth = lineWidth_;
    data->inflexionPointStyle = hidePoint_ ? 0 : 1;
    // The lambda shares ownership of the counts, so they live as long as the series. A null list
    // or a month past its end reads as 0.
    data->getData = [counts](std::size_t i) {
        return platform::LineChartDataItem { counts && i < counts->size() ? static_cast<double>((*counts)[i]) : 0.0 };
    };
    return data;
}

void CrmLineChartSource::setUpLineChart()
{
    auto view = chartView();
    const double width = view ? view->bounds().width() : 0;
    const double height = view ? view->bounds().height() : 0;
    // The legend's strip is taken off the plot's height, never below zero: a view 40 high with a
    // legend height of 50 gives 0, not -10.
    lineChart_->setFrame({ 0, 0, width, std::max(0.0, height - legendHeight_) });
    lineChart_->setYLabelFormat(std::string("%1.0f"));
    if (lineChart_->showLabel())
        lineChart_->setXLabels(monthLabels());
    else
        lineChart_->setShowGenYLabels(false);
    lineChart_->setShowCoordinateAxis(true);
    lineChart_->setDelegate(delegate_);
}

void CrmLineChartSource::addLegendBelow(const std::shared_ptr<platform::View>& legend)
{
    auto view = chartView();
    if (!view || !legend || legendHeight_ <= 0)
        return;
    view->addSubview(legend);
    const double below = lineChart_->showLabel() ? 22 : 2;
    // Centres the legend between the plot's lower edge and the view's. With the plot and its
    // labels ending at 172, a view 230 high and a legend 30 high, y is (172 + 230 - 30) / 2 = 186,
    // leaving 14 above and below.
    const double y = (lineChart_->chartMargin() + lineChart_->chartCavanHeight() + below + view->bounds().height()
                         - legend->frame().height()) / 2;
    legend->setFrame({ 0, y, legend->frame().width(), legend->frame().height() });
}

void CrmLineChartSource::highlightMonth()
{
    // Months count from 1 and points from 0. A remembered month of 0 or 13 is held to index 0 or
    // 11.
    const std::int64_t index = std::clamp<std::int64_t>(month_ - 1, 0, 11);
    lineChart_->moveHighlightedPointToIndex(index);
    const auto& paths = lineChart_->pathPoints();
    if (paths.empty() || static_cast<std::size_t>(index) >= paths.front().size())
        return;
    if (auto delegate = lineChart_->delegate().lock())
        delegate->userClickedOnLineKeyPoint(paths.front()[static_cast<std::size_t>(index)], 0, index);
}

void CrmLineChartSource::scheduleLoad()
{
    auto& loop = platform::RunLoop::main();
    // Scheduling again restarts the wait, so several draws in quick succession end in one load.
    if (loadTimer_ != 0)
        loop.cancel(loadTimer_);
    std::weak_ptr<CrmLineChartSource> weak = weak_from_this();
    loadTimer_ = loop.schedule(kLoadDelay, [weak] {
        if (auto self = weak.lock()) {
            // Cleared before loading, so a load that schedules another doesn't try to cancel the
            // timer that has just fired.
            self->loadTimer_ = 0;
            self->loadChartData();
        }
    });
}

std::uint64_t CrmLineChartSource::beginRequest()
{
    awaited_ = ++generation_;
    if (auto view = chartView(); view && !view->viewWithTag(kCrmLoadingCoverTag))
        showCrmLoadingInView(*view);
    return awaited_;
}

bool CrmLineChartSource::takeReply(std::uint64_t generation)
{
    // After requests 1 and 2, awaited_ is 2: reply 1 is refused and the overlay stays up for reply
    // 2. Once that is taken, awaited_ is 0 and a repeat of it is refused too.
    if (generation != awaited_ || awaited_ == 0)
        return false;
    awaited_ = 0;
    if (auto view = chartView())
        hideCrmLoadingInView(*view);
    return true;
}

void CrmLineChartSource::outdateRequests()
{
    ++generation_;
    // The pending reply will now be refused by takeReply and so can't remove the overlay; it has
    // to go here.
    if (awaited_ != 0) {
        awaited_ = 0;
        if (auto view = chartView())
            hideCrmLoadingInView(*view);
    }
}

void CrmLineChartSource::showFailureMessage(const std::string& message)
{
    AlertBox::showMessage(message.empty() ? kLoadFailed : message, kFailureSeconds);
}

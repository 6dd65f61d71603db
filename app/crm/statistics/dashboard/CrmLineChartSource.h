#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "crm/statistics/dashboard/CrmChartSelection.h"
#include "platform/graphics/Color.h"

class CrmLineChart;
namespace platform {
class ChartDelegate;
struct LineChartData;
class View;
}

// What the two monthly line charts (follow-ups; customers and contacts)
// share: the area they draw in, the people, year and month they show and
// remember under their cache key, twelve monthly counts per line, the load
// 0.1 s after drawing, and the marker moved to the month after a reply.
//
// Every change of people or year, and every request, starts a new
// generation: a reply of an older one is dropped, so a slow answer for last
// year never lands on this year's chart. The delayed load is cancelled when
// the source goes, so a dashboard tile set up again is drawn only by its
// new source.
class CrmLineChartSource : public std::enable_shared_from_this<CrmLineChartSource> {
public:
    using Counts = std::vector<std::int64_t>;
    static constexpr double kLoadDelay = 0.1;
    static constexpr double kFailureSeconds = 2;
    static constexpr const char* kLoadFailed = "加载数据失败";

    virtual ~CrmLineChartSource();

    std::shared_ptr<platform::View> chartView() const { return chartView_.lock(); }
    double legendHeight() const { return legendHeight_; }
    bool hidePoint() const { return hidePoint_; }
    void setHidePoint(bool hide) { hidePoint_ = hide; }
    const std::shared_ptr<CrmLineChart>& lineChart() const { return lineChart_; }
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width) { lineWidth_ = width; }
    std::int64_t year() const { return year_; }
    virtual void setYear(std::int64_t year);
    std::int64_t month() const { return month_; }
    virtual void setMonth(std::int64_t month);
    const CrmChartUsers& users() const { return users_; }
    virtual void setUsers(CrmChartUsers users);
    std::weak_ptr<platform::ChartDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<platform::ChartDelegate> delegate) { delegate_ = std::move(delegate); }

    // Writes and reads the remembered selection ({"users", "year", "month"}).
    void storeDefaultData();
    void loadDefaultData();

    // The X labels of a labelled chart: "1月", ten empty, "12月".
    static std::vector<std::string> monthLabels();
    // Whether a delayed load waits (tests, the dashboard's benchmark).
    bool isLoadScheduled() const;
    // Whether a request is on its way whose reply would be taken.
    bool isLoading() const { return awaited_ != 0; }

protected:
    explicit CrmLineChartSource(std::string cacheKey);

    // The chart view of the area, today's year and month, then the
    // remembered selection.
    void attach(const std::shared_ptr<platform::View>& view, double legendHeight);
    // One series over twelve months, reading `counts` when drawn.
    std::shared_ptr<platform::LineChartData> series(const std::string& title, platform::Color color,
        std::shared_ptr<const Counts> counts) const;
    // Frame, axis and labels shared by both charts.
    void setUpLineChart();
    // The legend under the plot; nothing without a legend height.
    void addLegendBelow(const std::shared_ptr<platform::View>& legend);
    // The marker to `month`, and the delegate told of that point.
    void highlightMonth();

    void scheduleLoad();
    // A new request: its generation, with the overlay shown.
    std::uint64_t beginRequest();
    // The reply of that generation is still wanted: the overlay goes.
    bool takeReply(std::uint64_t generation);
    static void showFailureMessage(const std::string& message);
    virtual void loadChartData() = 0;
    // People or year changed: replies in flight are for something else.
    void outdateRequests();

    std::weak_ptr<platform::View> chartView_;
    double legendHeight_ = 0;
    bool hidePoint_ = false;
    std::shared_ptr<CrmLineChart> lineChart_;
    double lineWidth_ = 3;
    std::int64_t year_ = 0;
    std::int64_t month_ = 1;
    CrmChartUsers users_;
    std::weak_ptr<platform::ChartDelegate> delegate_;
    // Whether setters write the selection through (only the full screens).
    bool storesSelection_ = false;

private:
    std::string cacheKey_;
    std::uint64_t loadTimer_ = 0;
    std::uint64_t generation_ = 0;
    std::uint64_t awaited_ = 0;
};

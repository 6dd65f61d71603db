#pragma once
#include <functional>
#include <memory>

#include "crm/statistics/dashboard/CrmLineChartSource.h"
#include "platform/foundation/Json.h"

class CrmPieChart;
namespace platform {
struct PieChartDataItem;
}

// Follow-ups of the chosen people per month of a year, in four kinds
// (ordinary, field work, report, task): four lines (mode 0), or the kinds of
// one month as a pie (mode 1). Mode 0 remembers the people, year and month
// under "CrmCommentChartKey"; the pie never changes what is remembered.
class CrmCommentChart : public CrmLineChartSource {
public:
    static constexpr const char* kCacheKey = "CrmCommentChartKey";
    struct Kind {
        const char* title;
        const char* member;
        platform::Color color;
    };
    static const Kind kKinds[4];

    static std::shared_ptr<CrmCommentChart> create();

    void setChartView(const std::shared_ptr<platform::View>& view, double legendHeight);
    void strokeChart();
    void processData(const Json& data);

    int mode() const { return mode_; }
    void setMode(int mode) { mode_ = mode; }
    std::int64_t yearForData() const { return yearForData_; }
    const std::shared_ptr<CrmPieChart>& pieChart() const { return pieChart_; }
    std::shared_ptr<CrmPieChart> ensurePieChart();
    std::function<void()> loadDataSuccess;
    std::shared_ptr<platform::View> lineChartLegend() const { return lineChartLegend_; }
    std::shared_ptr<platform::View> pieChartLegend() const { return pieChartLegend_; }

    void setYear(std::int64_t year) override;
    void setMonth(std::int64_t month) override;
    void setUsers(CrmChartUsers users) override;

    // The count of a kind (0 ordinary … 3 task) in a month (1-12); 0 when
    // the list has none.
    double numForMonth(std::size_t kind, std::int64_t month) const;
    const Counts& nums(std::size_t kind) const { return *counts_[kind]; }
    bool isZero() const;
    std::vector<platform::PieChartDataItem> pieItems() const;
    // A chart of its own with this one's mode, counts, year, month, people
    // and the year the counts are of.
    std::shared_ptr<CrmCommentChart> copy() const;

protected:
    CrmCommentChart();
    void loadChartData() override;

private:
    int mode_ = 0;
    std::shared_ptr<Counts> counts_[4];
    std::int64_t yearForData_ = 0;
    std::shared_ptr<CrmPieChart> pieChart_;
    std::shared_ptr<platform::View> lineChartLegend_;
    std::shared_ptr<platform::View> pieChartLegend_;
};

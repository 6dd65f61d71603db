#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/foundation/Json.h"

class CrmBarChart;
class CrmCustomerSearchParam;
namespace platform {
class View;
}

// How many customers of the chosen people are in each status, as
// horizontal bars. The people are remembered under
// "CrmCustomerStatusChartKey"; after each load the bar chart's delegate is
// told of the first row.
class CrmCustomerStatusChart : public std::enable_shared_from_this<CrmCustomerStatusChart> {
public:
    static constexpr const char* kCacheKey = "CrmCustomerStatusChartKey";
    static constexpr const char* kQueryFailed = "查询失败";
    static constexpr double kFailureSeconds = 2;

    static std::shared_ptr<CrmCustomerStatusChart> initWithView(const std::shared_ptr<platform::View>& host);

    void strokeChart();
    void drawChart();
    void storeDefaultData();
    void loadDefaultData();

    std::shared_ptr<platform::View> chartView() const { return chartView_.lock(); }
    const std::shared_ptr<CrmBarChart>& barChart() const { return barChart_; }
    CrmCustomerSearchParam& searchParam() { return *searchParam_; }
    const std::vector<Json>& customerStatus() const { return customerStatus_; }
    bool isLoading() const { return awaited_ != 0; }

private:
    explicit CrmCustomerStatusChart(const std::shared_ptr<platform::View>& host);

    std::weak_ptr<platform::View> chartView_;
    std::shared_ptr<CrmBarChart> barChart_;
    std::shared_ptr<CrmCustomerSearchParam> searchParam_;
    std::vector<Json> customerStatus_;
    std::uint64_t generation_ = 0;
    std::uint64_t awaited_ = 0;
};

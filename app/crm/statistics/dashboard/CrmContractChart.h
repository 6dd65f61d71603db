#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crm/statistics/CrmMoneyFigure.h"
#include "crm/statistics/CrmStatisticsSearchParam.h"
#include "platform/foundation/Json.h"
#include "platform/graphics/Color.h"

class CrmBarChart;
namespace platform {
class View;
}

// Contract money per month of a year for the chosen people: style 0 the
// amounts signed (maximum) and paid on them (bar), style 1 the payments
// planned (maximum) and recorded (bar). Each item of a reply is placed at
// the month of its "date", months without an item as empty bars, so a bar's
// place, its label and the month it opens agree whatever order the server
// sends. The people and year are remembered per style.
class CrmContractChart : public std::enable_shared_from_this<CrmContractChart> {
public:
    static constexpr const char* kCacheKey = "CrmContractChartKey";
    static constexpr const char* kRequestFailed = "请求失败";
    static constexpr double kFailureSeconds = 2;

    struct Style {
        platform::Color bar, background, highlight;
        const char* valueLegend;
        const char* maximumLegend;
        const char* valueFormat;     // "合同回款金额: %@"
        const char* maximumFormat;
        const char* maximumMember;   // "totalAmount" | "receivable"
        int rankingMode;
    };
    static const Style& styleOf(int style);

    // One bar: the month it stands for and the item's figures (texts as the
    // server sent them, and cents).
    struct Month {
        std::int64_t month = 0;
        bool hasItem = false;
        CrmMoneyFigure value, maximum;
    };

    static std::shared_ptr<CrmContractChart> initWithView(const std::shared_ptr<platform::View>& host,
        double legendHeight, int style);

    // Loads and draws.
    void strokeChart();
    // The reply's items placed by month.
    void drawChart();
    // A Y label of the bars: the amount in the money format of the CRM
    // (grouped, scaled to 万 and 亿), as the amounts read elsewhere, rather
    // than a run of seven digits.
    static std::string yLabelText(double amount);
    // Twelve months of the year from the items (none for no items).
    static std::vector<Month> monthsOf(const std::vector<Json>& items, std::int64_t year, const char* maximumMember);

    const std::shared_ptr<CrmBarChart>& barChart() const { return barChart_; }
    CrmStatisticsSearchParam& param() { return param_; }
    const std::vector<Json>& chartData() const { return chartData_; }
    const std::vector<Month>& months() const { return months_; }
    std::shared_ptr<platform::View> chartView() const { return chartView_.lock(); }
    const std::shared_ptr<platform::View>& legendView() const { return legendView_; }
    int style() const { return style_; }
    double legendHeight() const { return legendHeight_; }
    std::string cacheKey() const;
    bool isLoading() const { return awaited_ != 0; }

private:
    CrmContractChart(const std::shared_ptr<platform::View>& host, double legendHeight, int style);
    void initChart();
    void initLegendView();
    void storeDefaultData();
    void loadDefaultData();

    double legendHeight_ = 0;
    std::shared_ptr<CrmBarChart> barChart_;
    CrmStatisticsSearchParam param_;
    std::vector<Json> chartData_;
    std::vector<Month> months_;
    std::weak_ptr<platform::View> chartView_;
    std::shared_ptr<platform::View> legendView_;
    int style_ = 0;
    std::uint64_t generation_ = 0;
    std::uint64_t awaited_ = 0;
};

#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

class CrmCustomerSearchParam;
class CrmFunnelChart;
namespace platform {
class View;
}

// The chosen people's opportunities per sales stage (count and expected
// amount), fed to a funnel. The people are remembered under
// "CrmSalesFunnelChartKey" after each load.
class CrmSalesFunnelChart : public std::enable_shared_from_this<CrmSalesFunnelChart> {
public:
    static constexpr const char* kCacheKey = "CrmSalesFunnelChartKey";
    static constexpr const char* kTitle = "预计成交金额";
    static constexpr const char* kLoadFailed = "加载数据失败";
    static constexpr double kFailureSeconds = 2;

    // A funnel filling the view (resizing with it) and a source feeding it;
    // nothing is loaded.
    static std::shared_ptr<CrmSalesFunnelChart> showChartInView(const std::shared_ptr<platform::View>& view);
    static std::shared_ptr<CrmSalesFunnelChart> initWithFunnelChart(const std::shared_ptr<CrmFunnelChart>& funnel);

    void reloadData();
    // Each item's "expectedAmount", "0.00" where it has none.
    static std::vector<std::string> amountNumsForData(const std::vector<Json>& items);

    const std::shared_ptr<CrmFunnelChart>& funnelChart() const { return funnelChart_; }
    CrmCustomerSearchParam& searchParam() { return *searchParam_; }
    const std::vector<std::string>& names() const { return names_; }
    const std::vector<std::string>& counts() const { return counts_; }
    const std::vector<std::string>& amounts() const { return amounts_; }
    // A stage's "progress" when it is a whole number.
    const std::vector<std::optional<std::int64_t>>& progresses() const { return progresses_; }
    bool isLoading() const { return awaited_ != 0; }

private:
    CrmSalesFunnelChart();
    void setupDefault();
    void storeDefaultData();
    void loadDefaultData();

    std::shared_ptr<CrmFunnelChart> funnelChart_;
    std::shared_ptr<CrmCustomerSearchParam> searchParam_;
    std::vector<std::string> names_, counts_, amounts_;
    std::vector<std::optional<std::int64_t>> progresses_;
    std::uint64_t generation_ = 0;
    std::uint64_t awaited_ = 0;
};

#pragma once
#include <memory>

#include "crm/statistics/charts/CrmLineChart.h"
#include "crm/statistics/dashboard/CrmLineChartSource.h"
#include "platform/foundation/Json.h"

// Customers and contacts the chosen people entered per month of a year, as
// two lines, with the month-on-month change of the customers. The people,
// year and month are remembered under "CrmCustomerAndContactChartKey" on
// every change.
class CrmCustomerAndContactChart : public CrmLineChartSource {
public:
    static constexpr const char* kCacheKey = "CrmCustomerAndContactChartKey";
    static constexpr platform::Color kCustomerColor = platform::Color::rgb(64, 162, 118);
    static constexpr platform::Color kContactColor = platform::Color::rgb(255, 133, 90);

    static std::shared_ptr<CrmCustomerAndContactChart> create();

    void initChartView(const std::shared_ptr<platform::View>& view, double legendHeight);
    void strokeChart();
    // Twelve values replace a line's counts; any other number keeps them.
    void processDataCustomerData(const Json& customers, const Json& contacts);
    CrmLineChart::Series chartData() const;

    // A month below 1 is stored as 1.
    void setMonth(std::int64_t month) override;

    const Counts& customerNums() const { return *customerNums_; }
    const Counts& contactNums() const { return *contactNums_; }
    const Counts& customerMoMs() const { return customerMoMs_; }

protected:
    CrmCustomerAndContactChart();
    void loadChartData() override;

private:
    std::shared_ptr<Counts> customerNums_ = std::make_shared<Counts>(12, 0);
    std::shared_ptr<Counts> contactNums_ = std::make_shared<Counts>(12, 0);
    Counts customerMoMs_ = Counts(12, 0);
};

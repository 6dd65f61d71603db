#pragma once
#include <cstdint>
#include <memory>

#include "crm/statistics/ranking/CrmRankingViewController.h"

class CrmBarChart;
class CrmChartToolbarOwner;
namespace platform {
class Label;
class View;
}

// "客户存量": people ranked by the customers they own, the picked person's
// figures in a header above the list, every row with a bar of its count
// against the largest. The chosen people are remembered (per user and
// server environment) before each request.
class CrmCustomerRetentionRankingViewController : public CrmRankingViewController {
public:
    static constexpr const char* kInterfaceName = "CrmCustomerRetentionRankingViewController";
    static constexpr const char* kCacheKey = "CrmCustomerRetentionRankingViewControllerKey";
    static constexpr double kHeaderHeight = 70;

    void viewDidLoad() override;
    void initToolbar() override;
    void loadDefaultData();
    void storeDefaultData();
    void updateHeaderView();

    std::int64_t selectedIndex() const { return selectedIndex_; }
    std::int64_t maxCount() const { return maxCount_; }
    std::shared_ptr<platform::View> headerView() const { return headerView_; }
    std::shared_ptr<platform::Label> userNameLabel() const { return userNameLabel_; }
    std::shared_ptr<platform::Label> orgNameLabel() const { return orgNameLabel_; }
    std::shared_ptr<platform::Label> countLabel() const { return countLabel_; }

    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

protected:
    bool sendRankingRequest(const CrmStatisticsSearchParam& param, std::function<void(const Json&)> success,
        std::function<void(const std::string&)> failure) override;
    void didLoadPage(std::int64_t offset, std::size_t landed) override;
    std::shared_ptr<platform::TableViewCell> makeCell(platform::TableView& table) override;
    void setupCellForIndexPath(platform::TableViewCell& cell, const platform::IndexPath& path) override;

private:
    std::shared_ptr<CrmChartToolbarOwner> owner_;
    std::int64_t selectedIndex_ = 0;
    std::int64_t maxCount_ = 0;
    std::shared_ptr<platform::View> headerView_;
    std::shared_ptr<platform::Label> userNameLabel_, orgNameLabel_, countLabel_;
};

// The dashboard tile's fixed picture: five horizontal bars of 9 down to 5.
class CrmCustomerRetentionChart {
public:
    explicit CrmCustomerRetentionChart(const std::shared_ptr<platform::View>& chartView);
    void strokeChart();
    const std::shared_ptr<CrmBarChart>& barChart() const { return barChart_; }

private:
    std::weak_ptr<platform::View> chartView_;
    std::shared_ptr<CrmBarChart> barChart_;
};

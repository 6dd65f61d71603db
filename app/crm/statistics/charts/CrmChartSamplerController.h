#pragma once
#include <string>

#include "baseViewController/QZViewController.h"

// The developer page's look at the four charts, each at tile and full
// size, with fixed figures ("固定数据"), none ("空数据") or below zero ("负数据").
class CrmChartSamplerController : public QZViewController {
public:
    explicit CrmChartSamplerController(std::string choice);
    void viewDidLoad() override;

    static constexpr const char* kScreenName = "CrmChartSamplerController";
    static constexpr const char* kFixed = "固定数据";
    static constexpr const char* kEmpty = "空数据";
    static constexpr const char* kNegative = "负数据";

private:
    std::string choice_;
};

// Makes the sampler and the rankings reachable by name from the developer
// page.
void registerCrmStatisticsScreens();

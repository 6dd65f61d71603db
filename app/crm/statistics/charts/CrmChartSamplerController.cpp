/*
 * Builds a scrolling page that shows the line, pie, bar and funnel charts with one set of sample
 * figures, first as four small tiles and then as full-width cards. The choice given to the
 * constructor selects the figures once in viewDidLoad, and the sampler functions turn them into
 * finished chart views for a given frame. Each of those functions configures its chart completely
 * before calling strokeChart. A running y position places the sections under one another and
 * finally gives the scroll view its content height. The registration function at the end makes the
 * page, the rankings and the dashboard available to the screen registry.
 */
#include "crm/statistics/charts/CrmChartSamplerController.h"

#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/statistics/charts/CrmBarChart.h"
#include "crm/statistics/charts/CrmFunnelChart.h"
#include "crm/statistics/charts/CrmLineChart.h"
#include "crm/statistics/charts/CrmPieChart.h"
#include "crm/statistics/dashboard/CrmDashboardViewController.h"
#include "crm/statistics/ranking/CrmRankingViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

using platform::Color;
using platform::Rect;

namespace {

struct SamplerFigures {
    std::vector<double> followUps;
    std::vector<double> customers;
    std::vector<double> shares;
    std::vector<double> paid;
    std::vector<double> totals;
    std::vector<std::string> funnel;
};

// Picks the figures by comparing the choice with the class constants. An unknown choice is not an
// error: it falls through to the fixed figures. The initializers are positional, so their order
// must follow the fields of SamplerFigures.
SamplerFigures samplerFigures(const std::string& choice)
{
    // Every list comes back empty, so the functions below must cope with no elements at all.
    if (choice == CrmChartSamplerController::kEmpty)
        return {};
    if (choice == CrmChartSamplerController::kNegative)
        return { { 5, -3, 8, -6, 2, 0, -1, 4, 7, -2, 3, 1 }, { -2, 1, 3, -4, 0, 2, 5, -1, 1, 0, 2, -3 },
            { 6, -2, 3, 1 }, { 3, -2, 5, 1, -1, 4 }, { 4, 2, -5, 3, 0, 6 }, { "12", "-3", "5", "2", "-1", "4" } };
    return { { 12, 18, 9, 25, 31, 22, 17, 28, 35, 30, 26, 40 }, { 3, 5, 2, 8, 6, 9, 4, 7, 10, 6, 5, 8 },
        { 42, 18, 25, 15 }, { 3, 7, 5, 9, 4, 6 }, { 10, 4, 8, 12, 6, 6 }, { "120", "86", "54", "31", "12", "20" } };
}

std::shared_ptr<platform::LineChartData> samplerSeries(const std::vector<double>& values, Color color,
    const std::string& title)
{
    auto data = std::make_shared<platform::LineChartData>();
    data->itemCount = values.size();
    // The lambda holds its own copy of the values, because the chart keeps asking for points after
    // the figures in viewDidLoad are gone. It does not check i, so itemCount has to match the size
    // of the list.
    data->getData = [values](std::size_t i) { return platform::LineChartDataItem { values[i] }; };
    data->color = color;
    data->dataTitle = title;
    data->inflexionPointStyle = 1;
    return data;
}

std::shared_ptr<platform::View> samplerLine(Rect frame, const SamplerFigures& f, bool tile)
{
    auto chart = std::make_shared<CrmLineChart>();
    chart->setFrame(frame);
    if (tile) {
        chart->setShowLabel(false);
        chart->setChartMargin(0);
        chart->setYAxisOffset(0);
        chart->setShowGenYLabels(false);
    }
    std::vector<std::string> months;
    // Twelve labels are set whatever the figures are, so the axis has its months even when both
    // series are empty.
    for (int i = 1; i <= 12; ++i)
        months.push_back(std::to_string(i));
    chart->setXLabels(months);
    chart->setShowCoordinateAxis(!tile);
    chart->setChartData({ samplerSeries(f.followUps, Color::rgb(77, 186, 122), "跟进"),
        samplerSeries(f.customers, Color::rgb(84, 160, 230), "客户") });
    chart->strokeChart();
    chart->moveHighlightedPointToIndex(5);
    return chart;
}

std::shared_ptr<platform::View> samplerPie(Rect frame, const SamplerFigures& f)
{
    const Color colours[] = { Color::rgb(84, 199, 207), Color::rgb(147, 213, 108), Color::rgb(244, 147, 83),
        Color::rgb(244, 107, 83) };
    const char* names[] = { "普通", "外勤", "汇报", "任务" };
    CrmPieChart::Items items;
    // The second bound protects the two four-element arrays if more shares are ever added to the
    // figures.
    for (std::size_t i = 0; i < f.shares.size() && i < 4; ++i)
        items.push_back({ f.shares[i], colours[i], names[i] });
    auto pie = std::make_shared<CrmPieChart>(frame, items);
    // There is no tile flag here, so the size is judged from the frame: in a view 375 points wide,
    // a tile's pie gets 163.5 points and a card's gets 359.
    const bool tile = frame.width() < 200;
    pie->setDescriptionTextFont(platform::Font::named("Avenir-Medium", tile ? 10 : 14));
    // A tile has room for the shares only.
    pie->setShowOnlyValues(tile);
    pie->strokeChart();
    return pie;
}

std::shared_ptr<platform::View> samplerBar(Rect frame, const SamplerFigures& f, bool tile)
{
    auto chart = std::make_shared<CrmBarChart>(frame);
    chart->setShowLabel(!tile);
    chart->setShowChartBorder(true);
    chart->setStrokeColor(Color::rgb(77, 186, 122));
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < f.paid.size(); ++i)
        labels.push_back(std::to_string(i + 1) + "月");
    chart->setXLabels(labels);
    chart->setYValues(f.paid);
    // Without totals the chart is given no maximum list at all, rather than an empty one.
    chart->setYMaxValues(f.totals.empty() ? std::nullopt : std::optional(f.totals));
    chart->strokeChart();
    return chart;
}

std::shared_ptr<platform::View> samplerFunnel(Rect frame, const SamplerFigures& f, int style, bool tile)
{
    auto funnel = std::make_shared<CrmFunnelChart>(frame);
    // Style 1 loads its pictures inside setStyle, so the style must be set before strokeChart lays
    // them out.
    funnel->setStyle(style);
    funnel->setShowLabel(!tile);
    funnel->setTitle("个数");
    // With no values the names stay unset too. A painted funnel with labels on then draws nothing,
    // while a tile, which has its labels off, still paints its six stages.
    if (!f.funnel.empty())
        funnel->setNames({ "初步接洽", "需求确定", "方案报价", "谈判审核", "赢单", "输单" });
    funnel->setValues(f.funnel);
    funnel->strokeChart();
    return funnel;
}

} // namespace

CrmChartSamplerController::CrmChartSamplerController(std::string choice)
    : choice_(std::move(choice))
{
    // Reads the member, since the parameter has already been moved from.
    setTitle(choice_);
}

void CrmChartSamplerController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(Color::rgb(244, 246, 248));
    const double width = root->bounds().width();
    auto scroll = std::make_shared<platform::ScrollView>(Rect(0, 0, width, root->bounds().height()));
    scroll->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    root->addSubview(scroll);
    const auto figures = samplerFigures(choice_);
    double y = 8;
    // Adds a caption and a white card at the current y, then moves y past them: 22 for the
    // caption, the height, and a gap of 10. The lambda captures y by reference, so the calls must
    // be made in the order the cards should appear. The chart's frame is relative to the card,
    // hence its origin at 0, 0.
    auto card = [&](const std::string& caption, double height, const std::function<std::shared_ptr<platform::View>(Rect)>& make) {
        auto label = std::make_shared<platform::Label>(Rect(12, y, width - 24, 20));
        label->setText(caption);
        label->setFont(platform::Font::systemFont(13));
        label->setTextColor(Color::rgb(102, 102, 102));
        scroll->addSubview(label);
        y += 22;
        auto back = std::make_shared<platform::View>(Rect(8, y, width - 16, height));
        back->setBackgroundColor(Color::whiteColor());
        back->setCornerRadius(4);
        back->addSubview(make(Rect(0, 0, width - 16, height)));
        scroll->addSubview(back);
        y += height + 10;
    };
    // The dashboard's tiles: two by two, small and without labels.
    const double tile = (width - 24) / 2;
    auto tiles = std::make_shared<platform::View>(Rect(8, y + 22, width - 16, 2 * 110 + 8));
    auto caption = std::make_shared<platform::Label>(Rect(12, y, width - 24, 20));
    caption->setText("卡片尺寸");
    caption->setFont(platform::Font::systemFont(13));
    caption->setTextColor(Color::rgb(102, 102, 102));
    scroll->addSubview(caption);
    const std::function<std::shared_ptr<platform::View>(Rect)> makers[] = {
        [&](Rect r) { return samplerLine(r, figures, true); },
        [&](Rect r) { return samplerPie(r, figures); },
        [&](Rect r) { return samplerBar(r, figures, true); },
        [&](Rect r) { return samplerFunnel(r, figures, 0, true); },
    };
    for (int i = 0; i < 4; ++i) {
        // i % 2 selects the column and i / 2 the row; the row step of 118 is the tile's height of
        // 110 plus the gap of 8.
        auto back = std::make_shared<platform::View>(Rect((i % 2) * (tile + 8), (i / 2) * 118, tile, 110));
        back->setBackgroundColor(Color::whiteColor());
        back->setCornerRadius(4);
        back->addSubview(makers[i](Rect(6, 6, tile - 12, 98)));
        tiles->addSubview(back);
    }
    scroll->addSubview(tiles);
    y += 22 + tiles->frame().height() + 10;

    card("折线图", 220, [&](Rect r) { return samplerLine(r, figures, false); });
    card("饼图", 240, [&](Rect r) { return samplerPie(r, figures); });
    card("柱状图", 230, [&](Rect r) { return samplerBar(r, figures, false); });
    card("漏斗图（色块）", 200, [&](Rect r) { return samplerFunnel(r, figures, 0, false); });
    card("漏斗图（图片）", 300, [&](Rect r) { return samplerFunnel(r, figures, 1, false); });
    // Only now is y final: 268 after the tiles plus 1350 for the five cards makes 1618.
    scroll->setContentSize({ width, y });
}

void registerCrmStatisticsScreens()
{
    ScreenFactoryRegistry::registerFactory<std::string>(CrmChartSamplerController::kScreenName,
        [](const std::string& choice) { return std::make_shared<CrmChartSamplerController>(choice); });
    registerCrmRankingScreens();
    registerCrmDashboardScreens();
}

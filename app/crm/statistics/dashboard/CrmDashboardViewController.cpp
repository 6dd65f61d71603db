/*
 * Shows a two-column grid of small statistics charts, each of which opens its full screen when
 * tapped. The row number ties everything together: titleForRow, the cases in setupCell and the
 * screen names in didSelectItem must keep the same order. setupCell clears a reused cell, sizes
 * its chart area, builds the chart for the row and hands the chart's source to the cell, which
 * keeps it alive while its data loads. registerCrmDashboardScreens supplies the factories that
 * create the dashboard and its detail screens by name.
 */
#include "crm/statistics/dashboard/CrmDashboardViewController.h"

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/statistics/charts/CrmBarChart.h"
#include "crm/statistics/charts/CrmFunnelChart.h"
#include "crm/statistics/charts/CrmLineChart.h"
#include "crm/statistics/dashboard/CrmChartScreenParts.h"
#include "crm/statistics/dashboard/CrmCommentChart.h"
#include "crm/statistics/dashboard/CrmCommentChartViewController.h"
#include "crm/statistics/dashboard/CrmContractChart.h"
#include "crm/statistics/dashboard/CrmContractChartViewController.h"
#include "crm/statistics/dashboard/CrmCustomerAndContactChart.h"
#include "crm/statistics/dashboard/CrmCustomerAndContactChartViewController.h"
#include "crm/statistics/dashboard/CrmCustomerRetentionRankingViewController.h"
#include "crm/statistics/dashboard/CrmCustomerStatusChart.h"
#include "crm/statistics/dashboard/CrmCustomerStatusChartViewController.h"
#include "crm/statistics/dashboard/CrmSalesFunnelChart.h"
#include "crm/statistics/dashboard/CrmSalesFunnelChartViewController.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"

using platform::Color;
using platform::Rect;

namespace {
constexpr Color kDashTileHighlighted = Color::rgb(229, 231, 234);
constexpr const char* kDashFooterIdentifier = "FooterView";
constexpr double kDashTitleHeight = 40;
// Indexed by row. titleForRow answers row 2 before it reads this table, so the entry at index 2
// only keeps the later ones in their places.
constexpr const char* kDashTileTitles[] = { "客户与联系人录入量", "跟进记录", "", "机会漏斗", "合同金额", "合同回款", "客户存量" };
}

CrmDashChartCell::CrmDashChartCell(Rect frame) : CollectionViewCell(frame)
{
    setBackgroundColor(Color::whiteColor());
    chartName_ = crmChartLabel(Rect(16, 12, 140, 20), platform::Font::systemFont(14), Color::rgb(51, 51, 51), "CrmDash.title");
    // A provisional frame; setupCell sets the real one from the tile size.
    chartView_ = std::make_shared<platform::View>(Rect(16, kDashTitleHeight, 100, 60));
    // Touches pass through the chart to the cell, so a tap anywhere on the tile selects it.
    chartView_->setUserInteractionEnabled(false);
    addSubview(chartName_);
    addSubview(chartView_);
}

// The grey appears at once, while the return to white fades over 0.35 seconds. The animation holds
// the cell weakly, so a cell released meanwhile is skipped.
void CrmDashChartCell::setHighlighted(bool highlighted)
{
    CollectionViewCell::setHighlighted(highlighted);
    if (highlighted) {
        setBackgroundColor(kDashTileHighlighted);
        return;
    }
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    platform::View::animate(0.35, [weak] {
        if (auto self = std::static_pointer_cast<platform::View>(weak.lock()))
            self->setBackgroundColor(Color::whiteColor());
    });
}

std::string CrmDashboardViewController::titleForRow(int row)
{
    if (row == 2)
        return CrmCustomerStatusChartViewController::statusTitle();
    // A row outside 0 to kTiles - 1 gets an empty title instead of a read past the table.
    return row >= 0 && row < kTiles ? kDashTileTitles[row] : "";
}

platform::Size CrmDashboardViewController::itemSizeForWidth(double width)
{
    // The 30 covers the insets of 10 on the left and right from insetForSection and leaves 10
    // between the columns. At a width of 375, w is 172.5 and the height is 172.5 - 35 = 137.5. A
    // change to the insets has to be matched here.
    const double w = (width - 30) / 2;
    return { w, w - 7.0 / 75.0 * width };
}

void CrmDashboardViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    // A title given by whoever opened the screen is kept.
    if (title().empty())
        setTitle("数据分析");
    auto root = view();
    root->setBackgroundColor(kCrmChartScreenBackground);
    auto layout = std::make_shared<platform::CollectionViewFlowLayout>();
    layout->footerReferenceSize = { root->bounds().width(), 20 };
    collectionView_ = std::make_shared<platform::CollectionView>(root->bounds(), layout);
    collectionView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    collectionView_->setAccessibilityIdentifier("CrmDashboard.grid");
    collectionView_->setBackgroundColor(kCrmChartScreenBackground);
    // Cells and footers are dequeued by these identifiers, so both are registered before the data
    // source is attached.
    collectionView_->registerCell(CrmDashChartCell::kReuseIdentifier, [] { return std::make_shared<CrmDashChartCell>(); });
    collectionView_->registerSupplementary(platform::kCollectionElementKindSectionFooter, kDashFooterIdentifier,
        [] { return std::make_shared<platform::CollectionReusableView>(); });
    auto self = std::static_pointer_cast<CrmDashboardViewController>(shared_from_this());
    collectionView_->setDataSource(std::static_pointer_cast<platform::CollectionViewDataSource>(self));
    collectionView_->setDelegate(std::static_pointer_cast<platform::CollectionViewDelegate>(self));
    root->addSubview(collectionView_);
}

void CrmDashboardViewController::refreshData()
{
    // Reloading sends the shown tiles through setupCell again, which builds new charts. The status
    // tile thereby also picks up people chosen on its full screen, as both use the same cache key.
    if (collectionView_)
        collectionView_->reloadData();
}

std::shared_ptr<platform::CollectionViewCell> CrmDashboardViewController::cellForItem(platform::CollectionView& view,
    const platform::IndexPath& path)
{
    auto cell = view.dequeueReusableCell(CrmDashChartCell::kReuseIdentifier, path);
    if (auto tile = std::dynamic_pointer_cast<CrmDashChartCell>(cell))
        setupCell(*tile, path);
    return cell;
}

std::shared_ptr<platform::CollectionReusableView> CrmDashboardViewController::viewForSupplementaryElement(
    platform::CollectionView& view, const std::string& kind, const platform::IndexPath& path)
{
    // The layout reserves room for a footer only, so other kinds get no view.
    if (kind != platform::kCollectionElementKindSectionFooter)
        return nullptr;
    return view.dequeueReusableSupplementaryView(kind, kDashFooterIdentifier, path);
}

std::optional<platform::Size> CrmDashboardViewController::sizeForItem(platform::CollectionView& view, const platform::IndexPath&)
{
    return itemSizeForWidth(view.frame().width());
}

std::optional<platform::EdgeInsets> CrmDashboardViewController::insetForSection(platform::CollectionView&, int)
{
    return platform::EdgeInsets { 10, 10, 10, 10 };
}

// Cells are reused, so this must undo whatever the previous row left behind before it builds anew.
// The order matters: clear, size the area, create the chart, adjust its look, stroke it, and store
// the source last.
void CrmDashboardViewController::setupCell(CrmDashChartCell& cell, const platform::IndexPath& path)
{
    auto area = cell.chartView();
    // The old chart, its legend and its source go together.
    cell.setSource(nullptr);
    // Iterates over a copy, because removeFromSuperview changes the list of subviews during the
    // loop.
    for (const auto& sub : std::vector(area->subviews()))
        sub->removeFromSuperview();
    CrmUtil::addShadowToView(cell);
    // Clipping to the bounds would cut off the shadow, which lies outside them.
    cell.setMasksToBounds(false);
    cell.setCornerRadius(3);
    const auto size = itemSizeForWidth(collectionView_ ? collectionView_->frame().width() : 320);
    // Set before the chart is created, because a chart such as CrmCustomerStatusChart takes its
    // size from the area's bounds. With a grid width of 375 the area is 172.5 - 32 = 140.5 wide
    // and 137.5 - 40 = 97.5 high; the max keeps a very narrow grid from giving a negative height.
    area->setFrame({ 16, kDashTitleHeight, size.width - 32, std::max(0.0, size.height - kDashTitleHeight) });
    cell.chartName()->setText(titleForRow(path.row));
    switch (path.row) {
    case 0:
    case 1: {
        // Rows 0 and 1 share their styling through the base type. strokeChart is called on the
        // concrete class, which is why the pointer is cast back below; the cast is valid only
        // while both row tests agree.
        std::shared_ptr<CrmLineChartSource> source;
        if (path.row == 0) {
            auto chart = CrmCustomerAndContactChart::create();
            chart->initChartView(area, 0);
            source = chart;
        } else {
            auto chart = CrmCommentChart::create();
            chart->setChartView(area, 0);
            source = chart;
        }
        source->setHidePoint(true);
        source->lineChart()->setShowLabel(false);
        source->lineChart()->setYAxisOffset(0);
        source->lineChart()->setChartMargin(0);
        source->setLineWidth(2);
        source->lineChart()->setUserInteractionEnabled(false);
        if (path.row == 0)
            std::static_pointer_cast<CrmCustomerAndContactChart>(source)->strokeChart();
        else
            std::static_pointer_cast<CrmCommentChart>(source)->strokeChart();
        // The cell has to own the source. Otherwise it could be destroyed at the end of this case,
        // and a reply arriving later would find nothing to draw into.
        cell.setSource(source);
        break;
    }
    case 2: {
        // The status chart gets 95 percent of the height, 92.625 instead of 97.5 in the example
        // above. This comes before initWithView, which copies the bounds into the bar chart.
        area->setFrame({ 16, kDashTitleHeight, size.width - 32, std::max(0.0, size.height - kDashTitleHeight) * 0.95 });
        auto chart = CrmCustomerStatusChart::initWithView(area);
        chart->barChart()->setShowLabel(false);
        chart->barChart()->setShowChartBorder(true);
        // No delegate is set on the tile's bars, so the report of row 0 after the load goes
        // nowhere.
        chart->strokeChart();
        cell.setSource(chart);
        break;
    }
    case 3: {
        auto chart = CrmSalesFunnelChart::showChartInView(area);
        auto funnel = chart->funnelChart();
        funnel->setFrame({ 0.1 * size.width, 0, 0.8 * area->frame().width(), area->frame().height() });
        funnel->setShowLabel(false);
        funnel->strokeChart();
        // The tile shows the people's stages, not an empty funnel: its
        // source loads them.
        chart->reloadData();
        cell.setSource(chart);
        break;
    }
    case 4:
    case 5: {
        // Rows 4 and 5 use one class and differ in the last argument, 0 or 1. didSelectItem passes
        // the same number to setStyle, so the tile and its screen must be changed together.
        auto chart = CrmContractChart::initWithView(area, 0, path.row == 4 ? 0 : 1);
        chart->barChart()->setShowLabel(false);
        chart->strokeChart();
        cell.setSource(chart);
        break;
    }
    case 6: {
        auto chart = std::make_shared<CrmCustomerRetentionChart>(area);
        chart->strokeChart();
        cell.setSource(chart);
        break;
    }
    default:
        break;
    }
}

void CrmDashboardViewController::didSelectItem(platform::CollectionView&, const platform::IndexPath& path)
{
    // Indexed by row like the tiles; the contract screen stands twice, for rows 4 and 5. The range
    // check below has to come before the lookup.
    static constexpr const char* kScreens[] = { CrmCustomerAndContactChartViewController::kInterfaceName,
        CrmCommentChartViewController::kInterfaceName, CrmCustomerStatusChartViewController::kInterfaceName,
        CrmSalesFunnelChartViewController::kInterfaceName, CrmContractChartViewController::kInterfaceName,
        CrmContractChartViewController::kInterfaceName, CrmCustomerRetentionRankingViewController::kInterfaceName };
    if (path.row < 0 || path.row >= kTiles)
        return;
    auto screen = crmChartScreen(kScreens[path.row]);
    if (!screen)
        return;
    // The contract screen serves two tiles, so its style and title come from the tapped row. Row 2
    // needs no title here, because its screen sets one in viewDidLoad.
    if (path.row == 4 || path.row == 5) {
        if (auto contract = std::dynamic_pointer_cast<CrmContractChartViewController>(screen))
            contract->setStyle(path.row == 4 ? 0 : 1);
        screen->setTitle(titleForRow(path.row));
    } else if (path.row == 6) {
        screen->setTitle("客户存量");
    }
    openViewController(screen);
}

// Has to run before a tile is tapped: didSelectItem asks for screens by these names and does
// nothing when it gets none.
void registerCrmDashboardScreens()
{
    auto add = [](const char* name, std::function<std::shared_ptr<platform::ViewController>()> make) {
        // make is captured by value because the stored factory outlives this call. The string
        // argument is ignored, and each call creates a new controller.
        ScreenFactoryRegistry::registerFactory<std::string>(name, [make](const std::string&) { return make(); });
    };
    add(CrmDashboardViewController::kInterfaceName, [] { return std::make_shared<CrmDashboardViewController>(); });
    add(CrmCommentChartViewController::kInterfaceName, [] { return std::make_shared<CrmCommentChartViewController>(); });
    add(CrmCustomerAndContactChartViewController::kInterfaceName,
        [] { return std::make_shared<CrmCustomerAndContactChartViewController>(); });
    add(CrmCustomerStatusChartViewController::kInterfaceName,
        [] { return std::make_shared<CrmCustomerStatusChartViewController>(); });
    add(CrmSalesFunnelChartViewController::kInterfaceName,
        [] { return std::make_shared<CrmSalesFunnelChartViewController>(); });
    add(CrmContractChartViewController::kInterfaceName, [] { return std::make_shared<CrmContractChartViewController>(); });
    add(CrmCustomerRetentionRankingViewController::kInterfaceName,
        [] { return std::make_shared<CrmCustomerRetentionRankingViewController>(); });
}

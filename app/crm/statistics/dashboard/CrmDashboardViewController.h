#pragma once
#include <memory>
#include <optional>
#include <string>

#include "baseViewController/QZViewController.h"
#include "crm/foundation/views/CrmCachedViewController.h"
#include "platform/ui/CollectionView.h"

namespace platform {
class Label;
}

// A dashboard tile: its title, the area its small chart draws in, and the
// data source that draws there. Setting a tile up again lets the old source
// go, and with it its pending load: a late reply never draws into a reused
// tile.
class CrmDashChartCell : public platform::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "CrmDashLineChartCell";

    explicit CrmDashChartCell(platform::Rect frame = {});

    std::shared_ptr<platform::Label> chartName() const { return chartName_; }
    std::shared_ptr<platform::View> chartView() const { return chartView_; }
    const std::shared_ptr<void>& source() const { return source_; }
    void setSource(std::shared_ptr<void> source) { source_ = std::move(source); }

    void setHighlighted(bool highlighted) override;

private:
    std::shared_ptr<platform::Label> chartName_;
    std::shared_ptr<platform::View> chartView_;
    std::shared_ptr<void> source_;
};

// The statistics' entry: seven tiles, each a title over a small live chart,
// each opening its full chart screen. Kept by the CRM home, which sends
// refreshData each time it shows it again.
class CrmDashboardViewController : public QZViewController,
                                   public platform::CollectionViewDataSource,
                                   public platform::CollectionViewDelegate,
                                   public CrmCachedViewController {
public:
    static constexpr const char* kInterfaceName = "CrmDashboardViewController";
    static constexpr int kTiles = 7;

    std::string getPageCode() const override { return "M00060"; }
    void viewDidLoad() override;
    void refreshData() override;

    // The tile of a row: its title.
    static std::string titleForRow(int row);
    // A tile's size in a collection view of that width.
    static platform::Size itemSizeForWidth(double width);
    void setupCell(CrmDashChartCell& cell, const platform::IndexPath& path);

    std::shared_ptr<platform::CollectionView> collectionView() const { return collectionView_; }

    int numberOfSections(platform::CollectionView&) override { return 1; }
    int numberOfItems(platform::CollectionView&, int) override { return kTiles; }
    std::shared_ptr<platform::CollectionViewCell> cellForItem(platform::CollectionView&, const platform::IndexPath&) override;
    std::shared_ptr<platform::CollectionReusableView> viewForSupplementaryElement(platform::CollectionView&,
        const std::string& kind, const platform::IndexPath&) override;
    void didSelectItem(platform::CollectionView&, const platform::IndexPath&) override;
    std::optional<platform::Size> sizeForItem(platform::CollectionView&, const platform::IndexPath&) override;
    std::optional<platform::EdgeInsets> insetForSection(platform::CollectionView&, int) override;

private:
    std::shared_ptr<platform::CollectionView> collectionView_;
};

// Makes the dashboard, the chart screens and the retention ranking
// reachable by their interface names.
void registerCrmDashboardScreens();

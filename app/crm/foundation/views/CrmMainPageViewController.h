#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crm/foundation/views/CrmSmallViews.h"
#include "platform/foundation/Json.h"
#include "platform/ui/CollectionView.h"

class CrmCardScanning;
namespace platform {
class Button;
class GestureRecognizer;
class Label;
struct Notification;
}

// The CRM home: a header with the user's three customer counts and a grid of
// ten tiles, three a row, one per CRM area, in the order the user keeps on
// the server (dragging a tile reorders them). The screens a tile opens are
// kept for the home's life, per user and server environment, and told to
// refresh when opened again.
class CrmMainPageViewController : public CrmBaseViewController,
                                  public platform::CollectionViewDataSource,
                                  public platform::CollectionViewDelegate {
public:
    static constexpr const char* kInterfaceName = "CrmMainPageViewController";
    // Recorded each time the home is opened.
    static constexpr const char* kPageCode = "M00041";
    static constexpr double kHeaderHeight = 160;
    // The server's code for an app too old for the feature.
    static constexpr const char* kLowVersionStatus = "30621";
    static constexpr double kFallbackSeconds = 1;
    static constexpr const char* kFeatureCardKey = "showCRMMainPageFeatureCard";
    static constexpr const char* kCustomerChanged = "crmCustomerChanged";
    static constexpr const char* kSettingType = "setting";
    static constexpr const char* kBlankType = "blank";
    // While a tile is dragged within this distance of the grid's top or
    // bottom edge the grid scrolls on by itself; the top edge is counted
    // below a margin, where the header's buttons sit on a phone.
    static constexpr double kAutoScrollEdge = 50;
    static constexpr double kAutoScrollTopMargin = 64;
    // Points per step, a step each sixtieth of a second.
    static constexpr double kAutoScrollStep = 5;
    static constexpr double kAutoScrollInterval = 1.0 / 60;

    // The tiles in their default order, ids 1 to 10, then the two blanks
    // (ids 11 and 12) that fill the last row. Fixed for the process.
    static const std::vector<Json>& tileTable();
    static const Json& blankTile();
    static bool isBlank(const Json& tile);

    CrmMainPageViewController();
    ~CrmMainPageViewController() override;

    // --- What the home shows ---
    const std::vector<Json>& items() const { return items_; }
    std::shared_ptr<platform::CollectionView> collectionView() const { return collectionView_; }
    std::shared_ptr<platform::Label> ownerCustomerLabel() const { return ownerCustomerLabel_; }
    std::shared_ptr<platform::Label> jointCustomerLabel() const { return jointCustomerLabel_; }
    std::shared_ptr<platform::Label> subCusotmerLabel() const { return subCusotmerLabel_; }
    std::shared_ptr<platform::View> header() const { return header_; }
    double headerHeight() const;
    // The hidden contact list that runs the card tile's scan.
    const std::shared_ptr<platform::ViewController>& viewCtrlContact() const { return viewCtrlContact_; }
    const std::map<std::string, std::shared_ptr<platform::ViewController>>& viewCache() const { return viewCache_; }

    // --- The tile order ---
    void loadItems();
    // A saved order as the server gave it: shown when it makes the twelve
    // tiles, else the default order is shown and saved.
    void applySavedOrder(const std::vector<Json>& saved);
    void showDefaultOrder();
    void updateItemsOrder();

    // --- Opening ---
    void openTile(const platform::IndexPath& path);
    std::shared_ptr<platform::ViewController> viewControllerForIndexPath(const platform::IndexPath& path);
    static std::string cacheKeyForType(const std::string& type);
    std::shared_ptr<platform::ViewController> viewControllerForTpye(const std::string& type);
    void settingButtonPressed();
    void back();
    void didReceiveResponseFromCamCardOpenAPI(const platform::Notification& notice);
    void addCustomerNumCount();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // --- The grid ---
    int numberOfItems(platform::CollectionView&, int) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItem(platform::CollectionView&, const platform::IndexPath&) override;
    bool canMoveItem(platform::CollectionView&, const platform::IndexPath& path) override;
    void moveItem(platform::CollectionView&, const platform::IndexPath& from, const platform::IndexPath& to) override;
    void didSelectItem(platform::CollectionView&, const platform::IndexPath& path) override;
    platform::IndexPath targetIndexPathForMove(platform::CollectionView&, const platform::IndexPath& original,
        const platform::IndexPath& proposed) override;
    std::optional<platform::Size> sizeForItem(platform::CollectionView&, const platform::IndexPath&) override;
    std::optional<platform::EdgeInsets> insetForSection(platform::CollectionView&, int) override { return platform::EdgeInsets {}; }
    std::optional<double> minimumLineSpacingForSection(platform::CollectionView&, int) override { return 0.0; }
    std::optional<double> minimumInteritemSpacingForSection(platform::CollectionView&, int) override { return 0.0; }
    void scrollViewDidScroll(platform::ScrollView& scroll) override;

private:
    void initUI();
    void initNatification();
    void initParam();
    void reloadGrid();
    void showLowVersion();
    void handleLongPress(platform::GestureRecognizer& press);
    // Starts, keeps or stops scrolling for the finger at `dragPoint_`.
    void updateAutoScroll();
    void autoScrollStep();
    void stopAutoScroll();
    void startCardScan();
    const Json* itemForIndexPath(const platform::IndexPath& path) const;

    std::shared_ptr<platform::ViewController> viewCtrlContact_;
    std::map<std::string, std::shared_ptr<platform::ViewController>> viewCache_;
    std::shared_ptr<platform::CollectionView> collectionView_;
    std::shared_ptr<platform::View> header_;
    std::shared_ptr<platform::Label> subCusotmerLabel_;
    std::shared_ptr<platform::Label> jointCustomerLabel_;
    std::shared_ptr<platform::Label> ownerCustomerLabel_;
    std::shared_ptr<platform::Button> backButton_;
    std::shared_ptr<platform::Button> settingButton_;
    std::vector<Json> items_;
    std::optional<platform::IndexPath> dragTarget_;
    // The dragging finger in the grid's frame (what shows, not the content).
    platform::Point dragPoint_;
    double autoScrollDirection_ = 0;   // -1 up, 1 down, 0 still
    std::uint64_t autoScrollTimer_ = 0;
    std::uint64_t fallback_ = 0;
    bool observingChanges_ = false;
    bool observingCard_ = false;
};

// The home's screen names (the workbench tile opens it by name).
void registerCrmHomeScreens();

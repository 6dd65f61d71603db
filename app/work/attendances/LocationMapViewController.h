/*
 * Declares the screen that turns a position fix into a list of nearby places and hands the chosen
 * one to its caller. Each location source has its own fix callback, and acceptFix takes a
 * coordinate in the same form from any of them. Place searches are matched to their replies
 * through pending_ and numbered by paging_, which decides what may be listed. Results leave
 * through the std::function members, while the const getters expose the state held in the private
 * fields.
 */
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "platform/kits/AMapSearchAPI.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "work/attendances/LocationPlacePaging.h"
#include "work/attendances/MapCommonPOI.h"
#include "work/attendances/QRBCoordinate2D.h"

namespace platform {
class AMapLocationManager;
class BMKLocationService;
class Button;
class CLLocationManager;
class Control;
class ImageView;
class Label;
class MAMapView;
class MapPointAnnotation;
struct CLLocation;
} // namespace platform

// The location picker: the user fixes where they are through one of the
// three sources (LocationSource 0 Baidu, 1 AMap, 2 the system) and picks a
// named place around it, found by the AMap search in GCJ-02, which is handed
// back in the datum of the source on screen. With a BaiduLocationBlock it
// runs headless for a web page: it only hands each Baidu fix on, raises no
// alert and leaves the source the user last chose alone.
class LocationMapViewController : public QZViewController,
                                  public platform::TableViewDataSource,
                                  public platform::TableViewDelegate,
                                  public platform::SearchBarDelegate {
public:
    static constexpr const char* kTitle = "签到位置";
    static constexpr const char* kLocatingText = "正在定位";
    static constexpr const char* kLoadingMoreText = "加载中...";
    static constexpr const char* kNoMoreText = "暂无更多";
    // Holds the same text that MapCommonPOI::titleFromPlaceName strips from a place name. The
    // literal is written out in both places, so a change to one needs the same change in the
    // other, or the marker stays in the title.
    static constexpr const char* kCurrentPlacePrefix = "当前位置：";
    static constexpr const char* kNoPoiResultImage = "no_poi_result";
    static constexpr double kHelpDelay = 15;
    static constexpr double kSearchRadius = 500;
    static constexpr double kReGeocodeRadius = 200;
    static constexpr double kMapHeight = 250;
    static constexpr double kSearchBarHeight = 44;
    // AMap and system fixes closer together than this are one reading.
    static constexpr double kFixSpacing = 0.5;
    static constexpr double kAlertRetry = 0.3;

    // Construction goes through here because the constructor is protected. The object is held by a
    // shared_ptr from the start, which is also what self() hands out.
    static std::shared_ptr<LocationMapViewController> create();
    static constexpr const char* kMarkerReuseIdentifier = "customReuseIndetifier";
    static constexpr double kMarkerSelectDelay = 0.5;
    // Has to be defined where BMKLocationService and AMapLocationManager are complete types: both
    // are only forward-declared above, and the unique_ptr members need the full type to delete
    // them.
    ~LocationMapViewController() override;

    std::function<void()> OnRefresh;
    // The place comes as a reference, so a receiver that needs it later should copy it. Its
    // mapServiceVendor is the source code plus one and names the datum of its coordinate: a pick
    // made under source 1, AMap, carries 2 and a GCJ-02 point.
    std::function<void(const MapCommonPOI&)> getLocationBlock;
    std::function<void(platform::CLLocationCoordinate2D)> BaiduLocationBlock;

    // The source last chosen in the switch menu, shared by every picker.
    static int lastChosenSource();
    // Forgets the process-wide reading that spaces AMap and system fixes
    // (tests start their clocks afresh).
    static void resetStopwatchForTesting();

    // Worked out from the callback at every call, so assigning or clearing BaiduLocationBlock
    // switches the mode at once; there is no separate flag to keep in step.
    bool isHeadless() const { return static_cast<bool>(BaiduLocationBlock); }

    // --- Actions ---
    void switchButtonAction();
    void showFAQTip();
    void dismissFAQView();
    void locationAction();
    void handleSwitchMapWithSel(int selector);
    void startLocation(int selector);
    void resetConfiguration();
    void searchPOIWithLocation(platform::AMapGeoPoint location, int page, int offset, const std::string& keyword);
    void requestAmapSearchPoiWithKeyword(const std::optional<std::string>& keyword);
    void SelectPoi(int index);
    void ok();
    void chooseSearchResult(int row);
    void cancelSearch();

    // --- What the screen shows ---
    int mapSelector() const { return mapSelector_; }
    const QRBCoordinate2D& currentLocationCoorinate2D() const { return currentLocationCoorinate2D_; }
    const std::vector<platform::AMapPOI>& gaodePoiList() const { return gaodePoiList_; }
    std::shared_ptr<platform::MapPointAnnotation> marker() const { return marker_; }
    const std::vector<platform::AMapPOI>& searchPoiList() const { return searchPoiList_; }
    int selectedRow() const { return selectedRow_; }
    bool isFAQShown() const;
    bool isSearchActive() const { return searchActive_; }
    std::string footerText() const;
    const std::shared_ptr<platform::MAMapView>& mapView() const { return mapView_; }
    const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::TableView>& searchTableView() const { return searchTableView_; }
    const std::shared_ptr<platform::SearchBar>& searchBar() const { return searchBar_; }
    const std::shared_ptr<platform::ImageView>& noResultImageView() const { return noResultImageView_; }
    const std::shared_ptr<platform::Button>& switchBtn() const { return switchBtn_; }
    const std::shared_ptr<platform::Button>& locationBtn() const { return locationBtn_; }
    // A borrowed pointer: search_ keeps ownership, and the result is null until search_ has been
    // created.
    const platform::AMapSearchAPI* search() const { return search_.get(); }

    // --- Screen ---
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // --- Lists ---
    int numberOfRows(platform::TableView& table, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                        const platform::IndexPath& indexPath) override;
    std::optional<double> heightForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;

    // --- Search bar ---
    void searchBarTextDidBeginEditing(platform::SearchBar& bar) override;
    void searchBarSearchButtonClicked(platform::SearchBar& bar) override;
    void searchBarCancelButtonClicked(platform::SearchBar& bar) override;

protected:
    LocationMapViewController();

private:
    std::shared_ptr<LocationMapViewController> self();
    void setUpLists();
    void setUpButtons();
    void wireDelegates();
    void restartHelpTimer();
    void cancelHelpTimer();
    void showProgress(const std::string& text);
    void hideProgress();
    void presentAlert(const std::string& title, const std::string& message,
                      std::vector<std::pair<std::string, std::function<void()>>> buttons);
    platform::CLLocationManager& systemManager();
    bool isTooSoonAfterLastReading();
    // The source travels with the coordinate because latitude and longitude alone do not tell
    // BD-09, GCJ-02 and WGS-84 apart; taking one for another shifts the point on the map.
    void acceptFix(platform::CLLocationCoordinate2D coordinate, int source, bool centreOnGaode);
    void onBaiduFix();
    void onAMapFix(const platform::CLLocation& location);
    void onSystemFix(const std::vector<platform::CLLocation>& locations);
    void onSourceFailure(int source);
    // A reply brings back its request but no ticket, so the ticket has to be found through
    // pending_ before paging_ can judge the reply. The two handlers below take it as their first
    // argument, one for each kind of search.
    void onPlaces(const platform::AMapPOIAroundSearchRequest& request, const platform::AMapPOISearchResponse& response);
    void onAroundPlaces(const LocationPlacePaging::Request& ticket, const platform::AMapPOISearchResponse& response);
    void onKeywordPlaces(const LocationPlacePaging::Request& ticket, const platform::AMapPOISearchResponse& response);
    void onReGeocode(const platform::AMapReGeocodeSearchRequest& request, const platform::AMapReGeocode& result);
    void setFooterLoading(bool loading);
    void setSwitchImages(int selector);
    void setRightButton();
    void removeMarkers();

    // Ties a request to the ticket paging_ gave for it. Around and keyword searches share one
    // request type here, so the keyword flag is what tells them apart and with it whether
    // acceptAround or acceptKeyword applies.
    struct PendingSearch {
        platform::AMapPOIAroundSearchRequest request;
        LocationPlacePaging::Request ticket;
        bool keyword = false;
    };

    int mapSelector_ = 0;
    QRBCoordinate2D currentLocationCoorinate2D_;
    bool isInput_ = false;
    bool hasFix_ = false;
    // -1 stands for no row picked, since 0 is a valid row.
    int selectedRow_ = -1;
    bool searchActive_ = false;
    bool hasCurrentEntry_ = false;
    std::vector<platform::AMapPOI> gaodePoiList_;
    std::vector<platform::AMapPOI> searchPoiList_;
    platform::AMapAddressComponent addressComponent_;
    // One object tracks both searches. Their tickets come from a single counter, so an around
    // ticket and a keyword ticket of the same picker do not coincide.
    LocationPlacePaging paging_;
    std::deque<PendingSearch> pending_;
    std::optional<std::pair<platform::AMapGeoPoint, std::uint64_t>> pendingReGeocode_;

    std::shared_ptr<platform::MAMapView> mapView_;
    std::shared_ptr<platform::MapPointAnnotation> marker_;
    std::unique_ptr<platform::BMKLocationService> bmkLocationService_;
    std::unique_ptr<platform::AMapLocationManager> amapLocManager_;
    std::shared_ptr<platform::CLLocationManager> cllocationManager_;
    // Declared after paging_ and pending_, and members are destroyed in reverse order, so the
    // search object goes first, while the bookkeeping its replies are matched against still
    // exists.
    std::unique_ptr<platform::AMapSearchAPI> search_;
    platform::RunLoop::TimerId faqTimer_ = 0;
    std::shared_ptr<platform::SearchBar> searchBar_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::TableView> searchTableView_;
    std::shared_ptr<platform::Label> footerLabel_;
    std::shared_ptr<platform::ImageView> noResultImageView_;
    std::shared_ptr<platform::Button> switchBtn_;
    std::shared_ptr<platform::Button> faqBtn_;
    std::shared_ptr<platform::Button> locationBtn_;
    std::shared_ptr<platform::Control> faqView_;
    std::shared_ptr<platform::View> progressHost_;
    bool progressShown_ = false;
    void* reachabilityObserver_ = nullptr;
    bool observing_ = false;
};

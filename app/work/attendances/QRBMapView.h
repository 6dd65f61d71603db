#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/devices/CLLocationManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Color.h"
#include "platform/kits/AMapSearchAPI.h"
#include "platform/kits/KitLocationServices.h"
#include "platform/kits/SimulatedMapView.h"
#include "platform/ui/View.h"

class QRBMapAnnotationView;
namespace platform {
class Button;
}
class QRBPointAnnotation;

// The map behind the punch clock: always an AMap map, fed by one of three
// location sources (0 Baidu, 1 AMap, 2 the system). Every accepted position
// is drawn in GCJ-02 as "当前位置" and handed to the owner with the source
// code and the position in that source's own datum. Draws the work place
// with its radius. Main thread only.
class QRBMapView : public platform::View {
public:
    using LocationBlock = std::function<void(int source, platform::CLLocationCoordinate2D coordinate)>;

    static std::shared_ptr<QRBMapView> create(platform::Rect frame);
    ~QRBMapView() override;

    void setLocationBlock(LocationBlock block) { locationBlock_ = std::move(block); }
    int mapSelector() const { return mapSelector_; }
    void setMapSelector(int selector);

    // Sets the map up and starts the selected source (after a network check).
    void reset();
    // The work place: marker with the icon and a circle of the radius.
    void addOverlayWithLocation(platform::CLLocationCoordinate2D coordinate, int mapType, platform::Color strokeColor,
                                platform::Color fillColor, double radius, std::shared_ptr<platform::Image> icon);
    std::shared_ptr<platform::MAMapView> mapView();
    // A marker for a place the search found (its name over its address),
    // added on the main loop's next turn; the marker is returned at once.
    std::shared_ptr<platform::MapPointAnnotation> addPointAnnotation(const platform::AMapPOI& place);

    static void showLocationAuthorizeWarning();
    static constexpr const char* kWarningTitle = "定位失败";

    // The switch panel (three choice buttons) and the help panel, shown over
    // the owning screen; the icon button shows the current source.
    void showSwitchMap();
    void showFAQ();
    void dismissMapSwictchView();
    void dismissFAQView();
    void updateMapSwitchButton();
    std::shared_ptr<platform::Button> mapSwitchButton() const { return mapSwitchButton_; }
    std::shared_ptr<platform::View> mapSwitchView() const { return mapSwitchView_; }
    std::shared_ptr<platform::View> faqView() const { return faqView_; }
    // The choice buttons by source code (0 Baidu, 1 AMap, 2 system).
    std::shared_ptr<platform::Button> choiceButton(int selector) const;

    // Source switching (the switch panel's buttons call didSwitch2Map).
    void didSwitch2Map(int selector);
    void handleSwitchMapWithSel(int selector);
    void startLocation(int selector);
    void relocate() { updateMapRegion(); }
    void updateMapRegion();
    void resetMapRegion(platform::CLLocationCoordinate2D centre, double metres, double offset);
    bool checkNetworkIfAvailable();
    void showFailedMessageIfNeeded();

    // What the owner and tests read.
    std::optional<platform::CLLocation> currentGaodeLocation() const { return currentGaodeLocation_; }
    std::shared_ptr<platform::MapPointAnnotation> userLocationAnnotation() const { return userLocationAnnotation_; }
    std::shared_ptr<QRBPointAnnotation> circleOverlayAnnotation() const { return circleOverlayAnnotation_; }
    std::shared_ptr<platform::MapCircle> circleOverlay() const { return circleOverlay_; }
    bool isWaiting() const { return waiting_; }
    const std::string& waitingText() const { return waitingText_; }

    void layoutSubviews() override;

    // What the view changed since the last call, in window coordinates,
    // once laid out: where the "当前位置" marker was and is. True when it
    // changed more than that (panels, the indicator, the region, the work
    // place), so that all of it must be drawn again.
    bool takeChangedRegions(std::vector<platform::Rect>& regions);

    static constexpr double kThrottleSeconds = 1.0;
    // Of the visible height, how far the user's position sits from the
    // middle (negative: below it).
    static constexpr double kUserOffset = -0.15;
    static constexpr double kFailureAlertSpacing = 0.5;

private:
    explicit QRBMapView(platform::Rect frame);
    void commonInit();
    void setCurrentGaodeLocation(const platform::CLLocation& location);
    void updateUserLocation();
    void resetConfiguration();
    void showWaiting(const std::string& text);
    void hideWaiting();
    // Drops an update less than a second after the last accepted one of the
    // same source; each view keeps its own times.
    bool throttle(int source);
    platform::CLLocationManager& systemManager();

    LocationBlock locationBlock_;
    int mapSelector_ = 0;
    std::optional<platform::CLLocation> currentGaodeLocation_;
    std::unique_ptr<platform::BMKLocationService> bmkLocationService_;
    std::unique_ptr<platform::AMapLocationManager> amapLocManager_;
    std::shared_ptr<platform::CLLocationManager> cllocationManager_;
    std::shared_ptr<platform::MAMapView> mapView_;
    std::shared_ptr<platform::MapCircle> circleOverlay_;
    std::shared_ptr<platform::MapCircleRenderer> circleOverlayRender_;
    std::shared_ptr<QRBPointAnnotation> circleOverlayAnnotation_;
    std::shared_ptr<QRBMapAnnotationView> circleOverlayAnnotationView_;
    std::shared_ptr<platform::MapPointAnnotation> userLocationAnnotation_;
    std::optional<platform::NotificationCenter::Token> reachabilityObserver_;
    std::shared_ptr<platform::Button> mapSwitchButton_;
    std::shared_ptr<platform::Button> faqButton_;
    std::shared_ptr<platform::View> mapSwitchView_;
    std::shared_ptr<platform::View> faqView_;
    std::shared_ptr<platform::Button> choiceButtons_[3];
    double lastAccepted_[3] = { -1e9, -1e9, -1e9 };
    std::optional<double> lastFailureAlert_;
    bool switchedBefore_ = false;
    bool changedWhole_ = true;
    std::vector<platform::Rect> changedRects_;
    platform::Size laidOutSize_ {};
    int seenRegionChanges_ = -1;
    bool waiting_ = false;
    std::string waitingText_;
};

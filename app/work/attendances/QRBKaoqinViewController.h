#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/TableView.h"
#include "work/attendances/QRBKaoqinLocationSource.h"

class QRBKaoqinManager;
class QRBMapView;
namespace platform {
class Button;
class Label;
class View;
}

// The punch clock: the check-in map with the allowed area, today's required
// and punch times, the service's clock, the punch button, and the toolbars
// that open the attendance summary pages. One manager per screen, whose
// location source the screen is. Main thread.
class QRBKaoqinViewController : public QZViewController,
                                public QRBKaoqinLocationSource,
                                public platform::TableViewDataSource,
                                public platform::TableViewDelegate {
public:
    static constexpr const char* kTitle = "考勤";
    static constexpr const char* kTap2RefreshText = "加载失败，点击重试";

    static std::shared_ptr<QRBKaoqinViewController> create();
    ~QRBKaoqinViewController() override;

    // --- Location source ---
    platform::CLLocationCoordinate2D currentLocation() const override { return currenctLocation_; }
    int currentMapType() const override { return mapType_; }
    void updateWithLocation(platform::CLLocationCoordinate2D location, int mapType);

    // --- Actions ---
    void checkInButtonPressed();
    void meButtonClicked();
    void warningButtonClicked();
    void managerButtonClicked();
    void showMapIfNeeded();

    void reloadAllDataForcely();
    void reloadDataFromServer();
    void refreshUI();
    void repeatedTimerLoop();
    void checkin();
    void showTap2RefreshView();
    void hideTap2RefreshView();
    void presentH5PageWithURL(const std::string& format, const std::string& token, const std::string& companyId);
    // Where the summary pages live: the API base's "kaoqin/".
    static std::string summaryPageBase();

    // What the screen changed since the last call, in window coordinates,
    // once laid out: on a second of the clock its two clock labels and the
    // map's marker. `whole` after anything else (a reload, a punch, the map
    // or the cover shown or hidden, a new layout): then all of it is drawn.
    struct ChangedRegions {
        bool whole = true;
        std::vector<platform::Rect> rects;
    };
    ChangedRegions takeChangedRegions();

    // --- Outlets (read by tests and the gallery) ---
    std::shared_ptr<QRBKaoqinManager> kaoqinManager();
    std::shared_ptr<QRBMapView> mapView();
    std::shared_ptr<platform::View> mapMaskView;
    std::shared_ptr<platform::TableView> checkinListTableView;
    std::shared_ptr<platform::Label> checkinListLabel;
    std::shared_ptr<platform::Label> realTimeLabel;
    std::shared_ptr<platform::Label> timeRangeLabel;
    std::shared_ptr<platform::Label> checkinTitleLabel;
    std::shared_ptr<platform::Button> checkinButton;
    std::shared_ptr<platform::View> stuffToolbar;
    std::shared_ptr<platform::View> managerToolbar;
    std::shared_ptr<platform::Button> switchButton;
    std::shared_ptr<platform::Label> switchLabel;
    std::shared_ptr<platform::View> tap2RefreshView;
    double tableViewHeight() const { return tableViewHeight_; }
    bool isTimerRunning() const;

    // --- View controller ---
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // --- Table ---
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return 40.0; }

private:
    QRBKaoqinViewController() = default;
    void buildViews();
    std::shared_ptr<QRBKaoqinViewController> self();

    std::shared_ptr<QRBKaoqinManager> kaoqinManager_;
    int mapType_ = 0;
    platform::RunLoop::TimerId timer_ = 0;
    std::shared_ptr<QRBMapView> mapView_;
    double tableViewHeight_ = 0;
    std::shared_ptr<platform::View> cardView_;
    platform::CLLocationCoordinate2D currenctLocation_ = platform::kCLLocationCoordinate2DInvalid;
    bool changedWhole_ = true;
    std::vector<platform::Rect> changedRects_;
    platform::Size laidOutSize_ {};
    double laidOutTableHeight_ = -1;
};

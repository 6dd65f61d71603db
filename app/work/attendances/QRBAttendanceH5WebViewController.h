#pragma once
#include <memory>

#include "platform/foundation/RunLoop.h"
#include "workbench/QRBH5WebViewController.h"

class LocationMapViewController;

// The attendance web pages' container: besides the web app's bridge it
// answers the page's "getLocation" with the device's position in Baidu's
// datum ("lat;lon", six decimals), located afresh every 3 s while shown by
// one headless location picker kept for as long as the page is shown.
class QRBAttendanceH5WebViewController : public QRBH5WebViewController {
public:
    static constexpr const char* kNoPositionYet = "正在获取地理位置，请稍后";
    static constexpr double kLocatingInterval = 3;

    QRBAttendanceH5WebViewController();
    ~QRBAttendanceH5WebViewController() override;

    bool hasLocationInfo() const { return hasLocationInfo_; }
    double latitude() const { return latitude_; }
    double longitude() const { return longitude_; }
    bool isLocating() const { return locationTime_ != 0; }
    const std::shared_ptr<LocationMapViewController>& locator() const { return locator_; }

    void getLocation(const H5Info& info);
    void runTimer();

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

protected:
    std::map<std::string, BridgeMethod> bridgeMethods() override;
    // Before system 9 the attendance pages run on the older engine.
    bool newerEngineOnThisSystem() const override;

private:
    bool hasLocationInfo_ = false;
    double latitude_ = 0;
    double longitude_ = 0;
    std::shared_ptr<LocationMapViewController> locator_;
    platform::RunLoop::TimerId locationTime_ = 0;
};

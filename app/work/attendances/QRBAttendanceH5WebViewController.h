#pragma once
#include <memory>

#include "platform/foundation/RunLoop.h"
#include "workbench/QRBH5WebViewController.h"

namespace platform {
class BMKLocationService;
}

// The attendance web pages' container: besides the web app's bridge it
// answers the page's "getLocation" with the device's position in Baidu's
// datum ("lat;lon", six decimals), located afresh every 3 s while shown.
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

    void getLocation(const H5Info& info);
    void runTimer();

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

protected:
    std::map<std::string, BridgeMethod> bridgeMethods() override;

private:
    bool hasLocationInfo_ = false;
    double latitude_ = 0;
    double longitude_ = 0;
    std::unique_ptr<platform::BMKLocationService> locationManager_;
    platform::RunLoop::TimerId locationTime_ = 0;
};

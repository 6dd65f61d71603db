#include "work/attendances/QRBAttendanceH5WebViewController.h"

#include "platform/kits/KitLocationServices.h"
#include "work/attendances/OutdoorMapVendor.h"

QRBAttendanceH5WebViewController::QRBAttendanceH5WebViewController() = default;

QRBAttendanceH5WebViewController::~QRBAttendanceH5WebViewController()
{
    if (locationTime_)
        platform::RunLoop::main().cancel(locationTime_);
}

std::map<std::string, QRBH5WebViewController::BridgeMethod> QRBAttendanceH5WebViewController::bridgeMethods()
{
    std::weak_ptr<QRBAttendanceH5WebViewController> weak =
        std::static_pointer_cast<QRBAttendanceH5WebViewController>(shared_from_this());
    return { { "getLocation", [weak](const H5Info& info) {
                  if (auto self = weak.lock())
                      self->getLocation(info);
              } } };
}

void QRBAttendanceH5WebViewController::viewDidLoad()
{
    QRBH5WebViewController::viewDidLoad();
    if (locationTime_)
        return;
    std::weak_ptr<QRBAttendanceH5WebViewController> weak =
        std::static_pointer_cast<QRBAttendanceH5WebViewController>(shared_from_this());
    locationTime_ = platform::RunLoop::main().scheduleRepeating(kLocatingInterval, [weak] {
        if (auto self = weak.lock())
            self->runTimer();
    });
}

void QRBAttendanceH5WebViewController::viewWillDisappear(bool animated)
{
    QRBH5WebViewController::viewWillDisappear(animated);
    if (locationTime_)
        platform::RunLoop::main().cancel(locationTime_);
    locationTime_ = 0;
}

void QRBAttendanceH5WebViewController::runTimer()
{
    // Each tick locates afresh, in Baidu's datum as the pages expect.
    locationManager_ = std::make_unique<platform::BMKLocationService>();
    auto* service = locationManager_.get();
    std::weak_ptr<QRBAttendanceH5WebViewController> weak =
        std::static_pointer_cast<QRBAttendanceH5WebViewController>(shared_from_this());
    service->didUpdateBMKUserLocation = [weak, service] {
        auto self = weak.lock();
        if (!self || self->locationManager_.get() != service || !service->userLocation())
            return;
        self->hasLocationInfo_ = true;
        self->latitude_ = service->userLocation()->coordinate.latitude;
        self->longitude_ = service->userLocation()->coordinate.longitude;
    };
    service->startUserLocationService();
}

void QRBAttendanceH5WebViewController::getLocation(const H5Info& info)
{
    std::weak_ptr<QRBAttendanceH5WebViewController> weak =
        std::static_pointer_cast<QRBAttendanceH5WebViewController>(shared_from_this());
    platform::RunLoop::main().post([weak, info] {
        auto self = weak.lock();
        if (!self)
            return;
        if (!self->hasLocationInfo_) {
            returnH5Error(kNoPositionYet, 1, info);
            return;
        }
        // The pages split the answer at ";" and read each half with a point,
        // so the phone's own number format must not leak in.
        returnH5Result(formatDegrees(self->latitude_) + ";" + formatDegrees(self->longitude_), info);
    });
}

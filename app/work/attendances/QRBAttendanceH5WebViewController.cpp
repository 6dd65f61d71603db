/*
 * Answers a page's getLocation call with the last Baidu position its locator reported. viewDidLoad
 * starts a repeating timer; its first tick creates the locator and later ticks restart the Baidu
 * service. Each report overwrites the stored latitude and longitude, which getLocation reads.
 * viewWillDisappear stops the timer and drops the locator, while the last position stays stored.
 */
#include "work/attendances/QRBAttendanceH5WebViewController.h"

#include "work/attendances/LocationMapViewController.h"
#include "work/attendances/OutdoorMapVendor.h"
#include "SDK/NetClient/screen/DeviceUtility.h"

QRBAttendanceH5WebViewController::QRBAttendanceH5WebViewController() = default;

QRBAttendanceH5WebViewController::~QRBAttendanceH5WebViewController()
{
    if (locationTime_)
        platform::RunLoop::main().cancel(locationTime_);
}

std::map<std::string, QRBH5WebViewController::BridgeMethod> QRBAttendanceH5WebViewController::bridgeMethods()
{
    // The handler holds the controller weakly, because a strong pointer would keep it alive as
    // long as the method map. shared_from_this needs a shared_ptr owner, so this can't run from
    // the constructor.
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
    // A second timer would overwrite the first one's id, and the first could then no longer be
    // cancelled.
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
    // Zero means no timer: isLocating turns false and the destructor doesn't cancel the same id
    // again.
    locationTime_ = 0;
    locator_.reset();
}

void QRBAttendanceH5WebViewController::runTimer()
{
    // One picker for the page's whole stay: each new one would reset the
    // user's chosen source, ask for permission again and could raise its
    // alerts again. A tick only starts its Baidu service once more.
    if (locator_) {
        locator_->startLocation(LocationSourceBaidu);
        return;
    }
    std::weak_ptr<QRBAttendanceH5WebViewController> weak =
        std::static_pointer_cast<QRBAttendanceH5WebViewController>(shared_from_this());
    locator_ = LocationMapViewController::create();
    // Set before the view is loaded, so that a position reported as early as that finds its
    // handler.
    locator_->BaiduLocationBlock = [weak](platform::CLLocationCoordinate2D coordinate) {
        auto self = weak.lock();
        if (!self)
            return;
        self->hasLocationInfo_ = true;
        self->latitude_ = coordinate.latitude;
        self->longitude_ = coordinate.longitude;
    };
    locator_->loadViewIfNeeded();
}

void QRBAttendanceH5WebViewController::getLocation(const H5Info& info)
{
    std::weak_ptr<QRBAttendanceH5WebViewController> weak =
        std::static_pointer_cast<QRBAttendanceH5WebViewController>(shared_from_this());
    // The answer is given in a later turn of the main loop, so info is copied into the task. If
    // the controller is gone by then, the task ends without an answer.
    platform::RunLoop::main().post([weak, info] {
        auto self = weak.lock();
        if (!self)
            return;
        // Without this check the page would get the fields' initial 0 and 0 as if they were a real
        // position.
        if (!self->hasLocationInfo_) {
            returnH5Error(kNoPositionYet, 1, info);
            return;
        }
        // The pages split the answer at ";" and read each half with a point,
        // so the phone's own number format must not leak in.
        returnH5Result(formatDegrees(self->latitude_) + ";" + formatDegrees(self->longitude_), info);
    });
}

bool QRBAttendanceH5WebViewController::newerEngineOnThisSystem() const
{
    // Version 9 itself already counts as new enough.
    return systemVersionNumber() >= 9;
}

#include "work/attendances/AttendanceDetailViewController.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "work/attendances/OutdoorMapVendor.h"
#include "work/attendances/OutdoorRequests.h"

std::shared_ptr<AttendanceDetailViewController> AttendanceDetailViewController::create(const std::string& signinId)
{
    auto detail = std::shared_ptr<AttendanceDetailViewController>(new AttendanceDetailViewController());
    detail->setSigninId(signinId);
    return detail;
}

AttendanceDetailViewController::AttendanceDetailViewController()
{
    setTitleForType("签到");
    setNeedTreasure(true);
    setObjectType(kSigninObjectType);
}

std::shared_ptr<AttendanceDetailViewController> AttendanceDetailViewController::signinSelf()
{
    return std::static_pointer_cast<AttendanceDetailViewController>(shared_from_this());
}

void AttendanceDetailViewController::setSigninId(std::string id)
{
    signinId_ = std::move(id);
    setObjectId(signinId_);
}

void AttendanceDetailViewController::viewDidLoad()
{
    QZWorkStatusDetailViewController::viewDidLoad();
    setObjectType(kSigninObjectType);
    setTitle(kTitle);
}

void AttendanceDetailViewController::requestAll()
{
    // The base asks while its view loads, before this screen's own load.
    setObjectType(kSigninObjectType);
    requestSigninInfo();
    requestComments();
}

void AttendanceDetailViewController::requestSigninInfo()
{
    setObjectId(signinId_);
    std::weak_ptr<AttendanceDetailViewController> weak = signinSelf();
    // The loader puts the id, encoded, after the path.
    requestWorkStatusDetail(signinId_, kRecordApi, [weak](const Json& detail) {
        if (auto self = weak.lock())
            self->onRequestInfo(detail);
    });
}

void AttendanceDetailViewController::requestComments()
{
    if (!signinId_.empty())
        requestWorkStatusComment(signinId_, kReportCommentsApi);
}

void AttendanceDetailViewController::onRequestInfo(const Json& detail)
{
    if (!detail.is_object())
        return;
    const SignedPlace place = readSignedPlace(detail);
    poiTitle_ = place.poiTitle;
    poiAddress_ = place.poiAddress;
    // A coordinate that cannot be read keeps the one shown before, and a
    // record that never had one opens no map rather than one at (0, 0).
    if (place.coordinate) {
        latitude_ = place.coordinate->latitude;
        longitude_ = place.coordinate->longitude;
        hasLocation_ = true;
    }
    setMapservicevendor(hasLocation_ ? place.mapServiceVendor : 0);
    onRequestDetail(detail);
}

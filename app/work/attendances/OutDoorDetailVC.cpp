#include "work/attendances/OutDoorDetailVC.h"

#include <nlohmann/json.hpp>

#include "platform/ui/NavigationController.h"
#include "work/attendances/OutdoorMapVendor.h"
#include "work/attendances/OutdoorRequests.h"
#include "work/attendances/SignLocationViewers.h"

std::shared_ptr<OutDoorDetailVC> OutDoorDetailVC::create(const std::string& signinId)
{
    auto detail = std::shared_ptr<OutDoorDetailVC>(new OutDoorDetailVC());
    detail->setSigninId(signinId);
    return detail;
}

OutDoorDetailVC::OutDoorDetailVC()
{
    setDeleteApi(kOutdoorPostApi);
    setTitleForType("外勤");
    setNeedTreasure(true);
    setObjectType(kOutdoorObjectType);
}

std::shared_ptr<OutDoorDetailVC> OutDoorDetailVC::outdoorSelf()
{
    return std::static_pointer_cast<OutDoorDetailVC>(shared_from_this());
}

void OutDoorDetailVC::setSigninId(std::string id)
{
    signinId_ = std::move(id);
    setObjectId(signinId_);
}

void OutDoorDetailVC::viewDidLoad()
{
    QZWorkStatusDetailViewController::viewDidLoad();
    setObjectType(kOutdoorObjectType);
    setTitle(kTitle);
    setNoCommentText(kNoCommentText);
    setScopeCaption("抄送");
}

void OutDoorDetailVC::requestAll()
{
    // The base asks while its view loads, before this screen's own load.
    setObjectType(kOutdoorObjectType);
    std::weak_ptr<OutDoorDetailVC> weak = outdoorSelf();
    // The loader puts the id, encoded, after the path.
    requestWorkStatusDetail(signinId_, kOutdoorPostApi, [weak](const Json& detail) {
        if (auto self = weak.lock())
            self->onRequestInfo(detail);
    });
    if (!signinId_.empty())
        requestWorkStatusComment(signinId_, kReportCommentsApi);
}

void OutDoorDetailVC::onRequestInfo(const Json& detail)
{
    if (!detail.is_object())
        return;
    auto text = [&](const char* key) {
        auto it = detail.find(key);
        return it != detail.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    poiTitle_ = text("poi");
    poiAddress_ = text("place");
    outdoorTitle_ = text("title");
    int vendor = 0;
    if (auto it = detail.find("mapServiceVendor"); it != detail.end()) {
        if (it->is_number_integer())
            vendor = it->get<int>();
        else if (it->is_string())
            vendor = std::atoi(it->get_ref<const std::string&>().c_str());
    }
    hasLocation_ = false;
    if (auto it = detail.find("coordinate"); it != detail.end() && it->is_string()) {
        if (auto coordinate = parseCoordinateText(it->get_ref<const std::string&>())) {
            latitude_ = coordinate->latitude;
            longitude_ = coordinate->longitude;
            hasLocation_ = true;
        }
    }
    // Without a readable place the place row opens no map at all, rather
    // than one at a made-up point.
    setMapservicevendor(hasLocation_ ? vendor : 0);
    onRequestDetail(detail);
}

void OutDoorDetailVC::openLocation()
{
    if (!hasLocation_)
        return;
    openSignLocationViewer(static_cast<int>(mapservicevendor()), location(), poiTitle_, poiAddress_,
                           navigationController());
}

/*
 * Builds the paths, body keys and photo parameters that field work sends, and reads the camera
 * switch from its settings. addOutdoorBodyKeys works on a body the caller already holds and
 * overwrites keys of the same name. It takes the vendor and coordinate texts from the
 * OutdoorMapVendor functions, so both follow the format that readSignedPlace reads.
 */
#include "work/attendances/OutdoorRequests.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/DateQRBAddition.h"
#include "platform/net/QueryEncoding.h"
#include "work/attendances/OutdoorMapVendor.h"

std::string outdoorRecordPath(std::string_view outdoorId)
{
    return "outdoor/" + platform::percentEncode(outdoorId);
}

std::string attendanceRecordPath(std::string_view signinId)
{
    return "attendances/" + platform::percentEncode(signinId);
}

std::string commentsWithLogPath(std::string_view objectType, std::string_view objectId)
{
    Json query { { "objectType", std::string(objectType) }, { "objectId", std::string(objectId) } };
    return platform::appendQuery("comments/list/withLog", platform::encodeQuery(query));
}

void addOutdoorBodyKeys(Json& body, const MapCommonPOI& place, const std::string& customerName,
                        const OutdoorReceivers& receivers, bool receiptRequired)
{
    // The service gets departments and groups in one list, departments first; the copy leaves the
    // caller's receivers untouched.
    auto groupScope = receivers.departmentIds;
    groupScope.insert(groupScope.end(), receivers.groupIds.begin(), receivers.groupIds.end());
    body["title"] = customerName;
    body["reportToIds"] = receivers.reportToIds;
    body["userScope"] = receivers.userScope;
    body["groupScope"] = groupScope;
    body["place"] = place.poiAddress;
    body["poi"] = place.poiTitle;
    body["province"] = place.province;
    body["city"] = place.city;
    body["district"] = place.district;
    // Vendor and coordinate must come from the same place, since the code tells readers which
    // datum the numbers are in. An unknown code is sent as "".
    body["mapServiceVendor"] = mapServiceVendorText(place.mapServiceVendor);
    body["coordinate"] = coordinateText(place.poiCoordinate);
    body["receiptRequired"] = receiptRequired ? "1" : "0";
}

Json outdoorPhotoMeta(int sourceType, const std::string& userName, double shotDate, const MapCommonPOI& place)
{
    return Json {
        { "locationShot", sourceType == 1 ? "1" : "0" },
        { "userName", userName },
        { "shotTime", qrb_apiString(shotDate) },
        { "province", place.province },
        { "city", place.city },
        { "district", place.district },
    };
}

bool outdoorRequiresCamera(const Json& configData)
{
    if (!configData.is_object())
        return false;
    auto it = configData.find("accessToPicture");
    // Just the text "1" turns the rule on; a number 1, a true or a missing key leaves the album
    // allowed.
    return it != configData.end() && it->is_string() && it->get_ref<const std::string&>() == "1";
}

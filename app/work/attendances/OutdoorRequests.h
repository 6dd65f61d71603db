#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Json.h"
#include "work/attendances/MapCommonPOI.h"

// The field-work paths and bodies. Ids come from replies and pushes, so each
// goes into a path as one encoded segment and into a query through the
// encoder, never pasted in.

constexpr const char* kOutdoorPostApi = "outdoor";
constexpr const char* kOutdoorListApi = "outdoor/my";
constexpr const char* kOutdoorConfigApi = "outdoorConfig/getConfig";
constexpr const char* kOutdoorObjectType = "106";
constexpr const char* kSigninObjectType = "102";

// "outdoor/{id}" for the record, its reading and its deletion.
std::string outdoorRecordPath(std::string_view outdoorId);
// "attendances/{id}" for a sign-in record.
std::string attendanceRecordPath(std::string_view signinId);
// "comments/list/withLog?…" with the object type and id.
std::string commentsWithLogPath(std::string_view objectType, std::string_view objectId);

// The filters of the field-work list: the name shown and the "type" sent.
struct OutdoorListFilter {
    const char* name;
    const char* type;
};
inline constexpr std::array<OutdoorListFilter, 4> kOutdoorListFilters { {
    { "全部外勤", "0" },
    { "我发出的", "1" },
    { "我接收的", "2" },
    { "抄送我的", "4" },
} };

// What the composer adds to the body the compose base built: the customer
// name as title, the receivers, the place and its coordinate with the vendor
// code that names its datum, and the receipt switch.
struct OutdoorReceivers {
    std::vector<std::string> reportToIds;
    std::vector<std::string> userScope;
    std::vector<std::string> departmentIds;
    std::vector<std::string> groupIds;
};
void addOutdoorBodyKeys(Json& body, const MapCommonPOI& place, const std::string& customerName,
                        const OutdoorReceivers& receivers, bool receiptRequired);

// The upload parameters of one photo: how it was taken ("1" camera, "0"
// album; any other code counts as the album), who took it, when (a date in
// seconds, sent as milliseconds) and where.
Json outdoorPhotoMeta(int sourceType, const std::string& userName, double shotDate, const MapCommonPOI& place);

// Whether the organisation's outdoor setting wants photos from the camera only.
bool outdoorRequiresCamera(const Json& configData);

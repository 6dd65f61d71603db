#pragma once
#include "platform/foundation/Json.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class ViewController;
}

// Lists that hold work objects of several kinds (favourites, the likes of
// the notification centre) open an object's detail screen from nothing but
// its "objectType" code and its id. This is the one place that maps a code
// to the detail screen of the subsystem owning that kind of object.
//
// Each detail screen is looked up in the screen registry by its class name
// with a std::string factory: the factory gets the object id and makes the
// screen from the interface file named below, setting the id property. A
// placeholder naming the screen stands in until the subsystem registers it.
// Main thread.

enum class ObjectType {
    WorkReport = 101,
    AttendanceSignin = 102,
    Task = 103,
    Announcement = 104,
    SharePost = 105,
    OutdoorCheckin = 106,
    CalendarEvent = 107,
};

struct ObjectTypeRoute {
    ObjectType type;
    const char* code;
    const char* screen;        // class name in the screen registry
    const char* interfaceFile; // the screen's layout; none for a plain one
    const char* idProperty;    // what the factory sets to the id
    const char* title;         // the placeholder's title
};

inline constexpr const char* kWorkStatusDetailInterface = "QZWorkStatusDetailViewController";

inline constexpr std::array<ObjectTypeRoute, 7> kObjectTypeRoutes = { {
    { ObjectType::WorkReport, "101", "QZReportDetailViewController", kWorkStatusDetailInterface, "reportId", "工作汇报" },
    { ObjectType::AttendanceSignin, "102", "AttendanceDetailViewController", kWorkStatusDetailInterface, "signinId", "签到详情" },
    { ObjectType::Task, "103", "QZTaskDetailViewController2", nullptr, "pageId", "任务详情" },
    { ObjectType::Announcement, "104", "PublishDetailVC", kWorkStatusDetailInterface, "publishId", "公告详情" },
    { ObjectType::SharePost, "105", "ShareDetailVC", kWorkStatusDetailInterface, "shareId", "分享详情" },
    { ObjectType::OutdoorCheckin, "106", "OutDoorDetailVC", kWorkStatusDetailInterface, "signinId", "外勤详情" },
    { ObjectType::CalendarEvent, "107", "OAEventViewController", "OAEventViewController", "signinId", "日程详情" },
} };

// The route of a code, compared exactly ("101", not " 101" or "0101");
// none for every other code, the message and CRM codes included.
std::optional<ObjectTypeRoute> routeForObjectType(const std::string& code);

// A new detail screen for the code with the id set (an empty id is not
// refused), or none for a code without a screen.
std::shared_ptr<platform::ViewController> detailControllerForObjectType(const std::string& code, const std::string& objectId);
// The same from the fields of an item as the server sent them: a code or id
// given as a whole number counts as its decimal text; a missing field or one
// of another type gives none.
std::shared_ptr<platform::ViewController> detailControllerForObjectFields(const Json& code, const Json& objectId);

// Opens the detail screen (pushed on the top stack, else presented in one of
// its own); a code without a screen opens nothing. Whether one opened.
bool showDetailForObjectType(const std::string& code, const std::string& objectId);

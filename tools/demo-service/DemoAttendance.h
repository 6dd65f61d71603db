#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "DemoWorld.h"

namespace testsupport {
struct FakeRestReply;
struct FakeRestRequest;
}

// The attendance service under "kaoqin/api/": a session per token request,
// today's windows around the service's start, one place (BD-09) with its
// radius, one administrator, rest days for some users, and punches the
// service judges itself (inside a window and within the radius). Also the
// summary pages, whose script asks the app's bridge for the position.
class DemoAttendance {
public:
    // Nothing (and the reason) for a seed it cannot use.
    static std::shared_ptr<DemoAttendance> fromWorld(const Json& world, std::int64_t startMs, std::string& error);

    testsupport::FakeRestReply token(const std::string& userId);
    testsupport::FakeRestReply day(const std::string& userId, const testsupport::FakeRestRequest& request);
    testsupport::FakeRestReply punch(const std::string& userId, const testsupport::FakeRestRequest& request,
                                     bool failReport);
    testsupport::FakeRestReply summaryPage(const testsupport::FakeRestRequest& request) const;
    // POST "demo/attendance", for trying the punch clock's states by hand (the
    // console's "request" command): for the calling user only, any of
    // "clockMinutes" (the service's clock that many minutes off the real one,
    // 0 back in step), "day" ("working", "rest", "unscheduled"), "role"
    // ("admin", "user") and "failNextLoad" ("1": the next day load fails).
    testsupport::FakeRestReply steer(const std::string& userId, const testsupport::FakeRestRequest& request,
                                     const Json& body);

private:
    struct Session {
        std::string userId;
    };
    struct Punches {
        std::int64_t startMs = 0;
        std::int64_t stopMs = 0;
    };
    // What the demo's steering changed for one user.
    struct Steering {
        std::int64_t clockShiftMs = 0;
        std::string day;  // "" as the world says, "working", "rest", "unscheduled"
        std::string role;  // "" as the world says, "admin", "user"
        bool failNextLoad = false;
    };
    // The service's time for the user, in milliseconds; under lock_.
    std::int64_t nowFor(const std::string& userId) const;
    bool isAdministrator(const std::string& userId) const;
    // The user of a session token, when the company matches.
    const Session* session(const testsupport::FakeRestRequest& request) const;
    Json dayJson(const std::string& userId) const;

    std::string companyId_;
    std::set<std::string> administrators_;
    std::set<std::string> restDayUsers_;
    double latitude_ = 0;
    double longitude_ = 0;
    double radius_ = 300;
    std::string placeName_;
    std::int64_t windows_[6] = {};  // milliseconds: startBegin, start, startEnd, stopBegin, stop, stopEnd

    mutable std::mutex lock_;
    std::map<std::string, Session> sessions_;   // under lock_
    std::map<std::string, Punches> punches_;    // under lock_
    int issued_ = 0;                            // under lock_
    std::map<std::string, Steering> steering_;  // under lock_
};

struct DemoAttendanceState {
    // Null when the world has no "attendance".
    std::shared_ptr<DemoAttendance> attendance;

    // Field work (outdoor check-ins, DemoAttendanceOutdoor.cpp): each record
    // with its author, the people it reports to and those copied, and the
    // place in the datum its vendor code names.
    struct OutdoorRecord {
        std::string id;
        std::string authorId;
        std::string title;  // the customer
        std::string poi;
        std::string place;
        std::string content;
        std::string province, city, district;
        std::string vendor;      // "1" Baidu, "2" AMap, "3" the system, "4" old AMap
        std::string coordinate;  // as the app sent it
        bool receiptRequired = false;
        std::vector<std::string> reportTo;
        std::vector<std::string> cc;
        std::vector<std::string> pictureIds;
        std::int64_t createdMs = 0;
    };
    std::vector<OutdoorRecord> outdoorRecords;
    // Location sign-ins, read by id (object type 102).
    std::vector<OutdoorRecord> signins;
    // Organisations whose field work takes photos from the camera only.
    std::set<std::string> cameraOnlyOrganizations;
    int nextOutdoorId = 0;
};

class DemoRouteTable;
struct DemoServiceHooks;
namespace demoworld {
struct Seed;
}
void readAttendanceSeed(demoworld::Seed& seed, DemoWorld::State& state);
void addAttendanceRoutes(DemoRouteTable& routes, const DemoServiceHooks& service);

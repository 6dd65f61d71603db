#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/Json.h"
#include "support/FakeRestService.h"

namespace testsupport {

// The attendance service under "kaoqin/api/" on a fake REST service whose
// API base is "/api/": the token call "portal/qrb_app", "interval/now",
// "punch/do" and "punch/do_fail". Its clock runs `lead` seconds ahead of the
// main loop's (virtual) clock; what "interval/now" answers is set by the
// test: a day, or the statuses 1010 (not scheduled), 1032 (rest day) or
// 30621 (client too old). Thread-safe: the routes run on the service's
// threads.
class AttendanceService {
public:
    explicit AttendanceService(FakeRestService& service, std::string userToken = "T1");
    // Waits for a call being answered; later calls are dropped (the fake
    // service may outlive this one).
    ~AttendanceService();
    AttendanceService(const AttendanceService&) = delete;
    AttendanceService& operator=(const AttendanceService&) = delete;

    // --- What it answers ---
    void setLead(double seconds);
    double serverNow() const;
    // The "data" of "interval/now" (a day dictionary, or {} for an empty one).
    void setDay(Json day);
    // A status instead of a day: 1010, 1032, 30621 (0 goes back to the day).
    void setDayStatus(int status);
    void setRole(std::string role);
    // The token reply leaves out "timestamp".
    void setTokenWithoutTimestamp(bool without);
    // The next `count` calls other than the token call get HTTP 401.
    void refuseSessionTimes(int count);
    // The status "punch/do" answers ("0" records the punch on the day).
    void setPunchStatus(std::string status, std::string message = "");

    // A day whose windows lie around the server's present: punch-in window
    // from now + startBeginOffset for an hour, start of work at its middle,
    // punch-out window 8 h later (stop at its middle), with the place at
    // (latitude, longitude) in BD-09 and the radius in metres.
    static Json dayAt(double startBegin, double latitude, double longitude, double radius);
    // Milliseconds text of seconds.
    static std::string ms(double seconds);

    // --- What it saw ---
    int tokenRequests() const;
    int requestsTo(const std::string& call) const;
    // The last request of the call below "kaoqin/api/".
    std::optional<FakeRestRequest> lastRequestTo(const std::string& call) const;
    // Tokens issued so far ("KQ1", "KQ2", ...).
    std::string lastIssuedToken() const;

private:
    FakeRestReply answer(const std::string& call, const FakeRestRequest& request);

    // Whether calls are still answered: the service's thread holds it while
    // it answers one.
    struct Gate {
        std::mutex m;
        bool open = true;
    };

    FakeRestService& service_;
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
    std::string userToken_;
    mutable std::mutex m_;
    double lead_ = 0;
    Json day_;
    int dayStatus_ = 0;
    std::string role_ = "user";
    bool withoutTimestamp_ = false;
    int refusals_ = 0;
    std::string punchStatus_ = "0";
    std::string punchMessage_;
    int issued_ = 0;
};

} // namespace testsupport

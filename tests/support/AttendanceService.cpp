/*
 * Plays the attendance server for tests: it issues numbered session tokens, hands out a work day
 * and records punches on it. Each call under the prefix passes the gate and goes to answer(),
 * which checks the token before it serves the call. The setters and answer() share their state
 * under m_, while the request history is read from the fake service.
 */
#include "support/AttendanceService.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/foundation/RunLoop.h"

namespace testsupport {

namespace {

constexpr const char* kPrefix = "/api/kaoqin/api/";

// Null data leaves the key out altogether, as the error answers need.
FakeRestReply envelope(const std::string& status, const Json& data, const std::string& message = "")
{
    Json body { { "status", status }, { "message", message } };
    if (!data.is_null())
        body["data"] = data;
    return FakeRestReply::json(body);
}

} // namespace

AttendanceService::AttendanceService(FakeRestService& service, std::string userToken)
    : service_(service), userToken_(std::move(userToken))
{
    // The handler may run after this object is gone, so it has its own share of the gate and must
    // find it open before it uses this. Keeping the lock through answer() makes the destructor
    // wait.
    service_.on("*", std::string(kPrefix) + "*", [this, gate = gate_](const FakeRestRequest& request) {
        std::lock_guard lock(gate->m);
        if (!gate->open)
            return FakeRestReply::drop();
        return answer(request.path.substr(std::string(kPrefix).size()), request);
    });
}

AttendanceService::~AttendanceService()
{
    std::lock_guard lock(gate_->m);
    gate_->open = false;
}

void AttendanceService::setLead(double seconds)
{
    std::lock_guard lock(m_);
    lead_ = seconds;
}

double AttendanceService::serverNow() const
{
    std::lock_guard lock(m_);
    return platform::RunLoop::main().now() + lead_;
}

void AttendanceService::setDay(Json day)
{
    std::lock_guard lock(m_);
    day_ = std::move(day);
    // A new day also clears a status set earlier, which would otherwise hide it.
    dayStatus_ = 0;
}

void AttendanceService::setDayStatus(int status)
{
    std::lock_guard lock(m_);
    dayStatus_ = status;
}

void AttendanceService::setRole(std::string role)
{
    std::lock_guard lock(m_);
    role_ = std::move(role);
}

void AttendanceService::setTokenWithoutTimestamp(bool without)
{
    std::lock_guard lock(m_);
    withoutTimestamp_ = without;
}

void AttendanceService::refuseSessionTimes(int count)
{
    std::lock_guard lock(m_);
    refusals_ = count;
}

void AttendanceService::setPunchStatus(std::string status, std::string message)
{
    std::lock_guard lock(m_);
    punchStatus_ = std::move(status);
    punchMessage_ = std::move(message);
}

std::string AttendanceService::ms(double seconds)
{
    // Rounded to whole milliseconds, with no fraction or exponent: 1.5 becomes "1500".
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", seconds * 1000.0);
    return text;
}

Json AttendanceService::dayAt(double startBegin, double latitude, double longitude, double radius)
{
    // With startBegin 1000 the start window is 1000 to 4600 around 2800, and the stop window is
    // 29800 to 33400 around 31600, before the change to milliseconds.
    const double stopBegin = startBegin + 8 * 3600.0;
    return Json {
        { "id", "day1" },
        { "start_begin", ms(startBegin) },
        { "start", ms(startBegin + 1800) },
        { "start_end", ms(startBegin + 3600) },
        { "stop_begin", ms(stopBegin) },
        { "stop", ms(stopBegin + 1800) },
        { "stop_end", ms(stopBegin + 3600) },
        { "if_punched_start", "0" },
        { "if_punched_stop", "0" },
        { "allow_phone", "1" },
        { "latitude", latitude },
        { "longitude", longitude },
        { "allow_distance", radius },
    };
}

int AttendanceService::tokenRequests() const
{
    return requestsTo("portal/qrb_app");
}

int AttendanceService::requestsTo(const std::string& call) const
{
    int count = 0;
    // Full paths are compared, so "punch/do" does not count "punch/do_fail".
    for (const auto& request : service_.requests())
        count += request.path == kPrefix + call;
    return count;
}

std::optional<FakeRestRequest> AttendanceService::lastRequestTo(const std::string& call) const
{
    std::optional<FakeRestRequest> last;
    for (const auto& request : service_.requests())
        if (request.path == kPrefix + call)
            last = request;
    return last;
}

std::string AttendanceService::lastIssuedToken() const
{
    std::lock_guard lock(m_);
    return issued_ ? "KQ" + std::to_string(issued_) : std::string();
}

FakeRestReply AttendanceService::answer(const std::string& call, const FakeRestRequest& request)
{
    std::lock_guard lock(m_);
    // Worked out here because serverNow() locks m_, which this method already holds.
    const double now = platform::RunLoop::main().now() + lead_;
    if (call == "portal/qrb_app") {
        if (request.queryValue("access_token") != userToken_)
            return envelope("1", nullptr, "登录失效");
        // Each token replaces the one before it, as the check below accepts only the newest: once
        // "KQ2" is issued, "KQ1" gets a 401.
        ++issued_;
        Json data { { "access_token", "KQ" + std::to_string(issued_) }, { "company_id", "c1" }, { "role", role_ } };
        if (!withoutTimestamp_)
            data["timestamp"] = ms(now);
        return envelope("0", data);
    }
    if (refusals_ > 0 || request.queryValue("access_token") != "KQ" + std::to_string(issued_)
        || request.queryValue("company_id") != "c1") {
        // A call with a wrong token uses up a refusal too.
        if (refusals_ > 0)
            --refusals_;
        return FakeRestReply::json(Json { { "status", "401" }, { "message", "会话过期" } }, 401);
    }
    if (call == "interval/now") {
        if (dayStatus_ == 1010)
            return envelope("1010", nullptr, "未排班");
        if (dayStatus_ == 1032)
            return envelope("1032", nullptr, "休息日");
        if (dayStatus_ == 30621)
            return envelope("30621", nullptr, "版本过低");
        // The day carries the marks of earlier punches, so a client that asks again sees them.
        return envelope("0", day_);
    }
    if (call == "punch/do") {
        if (punchStatus_ != "0")
            return envelope(punchStatus_, nullptr, punchMessage_);
        if (day_.is_object() && !day_.empty()) {
            // The punch counts as the start one until start_end: with "4600000", 4599 s marks the
            // start and 4600 s the stop. A day without a text start_end gets the stop mark.
            const bool morning = day_.contains("start_end") && day_["start_end"].is_string()
                && now * 1000.0 < std::stod(day_["start_end"].get<std::string>());
            day_[morning ? "if_punched_start" : "if_punched_stop"] = "1";
            day_[morning ? "start_punch" : "stop_punch"] = ms(now);
        }
        return envelope("0", Json::object());
    }
    if (call == "punch/do_fail")
        return envelope("0", Json::object());
    return FakeRestReply::json(Json { { "status", "404" }, { "message", "no route" } }, 404);
}

} // namespace testsupport

/*
 * Plays an attendance service for the demo world: it hands out sessions, tells a user's working
 * day, takes punches and shows a summary page. The place and the six window times are set once by
 * fromWorld, while sessions, punches and the per-user steering change during calls and are guarded
 * by lock_. A client calls token first, because day, punch and summaryPage look up the session it
 * stored. What steer stores for a user then alters the clock, the kind of day, the role or the
 * next load that the other calls see.
 */
#include "DemoAttendance.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "DemoRoutes.h"
#include "DemoWorldState.h"
#include "support/FakeRestService.h"

using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;

namespace {

// The order is that of windows_, and the other code depends on it by index: 0 to 2 are the window
// for starting work, 3 to 5 the one for stopping.
constexpr const char* kWindowNames[6] = { "startBegin", "start", "startEnd", "stopBegin", "stop", "stopEnd" };

std::string msText(std::int64_t ms)
{
    return std::to_string(ms);
}

// Metres between two BD-09 points, near enough at a place's scale.
double metresBetween(double lat1, double lon1, double lat2, double lon2)
{
    constexpr double kRadians = 3.141592653589793 / 180.0;
    const double dLat = (lat2 - lat1) * kRadians;
    // A degree of longitude shrinks with the cosine of the latitude. A step of 0.001 degrees is
    // about 111 metres north to south, but east to west at latitude 60 only about 56.
    const double dLon = (lon2 - lon1) * kRadians * std::cos((lat1 + lat2) / 2 * kRadians);
    return 6371008.8 * std::sqrt(dLat * dLat + dLon * dLon);
}

// The single answer for an unknown token, a wrong company_id and a session that belongs to another
// user.
FakeRestReply sessionRefused()
{
    return demoRefused("401", "考勤会话已失效", 401);
}

} // namespace

std::shared_ptr<DemoAttendance> DemoAttendance::fromWorld(const Json& world, std::int64_t startMs, std::string& error)
{
    // Indexing a const Json needs the key to exist, so the caller has to check for "attendance"
    // first, as readAttendanceSeed does.
    const Json& seed = world["attendance"];
    auto attendance = std::make_shared<DemoAttendance>();
    if (!seed.is_object()) {
        error = "is no object";
        return nullptr;
    }
    attendance->companyId_ = seed.value("companyId", std::string("2001"));
    // Entries that are no text are skipped without an error, here and in the list of rest day
    // users.
    for (const auto& id : seed.value("administrators", Json::array()))
        if (id.is_string())
            attendance->administrators_.insert(id.get<std::string>());
    for (const auto& id : seed.value("restDayUsers", Json::array()))
        if (id.is_string())
            attendance->restDayUsers_.insert(id.get<std::string>());
    const Json place = seed.value("place", Json::object());
    // The position has no default, as every punch is measured against it; the radius falls back to
    // 300 metres and the name to a general one.
    if (!place.contains("latitude") || !place["latitude"].is_number() || !place.contains("longitude")
        || !place["longitude"].is_number()) {
        error = "place: needs \"latitude\" and \"longitude\" (BD-09 degrees)";
        return nullptr;
    }
    attendance->latitude_ = place["latitude"].get<double>();
    attendance->longitude_ = place["longitude"].get<double>();
    attendance->radius_ = place.value("radius", 300.0);
    attendance->placeName_ = place.value("name", std::string("考勤地点"));
    const Json windows = seed.value("windowsMinutesFromStart", Json::object());
    for (int i = 0; i < 6; ++i) {
        if (!windows.contains(kWindowNames[i]) || !windows[kWindowNames[i]].is_number()) {
            error = std::string("windowsMinutesFromStart: needs \"") + kWindowNames[i] + "\"";
            return nullptr;
        }
        // The seed gives minutes relative to startMs: -30 puts a window time 1800000 ms before it.
        // A fraction is cut off, so 2.5 counts as 2.
        attendance->windows_[i] = startMs + windows[kWindowNames[i]].get<std::int64_t>() * 60000;
        // Equal times are refused too: 0, 30, 30 fails at the third. punch relies on this order,
        // which keeps the start and stop windows from overlapping.
        if (i > 0 && attendance->windows_[i] <= attendance->windows_[i - 1]) {
            error = "windowsMinutesFromStart: the windows must follow each other";
            return nullptr;
        }
    }
    return attendance;
}

FakeRestReply DemoAttendance::token(const std::string& userId)
{
    std::lock_guard guard(lock_);
    // The counter makes each token a new key, so a user's second token, say "kq-u1-2", leaves the
    // session of "kq-u1-1" in place.
    const std::string token = "kq-" + userId + "-" + std::to_string(++issued_);
    sessions_[token] = { userId };
    // The time sent is the user's steered clock, the same one that punch judges by.
    return demoOk({ { "access_token", token }, { "company_id", companyId_ },
                    { "timestamp", msText(nowFor(userId)) },
                    { "role", isAdministrator(userId) ? "admin" : "user" } });
}

// Takes no lock itself: the caller must hold lock_, and may use the returned pointer only while
// holding it, since it points into sessions_.
const DemoAttendance::Session* DemoAttendance::session(const FakeRestRequest& request) const
{
    if (request.queryValue("company_id") != companyId_)
        return nullptr;
    const auto it = sessions_.find(request.queryValue("access_token"));
    return it == sessions_.end() ? nullptr : &it->second;
}

// Called by day with lock_ held, as it reads punches_ and steering_.
Json DemoAttendance::dayJson(const std::string& userId) const
{
    Json day { { "id", "day-" + userId } };
    for (int i = 0; i < 6; ++i) {
        // These keys name the same six times as kWindowNames, spelled as the answer carries them;
        // the two lists must stay in the same order.
        static constexpr const char* kKeys[6] = { "start_begin", "start", "start_end", "stop_begin", "stop", "stop_end" };
        day[kKeys[i]] = msText(windows_[i]);
    }
    const auto punched = punches_.find(userId);
    // Looked up with find because a const method cannot add an entry. A time of 0 stands for not
    // punched, and then the matching punch key is left out below.
    const Punches p = punched == punches_.end() ? Punches {} : punched->second;
    day["if_punched_start"] = p.startMs ? "1" : "0";
    day["if_punched_stop"] = p.stopMs ? "1" : "0";
    if (p.startMs)
        day["start_punch"] = msText(p.startMs);
    if (p.stopMs)
        day["stop_punch"] = msText(p.stopMs);
    day["allow_phone"] = "1";
    day["latitude"] = latitude_;
    day["longitude"] = longitude_;
    day["allow_distance"] = radius_;
    day["role"] = isAdministrator(userId) ? "admin" : "user";
    return day;
}

FakeRestReply DemoAttendance::day(const std::string& userId, const FakeRestRequest& request)
{
    std::lock_guard guard(lock_);
    const Session* s = session(request);
    // The token must also have been issued to the calling user; another user's valid token is
    // refused.
    if (!s || s->userId != userId)
        return sessionRefused();
    auto steered = steering_.find(userId);
    // exchange reads the flag and clears it in one step, so just one load fails and the next is
    // answered normally. It comes after the session check, so a refused session does not use the
    // failure up.
    if (steered != steering_.end() && std::exchange(steered->second.failNextLoad, false))
        return demoRefused("500", "考勤服务暂时不可用", 500);
    // The steered day wins, then the list of rest day users, then "working". A listed user steered
    // to "working" therefore gets a normal day.
    const std::string kind = steered != steering_.end() && !steered->second.day.empty() ? steered->second.day
        : restDayUsers_.count(userId)                                                  ? "rest"
                                                                                        : "working";
    if (kind == "rest")
        return demoRefused("1032", "今天休息");
    if (kind == "unscheduled")
        return demoRefused("1010", "考勤管理员未为你排班");
    return demoOk(dayJson(userId));
}

FakeRestReply DemoAttendance::punch(const std::string& userId, const FakeRestRequest& request, bool failReport)
{
    std::lock_guard guard(lock_);
    const Session* s = session(request);
    if (!s || s->userId != userId)
        return sessionRefused();
    // A report of a failed punch needs only a valid session: it is acknowledged and nothing is
    // stored, whatever the place or time.
    if (failReport)
        return demoOk(Json::object());
    // The service judges the punch itself: the app's say is not enough.
    const double lat = std::atof(request.queryValue("latitude").c_str());
    const double lon = std::atof(request.queryValue("longitude").c_str());
    // atof turns an empty text into 0, which is a real latitude, so a missing one is refused
    // before measuring. A phone exactly at the radius is still accepted.
    if (request.queryValue("latitude").empty() || metresBetween(lat, lon, latitude_, longitude_) > radius_)
        return demoRefused("30701", "未在考勤区域，暂时不能打卡");
    const std::int64_t now = nowFor(userId);
    // This adds an entry even when the punch is refused below; its zeros still read as not
    // punched.
    Punches& p = punches_[userId];
    // Both ends are exclusive, and the middle times are not looked at. With windows at minutes
    // 480, 540, 600, 1020, 1080 and 1140, a punch at 550 counts as the start, while 600 and 700
    // are refused as outside both windows.
    if (now > windows_[0] && now < windows_[2]) {
        // The first punch of each kind stands; a second is refused and the stored time stays.
        if (p.startMs)
            return demoRefused("30702", "你已经打过上班卡了");
        p.startMs = now;
    } else if (now > windows_[3] && now < windows_[5]) {
        if (p.stopMs)
            return demoRefused("30703", "你已经打过下班卡了");
        p.stopMs = now;
    } else {
        return demoRefused("30704", "未到打卡时间");
    }
    return demoOk(Json::object());
}

// Reads steering_, so the caller must hold lock_. A user steered by 90 minutes is 5400000 ms
// ahead; one without an entry sees the real time.
std::int64_t DemoAttendance::nowFor(const std::string& userId) const
{
    const auto it = steering_.find(userId);
    return demoworld::nowMs() + (it == steering_.end() ? 0 : it->second.clockShiftMs);
}

bool DemoAttendance::isAdministrator(const std::string& userId) const
{
    const auto it = steering_.find(userId);
    // A steered role overrides the seed in both directions: "user" also takes the role from a
    // listed administrator.
    if (it != steering_.end() && !it->second.role.empty())
        return it->second.role == "admin";
    return administrators_.count(userId) > 0;
}

FakeRestReply DemoAttendance::steer(const std::string& userId, const FakeRestRequest& request, const Json& body)
{
    // The body wins over the query. Values that are no text are compared by their JSON text, so 30
    // reads as "30". An empty query value counts as not given, while an empty text in the body
    // counts as given and fails the checks below.
    auto valueOf = [&](const char* key) -> std::optional<std::string> {
        if (body.is_object() && body.contains(key)) {
            const Json& v = body[key];
            return v.is_string() ? v.get<std::string>() : v.dump();
        }
        const std::string query = request.queryValue(key);
        return query.empty() ? std::nullopt : std::optional<std::string>(query);
    };
    // Changes are made on a copy and stored only after every value has passed, so a good
    // clockMinutes sent with a bad day changes nothing.
    Steering wanted;
    {
        std::lock_guard guard(lock_);
        wanted = steering_[userId];
    }
    if (const auto minutes = valueOf("clockMinutes")) {
        char* end = nullptr;
        // `end` shows where reading stopped: "90x" leaves a rest and "x" yields no digits, and
        // both are refused. A number too large for the type comes back as the largest value, which
        // the range check catches.
        const long long value = std::strtoll(minutes->c_str(), &end, 10);
        // Up to a week either way: enough for any window, never past a day's
        // arithmetic.
        if (!end || *end != '\0' || end == minutes->c_str() || value < -10080 || value > 10080)
            return demoRefused("400", "clockMinutes: a whole number of minutes, at most a week either way");
        wanted.clockShiftMs = value * 60000;
    }
    if (const auto day = valueOf("day")) {
        if (*day != "working" && *day != "rest" && *day != "unscheduled")
            return demoRefused("400", "day: working, rest or unscheduled");
        wanted.day = *day;
    }
    if (const auto role = valueOf("role")) {
        if (*role != "admin" && *role != "user")
            return demoRefused("400", "role: admin or user");
        wanted.role = *role;
    }
    if (const auto fail = valueOf("failNextLoad")) {
        if (*fail != "1" && *fail != "0")
            return demoRefused("400", "failNextLoad: 1 or 0");
        wanted.failNextLoad = *fail == "1";
    }
    std::lock_guard guard(lock_);
    steering_[userId] = wanted;
    // Reports the whole steering now in force, including settings this call did not touch.
    return demoOk({ { "clockMinutes", wanted.clockShiftMs / 60000 }, { "day", wanted.day }, { "role", wanted.role },
                    { "failNextLoad", wanted.failNextLoad } });
}

FakeRestReply DemoAttendance::summaryPage(const FakeRestRequest& request) const
{
    bool known = false;
    {
        std::lock_guard guard(lock_);
        // Only whether a session exists is kept, because the pointer may not be used once lock_ is
        // released. The place read later is set by fromWorld before any call.
        known = session(request) != nullptr;
    }
    // A page is expected here, so the refusal is HTML with status 403 and not the JSON that the
    // other calls give.
    if (!known)
        return FakeRestReply::text("<!doctype html><meta charset=\"utf-8\"><p>页面已过期，请回到考勤重新打开</p>", 403,
                                   "text/html; charset=utf-8");
    const std::string identity = request.queryValue("identity");
    // The abnormal tab decides before the identity does. The query only picks one of these three
    // titles; its own text is not put into the page.
    const std::string title = request.queryValue("currentTab") == "abnormal" ? "异常提醒"
        : identity == "manager"                                              ? "团队考勤"
                                                                             : "我的考勤";
    // The page names where the phone is by the work place and its distance,
    // as a person reads it, rather than by its degrees.
    const Json place { { "name", placeName_ }, { "latitude", latitude_ }, { "longitude", longitude_ }, { "radius", radius_ } };
    // The script asks the app for the position through a bridge-js address and gets it in
    // qrbLocation as "latitude;longitude" with status 0; otherwise it asks again after 3 seconds.
    // Its metres function repeats metresBetween, so the two must change together. Distances from
    // 1000 metres are shown in kilometres: 1234 becomes 1.2. The place goes in as JSON, which the
    // script reads as an object literal.
    std::string page = R"(<!doctype html><html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width">
<title>)" + title + R"(</title>
<style>
body { font-family: "WenQuanYi Micro Hei", sans-serif; margin: 0; background: #f5f5f5; color: #333; }
header { background: #6ace81; color: #fff; padding: 18px 16px 18px 56px; font-size: 20px; }
.card { background: #fff; margin: 12px; border-radius: 8px; padding: 14px 16px; }
.label { color: #888; font-size: 13px; }
.value { font-size: 18px; margin-top: 4px; }
</style></head><body>
<header>)" + title + R"(</header>
<div class="card"><div class="label">当前位置</div><div class="value" id="where">正在获取位置…</div><div class="label" id="near"></div></div>
<div class="card"><div class="label">本月出勤</div><div class="value">21 天，迟到 1 次，早退 0 次</div></div>
<script>
var place = )" + place.dump() + R"(;
function metres(lat1, lon1, lat2, lon2) {
  var k = Math.PI / 180, dLat = (lat2 - lat1) * k, dLon = (lon2 - lon1) * k * Math.cos((lat1 + lat2) / 2 * k);
  return 6371008.8 * Math.sqrt(dLat * dLat + dLon * dLon);
}
function qrbLocation(status, result, message) {
  var where = document.getElementById('where'), near = document.getElementById('near');
  var at = status === 0 ? String(result).split(';').map(parseFloat) : [];
  if (at.length !== 2 || isNaN(at[0]) || isNaN(at[1])) {
    where.textContent = status === 0 ? '位置不明' : message;
    near.textContent = '';
    setTimeout(askLocation, 3000);
    return;
  }
  var m = Math.round(metres(at[0], at[1], place.latitude, place.longitude));
  var far = m >= 1000 ? (m / 1000).toFixed(1) + ' 公里' : m + ' 米';
  var inside = m <= place.radius;
  where.textContent = inside ? place.name + '附近' : '距' + place.name + ' ' + far;
  near.textContent = inside ? '在考勤范围内，距' + place.name + '约 ' + far : '不在考勤范围内';
}
function askLocation() {
  var call = { functionname: 'getLocation', args: JSON.stringify({ callbackFunction: 'qrbLocation' }) };
  window.location.href = 'bridge-js://invoke?' + encodeURIComponent(JSON.stringify(call));
}
askLocation();
</script></body></html>)";
    return FakeRestReply::text(std::move(page), 200, "text/html; charset=utf-8");
}

void readAttendanceSeed(demoworld::Seed& seed, DemoWorld::State& state)
{
    // Without this key attendance stays null, and the routes then answer 404.
    if (!seed.json.contains("attendance"))
        return;
    std::string error;
    state.attendance = DemoAttendance::fromWorld(seed.json, seed.startMs, error);
    // The error texts are written to follow the section's name, as in "is no object".
    if (!state.attendance)
        demoworld::fail("attendance", error);
}

void addAttendanceRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    // Wraps a handler so that attendance is looked up on each call. The local shared_ptr keeps the
    // object alive until the answer is built, which makes passing a plain reference enough.
    auto with = [service](auto answer) {
        return [service, answer](const DemoCall& c) {
            const auto attendance = service.world.attendance();
            if (!attendance)
                return demoRefused("404", "演示世界没有考勤");
            return answer(*attendance, c);
        };
    };
    routes.add("GET", "kaoqin/api/portal/qrb_app",
        with([](DemoAttendance& a, const DemoCall& c) { return a.token(c.userId); }));
    routes.add("GET", "kaoqin/api/interval/now",
        with([](DemoAttendance& a, const DemoCall& c) { return a.day(c.userId, c.request); }));
    routes.add("GET", "kaoqin/api/punch/do",
        with([](DemoAttendance& a, const DemoCall& c) { return a.punch(c.userId, c.request, false); }));
    // Shares punch with the route above; only the flag tells that the app reports a failure.
    routes.add("GET", "kaoqin/api/punch/do_fail",
        with([](DemoAttendance& a, const DemoCall& c) { return a.punch(c.userId, c.request, true); }));
    routes.add("POST", "demo/attendance",
        with([](DemoAttendance& a, const DemoCall& c) { return a.steer(c.userId, c.request, c.body); }));
    routes.open("kaoqin/summary.html");
    // Judged by the company_id and access_token in its query alone; the calling user is not
    // compared as in day and punch.
    routes.add("GET", "kaoqin/summary.html",
        with([](DemoAttendance& a, const DemoCall& c) { return a.summaryPage(c.request); }));
}

std::shared_ptr<DemoAttendance> DemoWorld::attendance() const
{
    // Copies the pointer under the world's lock; the object then guards its own changing state
    // with lock_.
    return state_->withLock([](const State& s) { return s.attendance; });
}

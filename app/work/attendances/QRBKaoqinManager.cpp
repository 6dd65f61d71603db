/*
 * Runs a punch from the user's token to the recorded result. requestWithApi obtains a service
 * session when needed, and the token reply also starts the clock used to judge times.
 * requestCurrentCheckinThenDo stores the day, its place and the display mode, which the judging
 * methods read together with the device's position. checkinForCheckIn loads a missing or outdated
 * day, judges it, then either sends the punch or ends with the refusal. Replies hold the manager
 * weakly, so most completions are dropped once it is gone.
 */
#include "work/attendances/QRBKaoqinManager.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/categories/CalendarAdditions.h"
#include "SDK/categories/StringAdditions.h"
#include "SDK/categories/StringToNumber.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/DeviceClock.h"
#include "platform/foundation/Reachability.h"
#include "platform/net/QueryEncoding.h"
#include "work/attendances/QRBCoordinate2D.h"
#include "work/attendances/QRBKaoqinReachabilityManager.h"

namespace {

// An absent status stays absent, so it compares unequal to the service codes tested later.
std::optional<std::int64_t> statusNumber(const std::optional<std::string>& status)
{
    if (!status)
        return std::nullopt;
    return longLongValue(*status);
}

// The request limit runs in real time, whatever clock the loop keeps.
double realSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string upperCased(std::string text)
{
    // The lambda takes unsigned char because std::toupper is undefined for negative values other
    // than EOF, which a plain char may hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

} // namespace

std::shared_ptr<QRBKaoqinManager> QRBKaoqinManager::managerWithLocationSource(
    std::weak_ptr<QRBKaoqinLocationSource> source)
{
    // The constructor is private, so std::make_shared cannot reach it. The object must be owned by
    // a shared_ptr, because the requests rely on weak_from_this.
    return std::shared_ptr<QRBKaoqinManager>(new QRBKaoqinManager(std::move(source)));
}

QRBKaoqinManager::QRBKaoqinManager(std::weak_ptr<QRBKaoqinLocationSource> source)
    : locationSource_(std::move(source))
{
    // The service keeps a session of its own: when it refuses that session
    // the user's sign-in is not at stake.
    QZClient::instance().addSeparateSessionPath(kApiPrefix);
    platform::Reachability::shared().startNotifier();
}

// --- Session ---

std::optional<double> QRBKaoqinManager::kaoqinCurrentDate() const
{
    if (!serverTimeAtReply_)
        return std::nullopt;
    // With a server time of 1000 stored at monotonic second 50, a call at monotonic second 80
    // gives 1030.
    return *serverTimeAtReply_ + (platform::DeviceClock::monotonicSeconds() - monotonicAtReply_);
}

void QRBKaoqinManager::setKaoqinCurrentDate(std::optional<double> date)
{
    // Both readings must be taken together, as their difference is what runs the clock. Setting no
    // date makes the session incomplete, so the next requestWithApi renews it.
    serverTimeAtReply_ = date;
    monotonicAtReply_ = platform::DeviceClock::monotonicSeconds();
}

Json QRBKaoqinManager::currentReachabilityInfo() const
{
    // Stays invalid, and is sent that way, when the source is gone or has no position yet.
    platform::CLLocationCoordinate2D position = platform::kCLLocationCoordinate2DInvalid;
    if (auto source = locationSource_.lock()) {
        position = source->currentLocation();
        // The day's place is BD-09 and the service compares the two as they
        // come: a position in another datum would be off by hundreds of
        // metres, so it goes in Baidu's datum too.
        if (platform::CLLocationCoordinate2DIsValid(position))
            position = QRBCoordinate2D::convertLocation(position, source->currentMapType(), LocationSourceBaidu);
    }
    // Read once so that the four on/off facts describe the same moment; a masked non-zero bit
    // converts to true and is sent as "on".
    const unsigned bits = QRBKaoqinReachabilityManager::currentReachability();
    return Json {
        { "longitude", position.longitude },
        { "latitude", position.latitude },
        { "gps", onOffValue(bits & QRBKaoqinReachabilityManager::kLocationServicesOn) },
        { "wifi", onOffValue(bits & QRBKaoqinReachabilityManager::kWiFi) },
        { "cellular_data", onOffValue(bits & QRBKaoqinReachabilityManager::kCellular) },
        { "location", onOffValue(bits & QRBKaoqinReachabilityManager::kLocationAuthorized) },
        { "type", "ios" },
        { "device_id", upperCased(platform::Device::current().identifierForVendor().value_or("")) },
    };
}

bool QRBKaoqinManager::sessionIsComplete() const
{
    // The clock counts as part of the session: without it a day could be loaded but no punch time
    // could be judged.
    return !companyId_.empty() && !accessToken_.empty() && serverTimeAtReply_.has_value();
}

void QRBKaoqinManager::renewTokenAndTimeThenDo(RenewCompletion completion)
{
    const std::string userToken = QZClient::instance().accessToken();
    // With no signed-in user the completion runs at once, before this method returns, so callers
    // must have their own state ready beforehand.
    if (userToken.empty()) {
        if (completion)
            completion(std::string(kNetworkFailedMessage));
        return;
    }
    // Whoever asks while a token request is under way waits for that one,
    // unless it was made for a user who has since gone: its reply never
    // comes, and neither do the calls that waited for it.
    if (!renewWaiters_.empty() && renewingForToken_ != userToken)
        renewWaiters_.clear();
    // The caller is queued before the size is tested: a size of 1 means it is the first and must
    // send the request, while a larger size means a request is already on its way. An empty
    // completion is queued too, because it still has to mark that request.
    renewWaiters_.push_back(std::move(completion));
    if (renewWaiters_.size() > 1)
        return;
    renewingForToken_ = userToken;
    std::weak_ptr<QRBKaoqinManager> weak = weak_from_this();
    QZClient::instance().requestWithAPI(kTokenApi, ApiRequestMethod::GET, Json { { "access_token", userToken } },
        [weak](const Json& data, const std::optional<std::string>&, const std::optional<std::string>&) {
            auto self = weak.lock();
            if (!self)
                return;
            const std::string token = jsonStringAtPath(data, "access_token");
            const std::string company = jsonStringAtPath(data, "company_id");
            const std::string timestamp = jsonStringAtPath(data, "timestamp");
            std::optional<std::string> message;
            // The three values are accepted together or not at all, so a partial reply cannot mix
            // an old company with a new token; the fields then keep what they held.
            if (!token.empty() && !company.empty() && !timestamp.empty()) {
                self->accessToken_ = token;
                self->companyId_ = company;
                self->setKaoqinCurrentDate(date(timestamp));
                self->role_ = QRBKaoqinCheckin::roleFromDict(data);
            } else {
                message = kNetworkFailedMessage;
            }
            // The list is taken out and left empty before the waiters run, because a waiter may
            // ask for another renewal. That would add to the vector being walked, and a list that
            // was not empty would make the new caller wait for a request nobody sent.
            auto waiters = std::move(self->renewWaiters_);
            self->renewWaiters_.clear();
            for (auto& waiter : waiters)
                if (waiter)
                    waiter(message);
        });
}

void QRBKaoqinManager::requestWithApi(const std::string& api, ApiRequestMethod type, const Json& param,
                                      ApiCompletion block)
{
    // The failure is given in the same form as a service error, with absent data, a message and
    // status "1", so callers need one error path.
    if (api.empty()) {
        if (block)
            block(jsonAbsent(), std::string(kNetworkFailedMessage), std::string("1"));
        return;
    }
    std::weak_ptr<QRBKaoqinManager> weak = weak_from_this();
    // A refused session is renewed once and the call tried once more; a
    // second refusal reaches the caller.
    ApiCompletion retryOnRefusal = [weak, api, type, param, block](const Json& data,
                                       const std::optional<std::string>& message,
                                       const std::optional<std::string>& status) {
        auto self = weak.lock();
        if (!self)
            return;
        // An absent status also differs from "401", so an offline answer goes straight to the
        // caller without a renewal.
        if (status != "401") {
            if (block)
                block(data, message, status);
            return;
        }
        // Clearing the token makes the session incomplete, so calls made in the meantime join the
        // renewal instead of going out with the refused token. The company id and the clock stay,
        // and punch times can still be judged.
        self->accessToken_.clear();
        self->renewTokenAndTimeThenDo([weak, api, type, param, block](const std::optional<std::string>& renewal) {
            auto self = weak.lock();
            if (!self)
                return;
            if (renewal) {
                if (block)
                    block(jsonAbsent(), renewal, std::string("1"));
                return;
            }
            // Sends with the caller's own block rather than retryOnRefusal; that is what limits
            // the retry to one.
            self->sendRequest(api, type, param, block);
        });
    };
    if (sessionIsComplete()) {
        sendRequest(api, type, param, std::move(retryOnRefusal));
        return;
    }
    // No session yet, so one is fetched first. The call then goes out with retryOnRefusal, which
    // means that even a token just obtained may be renewed once if the service refuses it.
    renewTokenAndTimeThenDo([weak, api, type, param, retryOnRefusal, block](const std::optional<std::string>& renewal) {
        auto self = weak.lock();
        if (!self)
            return;
        if (renewal) {
            if (block)
                block(jsonAbsent(), renewal, std::string("1"));
            return;
        }
        self->sendRequest(api, type, param, retryOnRefusal);
    });
}

void QRBKaoqinManager::sendRequest(const std::string& api, ApiRequestMethod type, const Json& param,
                                   ApiCompletion block)
{
    // Checked again here because a renewal's waiters run one after another, and an earlier one may
    // have changed the session.
    if (accessToken_.empty() || companyId_.empty()) {
        if (block)
            block(jsonAbsent(), std::string(kNetworkFailedMessage), std::string("1"));
        return;
    }
    std::string path = std::string(kApiPrefix) + api;
    // Works on a copy, so the session fields added below do not reach the caller's object;
    // anything but an object becomes an empty one.
    Json params = param.is_object() ? param : Json::object();
    if (type == ApiRequestMethod::POST) {
        // The body is the caller's; the session travels in the query, each
        // value encoded so that no character of it can end or add a field.
        path += path.find('?') == std::string::npos ? "?" : "&";
        path += "access_token=" + platform::percentEncode(accessToken_)
            + "&company_id=" + platform::percentEncode(companyId_);
    } else {
        // For other methods the session joins the parameters, replacing entries of the same names.
        params["access_token"] = accessToken_;
        params["company_id"] = companyId_;
    }
    apiRequest(path, type, params, std::move(block));
}

// --- The day ---

void QRBKaoqinManager::requestCurrentCheckinThenDo(DayCompletion completion)
{
    std::weak_ptr<QRBKaoqinManager> weak = weak_from_this();
    // Counted before the request is made, since requestWithApi can fail and run the reply below
    // before it returns.
    ++loadsInFlight_;
    lastLoadStart_ = realSeconds();
    requestWithApi("interval/now", ApiRequestMethod::GET, Json::object(),
        [weak, completion = std::move(completion)](const Json& data, const std::optional<std::string>& message,
                                                   const std::optional<std::string>& status) {
            auto self = weak.lock();
            if (!self)
                return;
            // Happens just for replies that arrive; a dropped one leaves the count above zero,
            // which is why dayNeedsReload also looks at the time of the last start.
            --self->loadsInFlight_;
            self->checkinList_ = QRBKaoqinCheckin::fromDict(data);
            // The place is kept in step with the day, so a reply without a day also removes the
            // previous place.
            self->location_ = self->checkinList_ ? self->checkinList_->location() : nullptr;
            // A reply without a dictionary says nothing of the role, so the last known one is
            // kept.
            if (data.is_object())
                self->role_ = QRBKaoqinCheckin::roleFromDict(data);
            std::optional<std::string> shownMessage = message;
            std::optional<std::string> shownStatus = status;
            const auto number = statusNumber(status);
            // These two codes are answers about today, not failures: 1010 means not scheduled and
            // 1032 a rest day. The caller gets status "0" and no message, with no day, and the
            // display mode tells the two apart. It also makes checkinListHasArrived true, so the
            // next punch does not load again for want of a day.
            if (number == 1010 || number == 1032) {
                self->checkinList_ = nullptr;
                self->location_ = nullptr;
                self->checkinDisplayMode_ = number == 1010 ? kDisplayNotScheduled : kDisplayRestDay;
                shownMessage.reset();
                shownStatus = "0";
            } else {
                self->checkinDisplayMode_ = kDisplayNormal;
            }
            // Set after failed loads as well; it stays empty while the service's clock is unknown.
            self->loadedAt_ = self->kaoqinCurrentDate();
            if (completion)
                completion(self->checkinList_, self->location_, shownMessage, shownStatus);
        });
}

bool QRBKaoqinManager::dayNeedsReload() const
{
    const auto now = kaoqinCurrentDate();
    // Without a clock or an earlier load there is nothing to compare, so no reload is asked for.
    if (!now || !loadedAt_)
        return false;
    // A load under way brings the new day; one that never answered (its
    // reply dropped) stops holding the next back after the request limit.
    if (loadsInFlight_ > 0 && realSeconds() - lastLoadStart_ < kLoadPatienceSeconds)
        return false;
    if (!Calendar::defaultCalendar().isDateInSameDayAsDate(loadedAt_, now))
        return true;
    if (checkinList_ && checkinList_->stopEndDate()) {
        const double lastWindowEnd = *checkinList_->stopEndDate();
        // Asks for a reload when the window's end lies between the load and now. With an end at
        // 18:00 and a load at 09:00, 18:01 gives true; after a reload at 18:01 the first test
        // fails, so the screen does not reload again and again.
        return *loadedAt_ <= lastWindowEnd && *now > lastWindowEnd;
    }
    return false;
}

// --- Judging ---

unsigned QRBKaoqinManager::checkinStatus() const
{
    if (!checkinList_)
        return kNoDay;
    return validateCheckinForAllPossibleTargets({ checkinList_ });
}

unsigned QRBKaoqinManager::validateCheckinForAllPossibleTargets(
    const std::vector<std::shared_ptr<QRBKaoqinCheckin>>& days) const
{
    // The first day in the list is the one judged; an empty list or a null first entry counts as
    // no day.
    if (days.empty() || !days.front())
        return kNoDay;
    const QRBKaoqinCheckin& day = *days.front();
    // The time check yields one bit, the place check one or none. In the start window but outside
    // the area gives 2 | 512 = 514, so later code can see both facts.
    return validateCheckinTime(day) | validateCheckinSpace(day) | (day.allowPhone() ? 0u : kPhoneNotAllowed);
}

unsigned QRBKaoqinManager::validateCheckinTime(const QRBKaoqinCheckin& day) const
{
    const auto now = kaoqinCurrentDate();
    // Without the service's clock no window can be matched, and kTimeUnmatched refuses the punch.
    if (!now)
        return kTimeUnmatched;
    // A comparison with an absent date is false, so a day lacking a boundary skips the intervals
    // that use it and may end at kTimeUnmatched.
    const auto before = [&](QRBKaoqinCheckin::Date d) { return d && *now < *d; };
    const auto after = [&](QRBKaoqinCheckin::Date d) { return d && *now > *d; };
    const auto between = [&](QRBKaoqinCheckin::Date a, QRBKaoqinCheckin::Date b) { return after(a) && before(b); };
    // The tests run through the day in order and the first match decides. With a start window of
    // 08:00 to 10:00, a stop window of 17:00 to 20:00 and a stop time of 18:00, 12:00 gives
    // kBetweenWindows, 17:30 kLeavingEarly and 18:30 kInStopWindow. A punch already made turns its
    // window's result into an already-checked bit.
    if (before(day.startBeginDate()))
        return kBeforeStartWindow;
    if (between(day.startBeginDate(), day.startEndDate()))
        return day.startChecked() ? kStartAlreadyChecked : kInStartWindow;
    if (between(day.startEndDate(), day.stopBeginDate()))
        return kBetweenWindows;
    if (between(day.stopBeginDate(), day.stopDate()))
        return day.stopChecked() ? kStopAlreadyChecked : kLeavingEarly;
    if (between(day.stopDate(), day.stopEndDate()))
        return day.stopChecked() ? kStopAlreadyChecked : kInStopWindow;
    if (after(day.stopEndDate()))
        return day.stopChecked() ? kStopAlreadyChecked : kAfterStopWindow;
    return kTimeUnmatched;
}

unsigned QRBKaoqinManager::validateCheckinSpace(const QRBKaoqinCheckin& day) const
{
    constexpr unsigned kNeeded = QRBKaoqinReachabilityManager::kLocationAuthorized
        | QRBKaoqinReachabilityManager::kLocationServicesOn;
    // Both bits are required: permission for the app is no use while location services are off,
    // nor the reverse. This comes first so that a missing permission is reported as such and not
    // as being outside the area.
    if ((QRBKaoqinReachabilityManager::gpsRechability() & kNeeded) != kNeeded)
        return kNoLocationPermission;
    auto source = locationSource_.lock();
    if (!source)
        return kOutsideArea;
    const auto position = source->currentLocation();
    if (!platform::CLLocationCoordinate2DIsValid(position))
        return kOutsideArea;
    // A day that names no usable place (or a distance that cannot be
    // measured) proves nothing about where the user is.
    const auto place = day.location();
    if (!QRBKaoqinLocation::qrb_isValid(place))
        return kOutsideArea;
    // The position is passed in its own datum together with the source's code, so it must not be
    // converted beforehand; the place is in BD-09.
    const double distance = QRBCoordinate2D::distanceBetweenCoordinate(position, source->currentMapType(),
                                                                       place->location(), LocationSourceBaidu);
    // A NaN distance would compare false with the radius and so count as inside, hence the finite
    // test. The edge belongs to the area: with a radius of 200, a distance of 200 passes and 200.5
    // does not.
    if (!std::isfinite(distance) || distance > place->allowedRadius())
        return kOutsideArea;
    return 0;
}

bool QRBKaoqinManager::checkinStatusIsSuccess(unsigned status)
{
    // At least one of the three permitted bits must be set and no other. Status 2 succeeds; 514
    // keeps 512 after the mask and fails. Leaving early is permitted.
    return status != 0 && (status & ~(kInStartWindow | kLeavingEarly | kInStopWindow)) == 0;
}

bool QRBKaoqinManager::shouldSendCheckinFailRequestForCheckinStatus(unsigned status)
{
    // Looks for the place bits whatever else is set, so 8 | 512 = 520 is reported even though the
    // text shown for it is about the time.
    return (status & (kNoLocationPermission | kOutsideArea)) != 0;
}

std::optional<std::string> QRBKaoqinManager::errorMessageForCheckinResult(unsigned status) const
{
    // The order of these tests decides which reason the user sees when several bits are set: 520
    // gives the time text, not the area text. A status holding just permitted bits falls through
    // to no message.
    if (status & kNoDay) {
        // checkinStatus returns kNoDay on its own, so the reason has to come from the display
        // mode; the default covers a day that failed to load.
        switch (checkinDisplayMode_) {
        case kDisplayNotScheduled:
            return std::string("考勤管理员未为你排班，请联系考勤管理员");
        case kDisplayRestDay:
            return std::string("休息日，不用打卡");
        default:
            return std::string("打卡失败，请退出重试");
        }
    }
    if (status & kPhoneNotAllowed)
        return std::string("考勤管理员未启用手机打卡功能，请联系考勤管理员");
    if (status & (kBeforeStartWindow | kBetweenWindows | kAfterStopWindow))
        return std::string("未到打卡时间");
    if (status & kStopAlreadyChecked)
        return std::string("你已经打过下班卡了");
    if (status & kStartAlreadyChecked)
        return std::string("你已经打过上班卡了");
    if (status & kNoLocationPermission)
        return std::string("获得不到定位权限");
    if (status & kOutsideArea)
        return std::string("未在考勤区域，暂时不能打卡");
    if (status & kTimeUnmatched)
        return std::string("打卡失败，请退出重试");
    return std::nullopt;
}

// --- Punching ---

void QRBKaoqinManager::checkinForCheckIn(std::shared_ptr<QRBKaoqinCheckin> day, PunchCompletion completion)
{
    // Passing false allows the punch one load of the day.
    punch(std::move(day), false, std::move(completion));
}

void QRBKaoqinManager::punch(std::shared_ptr<QRBKaoqinCheckin> day, bool loadedForThisPunch,
                             PunchCompletion completion)
{
    // A day that never arrived, or one that went out of date while the
    // screen stayed open (past midnight), is loaded first, once: a load
    // that brings no day ends in the judgement of no day.
    if (!loadedForThisPunch && (!checkinListHasArrived() || dayNeedsReload())) {
        std::weak_ptr<QRBKaoqinManager> weak = weak_from_this();
        requestCurrentCheckinThenDo([weak, completion](const std::shared_ptr<QRBKaoqinCheckin>& loaded,
                                        const std::shared_ptr<QRBKaoqinLocation>&,
                                        const std::optional<std::string>& message,
                                        const std::optional<std::string>& status) {
            auto self = weak.lock();
            if (!self)
                return;
            // A message means the load failed, and the punch ends with it. A rest day or an
            // unscheduled day arrives without one and goes on to be judged, which gives its own
            // text.
            if (message) {
                if (completion)
                    completion(loaded, message, status);
                return;
            }
            // Passing true keeps the second pass from loading again, so the recursion ends after
            // one step even if no day came.
            self->punch(loaded, true, completion);
        });
        return;
    }
    // The judgement uses the stored checkinList_, not the day argument, which is carried along to
    // be handed back to the completion.
    if (canDoCheckinForNow())
        sendCheckinRequestForCheckin(std::move(day), std::move(completion));
    else
        handleLocalCheckinFailureForCheckin(std::move(day), std::move(completion));
}

void QRBKaoqinManager::sendCheckinRequestForCheckin(std::shared_ptr<QRBKaoqinCheckin> day,
                                                    PunchCompletion completion)
{
    std::weak_ptr<QRBKaoqinManager> weak = weak_from_this();
    // The request carries the device's facts, gathered at this moment, and no reference to the
    // day.
    requestWithApi("punch/do", ApiRequestMethod::GET, currentReachabilityInfo(),
        [weak, day, completion](const Json&, const std::optional<std::string>& message,
                                const std::optional<std::string>& status) {
            auto self = weak.lock();
            if (!self)
                return;
            // Only the service's "0" says the punch was recorded; no status
            // at all (the offline answer) is a failure like any other.
            if (status != "0") {
                // A missing message or status is filled in, so a failed punch reaches the
                // completion with both.
                if (completion)
                    completion(day, message ? message : std::optional<std::string>(kNetworkFailedMessage),
                               status ? status : std::optional<std::string>("1"));
                return;
            }
            // The punch is recorded whatever the reload brings: the user is
            // told so, and a failed reload leaves no day, which the screen
            // shows with its tap-to-refresh cover.
            self->requestCurrentCheckinThenDo([weak, day, completion](const std::shared_ptr<QRBKaoqinCheckin>& loaded,
                                                  const std::shared_ptr<QRBKaoqinLocation>&,
                                                  const std::optional<std::string>&,
                                                  const std::optional<std::string>&) {
                if (!weak.lock())
                    return;
                // When the reload brings no day, the one held before the punch is returned, so it
                // does not yet show the new punch.
                if (completion)
                    completion(loaded ? loaded : day, std::nullopt, std::string("0"));
            });
        });
}

void QRBKaoqinManager::handleLocalCheckinFailureForCheckin(std::shared_ptr<QRBKaoqinCheckin> day,
                                                           PunchCompletion completion)
{
    // Taken once and reused, so the text, the number and the decision to report agree even if the
    // clock crosses a window meanwhile.
    const unsigned status = checkinStatus();
    const auto text = errorMessageForCheckinResult(status);
    // The whole set of bits goes out as one decimal number, such as "520" for between windows and
    // outside the area.
    const std::string statusText = std::to_string(status);
    if (!shouldSendCheckinFailRequestForCheckinStatus(status)) {
        if (completion)
            completion(day, text, statusText);
        return;
    }
    std::weak_ptr<QRBKaoqinManager> weak = weak_from_this();
    // The report's own outcome is ignored: the user gets the local refusal whether or not it was
    // delivered, but not before the report has ended.
    sendCheckinFailRequestForCheckin(day, status,
        [weak, day, text, statusText, completion](const std::optional<std::string>&, const std::optional<std::string>&) {
            if (!weak.lock())
                return;
            if (completion)
                completion(day, text, statusText);
        });
}

void QRBKaoqinManager::sendCheckinFailRequestForCheckin(std::shared_ptr<QRBKaoqinCheckin>, unsigned,
                                                        FailReportCompletion completion)
{
    // Sends the same facts as a real punch, freshly gathered, to a different call.
    requestWithApi("punch/do_fail", ApiRequestMethod::GET, currentReachabilityInfo(),
        [completion](const Json&, const std::optional<std::string>& message, const std::optional<std::string>& status) {
            // No weak pointer is needed here, as the manager is not touched and requestWithApi
            // drops replies that arrive after it is gone.
            if (completion)
                completion(message, status);
        });
}

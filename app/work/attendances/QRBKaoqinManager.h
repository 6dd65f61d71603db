#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SDK/NetClient/ApiTypes.h"
#include "work/attendances/QRBKaoqinCheckin.h"
#include "work/attendances/QRBKaoqinLocation.h"
#include "work/attendances/QRBKaoqinLocationSource.h"

// The punch clock's side of the attendance service: its own session (a token
// and company id exchanged for the user's token, and the service's clock),
// today's day, the judgement of a punch against the day's windows and place,
// and the punch itself. One per punch-clock screen. Main thread only; replies
// that come after the manager is gone do nothing.
class QRBKaoqinManager : public std::enable_shared_from_this<QRBKaoqinManager> {
public:
    // The punch status: a set of these bits.
    enum CheckinStatus : unsigned {
        kBeforeStartWindow = 1,
        kInStartWindow = 2,
        kStartAlreadyChecked = 4,
        kBetweenWindows = 8,
        kLeavingEarly = 16,
        kInStopWindow = 32,
        kStopAlreadyChecked = 64,
        kAfterStopWindow = 128,
        kNoLocationPermission = 256,
        kOutsideArea = 512,
        kNoDay = 1024,
        kPhoneNotAllowed = 2048,
        kTimeUnmatched = 4096,
    };
    // What the service said of today besides a day.
    enum DisplayMode : unsigned { kDisplayNormal = 0, kDisplayNotScheduled = 1, kDisplayRestDay = 2 };

    using RenewCompletion = std::function<void(const std::optional<std::string>& message)>;
    using DayCompletion = std::function<void(const std::shared_ptr<QRBKaoqinCheckin>& day,
        const std::shared_ptr<QRBKaoqinLocation>& location, const std::optional<std::string>& message,
        const std::optional<std::string>& status)>;
    using PunchCompletion = std::function<void(const std::shared_ptr<QRBKaoqinCheckin>& day,
        const std::optional<std::string>& message, const std::optional<std::string>& status)>;
    using FailReportCompletion = std::function<void(const std::optional<std::string>& message,
        const std::optional<std::string>& status)>;

    static std::shared_ptr<QRBKaoqinManager> managerWithLocationSource(std::weak_ptr<QRBKaoqinLocationSource> source);
    QRBKaoqinManager(const QRBKaoqinManager&) = delete;
    QRBKaoqinManager& operator=(const QRBKaoqinManager&) = delete;

    // --- Session (held only in memory, for the manager's life) ---
    const std::string& access_token() const { return accessToken_; }
    const std::string& company_id() const { return companyId_; }
    unsigned role() const { return role_; }
    // The service's clock: its time at the last token reply, run on by the
    // device's monotonic clock, so that the user setting the device's date
    // moves nothing. Nothing before the first token reply.
    std::optional<double> kaoqinCurrentDate() const;
    void setKaoqinCurrentDate(std::optional<double> date);
    // The facts sent with a punch (position in BD-09, the datum of the day's
    // place, which the service compares it with).
    Json currentReachabilityInfo() const;

    // --- Requests (QRBKaoqinManager(Request)) ---
    // A new session; concurrent callers share one token request. The
    // completion gets no message on success, "网络请求失败" otherwise.
    void renewTokenAndTimeThenDo(RenewCompletion completion);
    // Every call of the service: renews the session first when incomplete,
    // and once more (retrying once) when the service refuses the session
    // with HTTP 401.
    void requestWithApi(const std::string& api, ApiRequestMethod type, const Json& param, ApiCompletion block);

    // --- The day ---
    void requestCurrentCheckinThenDo(DayCompletion completion);
    bool checkinListHasArrived() const { return checkinList_ != nullptr || checkinDisplayMode_ != kDisplayNormal; }
    std::shared_ptr<QRBKaoqinCheckin> checkinList() const { return checkinList_; }
    std::shared_ptr<QRBKaoqinLocation> location() const { return location_; }
    unsigned checkinDisplayMode() const { return checkinDisplayMode_; }
    // True once when the loaded day went out of date since it was loaded:
    // the service's clock passed the day's last window, or the calendar day
    // (the app calendar's zone) ended. The screen reloads then.
    bool dayNeedsReload() const;

    // --- Judging ---
    unsigned checkinStatus() const;
    unsigned validateCheckinForAllPossibleTargets(const std::vector<std::shared_ptr<QRBKaoqinCheckin>>& days) const;
    unsigned validateCheckinTime(const QRBKaoqinCheckin& day) const;
    unsigned validateCheckinSpace(const QRBKaoqinCheckin& day) const;
    bool canDoCheckinForNow() const { return checkinStatusIsSuccess(checkinStatus()); }
    static bool checkinStatusIsSuccess(unsigned status);
    bool shouldSendCheckinFailRequest() const { return shouldSendCheckinFailRequestForCheckinStatus(checkinStatus()); }
    static bool shouldSendCheckinFailRequestForCheckinStatus(unsigned status);
    std::optional<std::string> errorMessageForCheckinResult(unsigned status) const;
    static std::string onOffValue(bool on) { return on ? "on" : "off"; }

    // --- Punching ---
    // The punch the screen makes: loads the day first when none has arrived
    // (once), sends "punch/do" when the judgement allows it, otherwise ends
    // with the refusal's text (reporting a refusal about the place with
    // "punch/do_fail" first).
    void checkinForCheckIn(std::shared_ptr<QRBKaoqinCheckin> day, PunchCompletion completion);
    void sendCheckinRequestForCheckin(std::shared_ptr<QRBKaoqinCheckin> day, PunchCompletion completion);
    void handleLocalCheckinFailureForCheckin(std::shared_ptr<QRBKaoqinCheckin> day, PunchCompletion completion);
    void sendCheckinFailRequestForCheckin(std::shared_ptr<QRBKaoqinCheckin> day, unsigned failReason,
                                          FailReportCompletion completion);

    static constexpr const char* kApiPrefix = "kaoqin/api/";
    static constexpr const char* kTokenApi = "kaoqin/api/portal/qrb_app";
    static constexpr const char* kNetworkFailedMessage = "网络请求失败";
    static constexpr double kLoadPatienceSeconds = 90;

private:
    explicit QRBKaoqinManager(std::weak_ptr<QRBKaoqinLocationSource> source);
    void sendRequest(const std::string& api, ApiRequestMethod type, const Json& param, ApiCompletion block);
    void punch(std::shared_ptr<QRBKaoqinCheckin> day, bool loadedForThisPunch, PunchCompletion completion);
    bool sessionIsComplete() const;

    std::weak_ptr<QRBKaoqinLocationSource> locationSource_;
    std::string accessToken_;
    std::string companyId_;
    unsigned role_ = 0;
    std::shared_ptr<QRBKaoqinCheckin> checkinList_;
    std::shared_ptr<QRBKaoqinLocation> location_;
    unsigned checkinDisplayMode_ = kDisplayNormal;
    // The service's time at the last token reply, and the monotonic clock's.
    std::optional<double> serverTimeAtReply_;
    double monotonicAtReply_ = 0;
    // Callers waiting for the token request under way.
    std::vector<RenewCompletion> renewWaiters_;
    // The user's token that request was made with: the client drops a reply
    // to an earlier user, so a request for another token is never waited on.
    std::string renewingForToken_;
    // The service's time when the day was last loaded, and the loads under
    // way (a day is not out of date while its reload is coming).
    std::optional<double> loadedAt_;
    int loadsInFlight_ = 0;
    double lastLoadStart_ = 0;
};

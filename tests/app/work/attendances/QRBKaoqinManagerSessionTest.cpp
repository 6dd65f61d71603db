/*
 * Checks how the manager gets, attaches and renews its session with the attendance service, by
 * calling requestWithApi directly and reading the recorded requests. The user's token is traded at
 * portal/qrb_app for a session token, a company id and a timestamp; the call that needed them is
 * sent afterwards, and later calls reuse them until the service refuses the session. The timestamp
 * also starts the manager's own clock. Calls are started with call() and finished with wait(), so
 * several can be under way at once.
 */
#include "AttendanceFixture.h"

#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/JsonAccess.h"

class QRBKaoqinManagerSessionTest : public AttendanceFixture {
protected:
    struct Reply {
        bool done = false;
        Json data;
        std::optional<std::string> message;
        std::optional<std::string> status;
    };
    // Starts the request and returns at once. The callback holds its own share of the Reply, so an
    // answer that comes after the test has given up still writes to live memory.
    std::shared_ptr<Reply> call(const std::string& api, ApiRequestMethod type, const Json& params = Json::object())
    {
        auto reply = std::make_shared<Reply>();
        manager->requestWithApi(api, type, params, [reply](const Json& data, const std::optional<std::string>& message,
                                                       const std::optional<std::string>& status) {
            *reply = { true, data, message, status };
        });
        return reply;
    }
    // The ASSERT leaves only this helper: on a timeout the failure is recorded and the calling
    // test carries on with an unfilled Reply.
    void wait(const std::shared_ptr<Reply>& reply) { ASSERT_TRUE(testsupport::runUntil([&] { return reply->done; })); }
};

TEST_F(QRBKaoqinManagerSessionTest, FirstCallFetchesTheSessionFirstAndLaterCallsReuseIt)
{
    attendance.setDay(dayOpenedAgo(60));
    auto first = call("interval/now", ApiRequestMethod::GET);
    wait(first);
    EXPECT_EQ(first->status, "0");
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/api/kaoqin/api/portal/qrb_app");
    // T1 is the user's own token and is used to obtain the session; KQ1, checked below, is what
    // the attendance service hands out in return.
    EXPECT_EQ(requests[0].queryValue("access_token"), "T1");
    EXPECT_EQ(requests[1].path, "/api/kaoqin/api/interval/now");
    EXPECT_EQ(manager->access_token(), "KQ1");
    EXPECT_EQ(manager->company_id(), "c1");

    wait(call("interval/now", ApiRequestMethod::GET));
    EXPECT_EQ(attendance.tokenRequests(), 1);
}

TEST_F(QRBKaoqinManagerSessionTest, TwoCallsOnAFreshManagerShareOneTokenRequest)
{
    attendance.setDay(dayOpenedAgo(60));
    auto a = call("interval/now", ApiRequestMethod::GET);
    // Started before the first call has been answered, so neither finds a session. The second has
    // to join the token request under way instead of sending its own.
    auto b = call("punch/do_fail", ApiRequestMethod::GET);
    wait(a);
    wait(b);
    EXPECT_EQ(a->status, "0");
    EXPECT_EQ(b->status, "0");
    EXPECT_EQ(attendance.tokenRequests(), 1);
}

TEST_F(QRBKaoqinManagerSessionTest, SessionTravelsInTheQueryOfAPostAndReplacesTheCallersCompanyId)
{
    wait(call("interval/now", ApiRequestMethod::GET, { { "company_id", "mine" }, { "x", "1" } }));
    auto get = attendance.lastRequestTo("interval/now");
    ASSERT_TRUE(get);
    // The session's company id wins over the caller's "mine", while a parameter the session does
    // not use, x, passes through unchanged.
    EXPECT_EQ(get->queryValue("company_id"), "c1");
    EXPECT_EQ(get->queryValue("x"), "1");

    wait(call("punch/note", ApiRequestMethod::POST, { { "note", "n" } }));
    auto post = attendance.lastRequestTo("punch/note");
    ASSERT_TRUE(post);
    // Guards the two indexed reads below; further pairs may follow, but the session pair has to
    // come first and in this order.
    ASSERT_GE(post->queryPairs.size(), 2u);
    EXPECT_EQ(post->queryPairs[0], std::make_pair(std::string("access_token"), std::string("KQ1")));
    EXPECT_EQ(post->queryPairs[1], std::make_pair(std::string("company_id"), std::string("c1")));
    auto body = post->json();
    ASSERT_TRUE(body);
    // The body holds the caller's parameters alone. For a POST the session goes into the query and
    // must not be mixed into the JSON.
    EXPECT_EQ(*body, (Json { { "note", "n" } }));
}

TEST_F(QRBKaoqinManagerSessionTest, SessionValuesAreEncodedInThePostQuery)
{
    // A company id the service hands out with characters that would end or
    // add a query field.
    service.on("GET", "/api/kaoqin/api/portal/qrb_app", testsupport::FakeRestReply::json(
        { { "status", "0" }, { "data", { { "access_token", "a&b=c" }, { "company_id", "c 1#x" },
                                          { "timestamp", "1772442000000" } } } }));
    service.on("POST", "/api/kaoqin/api/punch/note", testsupport::FakeRestReply::json({ { "status", "0" } }));
    wait(call("punch/note", ApiRequestMethod::POST));
    auto post = attendance.lastRequestTo("punch/note");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->queryValue("access_token"), "a&b=c");
    EXPECT_EQ(post->queryValue("company_id"), "c 1#x");
    // Looks at the raw query. Unencoded, a&b=c would end the token at "a" and add a field b, and
    // the # in the company id would begin a fragment.
    EXPECT_EQ(post->query.find("a&b"), std::string::npos);
}

TEST_F(QRBKaoqinManagerSessionTest, ATokenReplyWithoutTimestampFailsTheCall)
{
    attendance.setTokenWithoutTimestamp(true);
    auto reply = call("interval/now", ApiRequestMethod::GET);
    wait(reply);
    EXPECT_EQ(reply->message, "网络请求失败");
    EXPECT_EQ(reply->status, "1");
    // The call was waiting for the session, so it ends with the general network failure and its
    // own request is not sent.
    EXPECT_EQ(attendance.requestsTo("interval/now"), 0);
    EXPECT_EQ(manager->kaoqinCurrentDate(), std::nullopt);

    // Without the user's token nothing is asked at all.
    QZClient::instance().setAccessToken("");
    auto none = call("interval/now", ApiRequestMethod::GET);
    wait(none);
    EXPECT_EQ(none->message, "网络请求失败");
    // The one token request is from the first half; with an empty user token the manager does not
    // even try.
    EXPECT_EQ(attendance.tokenRequests(), 1);
}

TEST_F(QRBKaoqinManagerSessionTest, ServerClockKeepsItsLeadWhateverTheDeviceDateSays)
{
    attendance.setLead(90);
    attendance.setRole("admin");
    wait(call("interval/now", ApiRequestMethod::GET));
    EXPECT_EQ(manager->role(), 1u);
    const double device = clock.now();
    ASSERT_TRUE(manager->kaoqinCurrentDate());
    EXPECT_NEAR(*manager->kaoqinCurrentDate() - device, 90, 1.0);

    clock.advance(3600);
    // An hour later the lead is still 90 s, so the service's time advances with elapsed time and
    // does not stay at the value received.
    EXPECT_NEAR(*manager->kaoqinCurrentDate() - clock.now(), 90, 1.0);
    // The user sets the phone a day back: the service's time does not move.
    const double before = *manager->kaoqinCurrentDate();
    platform::DeviceClock::setDateOffsetForTesting(-86400);
    // Exact equality requires the phone's date to play no part. A clock reckoned as device date
    // plus 90 s would have jumped back by 86400 s.
    EXPECT_EQ(*manager->kaoqinCurrentDate(), before);
}

TEST_F(QRBKaoqinManagerSessionTest, ARefusedSessionIsRenewedOnceWithoutSigningTheUserOut)
{
    int logouts = 0;
    AppShellHook::shared().logoutByServer = [&] { ++logouts; };
    wait(call("interval/now", ApiRequestMethod::GET));
    ASSERT_EQ(attendance.tokenRequests(), 1);

    attendance.refuseSessionTimes(1);
    auto renewed = call("interval/now", ApiRequestMethod::GET);
    wait(renewed);
    EXPECT_EQ(renewed->status, "0");
    EXPECT_EQ(attendance.tokenRequests(), 2);
    EXPECT_EQ(manager->access_token(), "KQ2");

    // Refused again after the renewal: the caller hears of it, no loop.
    attendance.refuseSessionTimes(5);
    auto refused = call("interval/now", ApiRequestMethod::GET);
    wait(refused);
    EXPECT_EQ(refused->status, "401");
    EXPECT_FALSE(refused->message->empty());
    EXPECT_EQ(attendance.tokenRequests(), 3);
    // One request for the first call, two for the renewed one (refused, then repeated) and two for
    // the last one (refused, then refused again). The token count follows the same steps: one at
    // the start and one for each renewal.
    EXPECT_EQ(attendance.requestsTo("interval/now"), 5);
    // The refusal concerns the attendance session only, so the hook that ends the user's login
    // must stay silent.
    EXPECT_EQ(logouts, 0);
}

TEST_F(QRBKaoqinManagerSessionTest, AnEmptyPathSendsNothing)
{
    auto reply = call("", ApiRequestMethod::GET);
    wait(reply);
    EXPECT_EQ(reply->message, "网络请求失败");
    EXPECT_EQ(reply->status, "1");
    // The path is checked before the session is sought, so not even a token request goes out.
    EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(QRBKaoqinManagerSessionTest, ReachabilityInfoNamesTheDeviceFacts)
{
    platform::Reachability::shared().setInterfaceNamesOverride(
        std::vector<std::string> { "pdp_ip0", "pdp_ip0", "awdl0", "en0" });
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWWAN);
    platform::LocationServices::shared().setAuthorizationStatus(platform::CLAuthorizationStatus::Denied);
    const Json info = manager->currentReachabilityInfo();
    EXPECT_EQ(info["gps"], "on");
    // Off even though en0 is in the interface list. The list stays the same to the end of the
    // test; only the change from WWAN to Wi-Fi reachability turns this on.
    EXPECT_EQ(info["wifi"], "off");
    EXPECT_EQ(info["cellular_data"], "on");
    // Denied permission turns location off while gps stays on: the two are reported separately.
    EXPECT_EQ(info["location"], "off");
    EXPECT_EQ(info["type"], "ios");
    EXPECT_EQ(info["device_id"], "5C1F3E2A-8B4D-4F6E-9A7C-0D2B4E6F8A1C");
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    EXPECT_EQ(manager->currentReachabilityInfo()["wifi"], "on");
}

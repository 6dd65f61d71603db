/*
 * Runs the attendance web screen and plays the page's part: a bridge link is followed, and the
 * script that the container evaluates in answer is caught in scripts. openPage() must come first,
 * as it creates the screen, waits out the delayed first load and installs the recorder; call()
 * then sends one bridge call and gives the answer a few turns. Moving the fake clock drives the
 * locating, so a test decides whether a position is known when the page asks. Locale, reachability
 * and system version are process-wide and are put back by the tests that change them.
 */
#include "AttendanceScreenFixture.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/foundation/Device.h"
#include "platform/net/QueryEncoding.h"
#include "platform/ui/WKWebView.h"
#include "work/attendances/LocationMapViewController.h"
#include "work/attendances/OutdoorMapVendor.h"
#include "work/attendances/QRBAttendanceH5WebViewController.h"

namespace {

std::string bridgeCall(const std::string& function, const std::string& callback)
{
    // args is a JSON text inside the JSON, hence the two dumps; the whole is then percent-encoded
    // to fit into a link.
    const Json call { { "functionname", function }, { "args", Json { { "callbackFunction", callback } }.dump() } };
    return std::string(QRBH5WebViewController::kBridgePrefix) + platform::percentEncode(call.dump());
}

// Switches the C library's numbers to a locale that writes a decimal comma,
// built for the test with localedef (the machine ships none); false when it
// cannot be built here. The destructor puts the "C" numbers back.
class CommaDecimalLocale {
public:
    CommaDecimalLocale()
    {
        const auto folder = std::filesystem::path(::testing::TempDir()) / "quorbel-comma-locale";
        std::filesystem::create_directories(folder);
        const auto locale = folder / "de_DE.UTF-8";
        // A locale built by an earlier run in the same folder is used again.
        if (!std::filesystem::exists(locale)) {
            const auto command = "localedef -i de_DE -f UTF-8 '" + locale.string() + "' >/dev/null 2>&1";
            // localedef can end with a failure status over mere warnings and still write the
            // locale, so only a failure that leaves nothing on disk gives up. active_ then stays
            // false.
            if (std::system(command.c_str()) != 0 && !std::filesystem::exists(locale))
                return;
        }
        ::setenv("LOCPATH", folder.c_str(), 1);
        // LOCPATH has to be set before this call, because the C library looks the locale up there.
        // Only the number category changes.
        active_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    ~CommaDecimalLocale()
    {
        std::setlocale(LC_NUMERIC, "C");
        ::unsetenv("LOCPATH");
    }
    bool active() const { return active_; }

private:
    bool active_ = false;
};

} // namespace

class QRBAttendanceH5WebViewControllerTest : public AttendanceScreenFixture {
protected:
    void SetUp() override
    {
        AttendanceScreenFixture::SetUp();
        service.on("GET", "/api/kaoqin/summary.html",
                   testsupport::FakeRestReply::text("<html><body>summary</body></html>", 200, "text/html"));
        service.on("GET", "/elsewhere/page.html",
                   testsupport::FakeRestReply::text("<html><body>other</body></html>", 200, "text/html"));
    }
    // Opens the page and records every script the container evaluates.
    void openPage(const std::string& path)
    {
        page = std::make_shared<QRBAttendanceH5WebViewController>();
        page->setUrl(service.url(path));
        page->setTrustedPageBase(QRBKaoqinViewController::summaryPageBase());
        navigation->pushViewController(page, false);
        driver->settle();
        // The first page is asked for a moment after the screen has loaded.
        clock.advance(QRBH5WebViewController::kFirstLoadDelay);
        page->webView()->setScriptHandler([this](std::string_view script) {
            // The container's own script that fits each page to the screen
            // is not an answer.
            if (script.find("createElement('meta')") != std::string_view::npos)
                return std::string();
            scripts.emplace_back(script);
            return std::string();
        });
        settleUntil([&] { return !page->webView()->isLoading() && !page->webView()->currentURL().empty(); });
    }
    void call(const std::string& function, const std::string& callback)
    {
        // The count before the call is the mark for a new answer. When none comes within five
        // turns the function returns anyway, which lets tests assert silence.
        const auto before = scripts.size();
        page->webView()->followLink(bridgeCall(function, callback));
        // The answer comes on a later turn: give it a few.
        for (int i = 0; i < 5 && scripts.size() == before; ++i)
            clock.advance(0.01);
    }

    std::shared_ptr<QRBAttendanceH5WebViewController> page;
    std::vector<std::string> scripts;
};

TEST_F(QRBAttendanceH5WebViewControllerTest, AnswersThePositionOnceLocated)
{
    openPage("/api/kaoqin/summary.html");
    call("getLocation", "onLocation");
    ASSERT_EQ(scripts.size(), 1u);
    // Without a position the page is not left waiting: it gets status 1 and a message, and has to
    // ask again later, as the second call does.
    EXPECT_EQ(scripts[0], "onLocation(1,\"\",\"正在获取地理位置，请稍后\",0)");

    clock.advance(QRBAttendanceH5WebViewController::kLocatingInterval + 0.1);
    ASSERT_TRUE(page->hasLocationInfo());
    call("getLocation", "app.cb_1$");
    ASSERT_EQ(scripts.size(), 2u);
    char expected[128];
    std::snprintf(expected, sizeof expected, "app.cb_1$(0,\"%f;%f\",\"\",0)", page->latitude(), page->longitude());
    EXPECT_EQ(scripts[1], expected);
    // In Baidu's datum: the office as the service names it.
    EXPECT_NEAR(page->latitude(), kOfficeLat, 1e-4);
    EXPECT_NEAR(page->longitude(), kOfficeLon, 1e-4);

    // Off screen, the position is no longer sought.
    navigation->popViewController(false);
    driver->settle();
    EXPECT_FALSE(page->isLocating());
}

TEST_F(QRBAttendanceH5WebViewControllerTest, AnswersThePositionWithADecimalPointWhateverTheLocale)
{
    openPage("/api/kaoqin/summary.html");
    clock.advance(QRBAttendanceH5WebViewController::kLocatingInterval + 0.1);
    ASSERT_TRUE(page->hasLocationInfo());
    // The switch comes after the locating, so it is the writing of the answer that runs under the
    // comma.
    CommaDecimalLocale comma;
    if (!comma.active())
        GTEST_SKIP() << "no locale with a decimal comma can be built here";
    char written[32];
    std::snprintf(written, sizeof written, "%.1f", 0.5);
    // Confirms that printf really writes a comma now; otherwise the check below would prove
    // nothing.
    ASSERT_STREQ(written, "0,5") << "the locale writes a comma";

    call("getLocation", "cb");
    ASSERT_EQ(scripts.size(), 1u);
    // The expected text goes through formatDegrees because %f, used in the test above, would
    // itself write a comma here.
    EXPECT_EQ(scripts[0], "cb(0,\"" + formatDegrees(page->latitude()) + ";" + formatDegrees(page->longitude()) + "\",\"\",0)");
}

TEST_F(QRBAttendanceH5WebViewControllerTest, OnePickerLocatesQuietlyForTheWholeStay)
{
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    // Taken before the page opens, so that a permission request made at any time during the stay
    // shows up in the comparison at the end.
    const int requestsBefore = platform::LocationServices::shared().authorizationRequestCount();
    openPage("/api/kaoqin/summary.html");
    clock.advance(QRBAttendanceH5WebViewController::kLocatingInterval + 0.1);
    auto locator = page->locator();
    ASSERT_TRUE(locator);
    EXPECT_TRUE(locator->isHeadless());

    // The phone moves: later ticks find it with the same picker.
    const auto moved = bd09ToWgs84({ kOfficeLat + 0.01, kOfficeLon });
    platform::LocationServices::shared().setPosition(moved.latitude, moved.longitude, 10);
    for (int tick = 0; tick < 4; ++tick) {
        clock.advance(QRBAttendanceH5WebViewController::kLocatingInterval);
        driver->settle();
        EXPECT_EQ(page->locator(), locator) << tick;
    }
    EXPECT_NEAR(page->latitude(), kOfficeLat + 0.01, 1e-4);
    EXPECT_FALSE(driver->visibleAlert());
    EXPECT_EQ(platform::LocationServices::shared().authorizationRequestCount(), requestsBefore);

    navigation->popViewController(false);
    driver->settle();
    EXPECT_FALSE(page->locator());
    // The override is shared by the whole process and would leave later tests offline.
    platform::Reachability::shared().setOverride(std::nullopt);
}

TEST_F(QRBAttendanceH5WebViewControllerTest, OnlyListedCallsWithPlainCallbacksFromTheTrustedOrigin)
{
    openPage("/api/kaoqin/summary.html");
    struct Case {
        const char* function;
        const char* callback;
        const char* script;  // "" for none
    };
    // A function that is not listed still gets an answer, status 1 with a message; even the colon
    // makes getLocation: another name. A callback that is not a plain name gets none, since the
    // answer is a script that starts with it: alert(1);cb would run as code. A leading digit and
    // an empty name are refused as well.
    const Case cases[] = {
        { "logout", "cb", "cb(1,\"\",\"操作失败\",0)" },
        { "getLocation:", "cb", "cb(1,\"\",\"操作失败\",0)" },
        { "getLocation", "alert(1);cb", "" },
        { "getLocation", "1cb", "" },
        { "getLocation", "", "" },
    };
    for (const auto& c : cases) {
        // The rows share one page, so an answer to the row before must not count for this one.
        scripts.clear();
        call(c.function, c.callback);
        if (*c.script) {
            ASSERT_EQ(scripts.size(), 1u) << c.function << " " << c.callback;
            EXPECT_EQ(scripts[0], c.script);
        } else {
            EXPECT_TRUE(scripts.empty()) << c.function << " " << c.callback;
        }
    }
}

TEST_F(QRBAttendanceH5WebViewControllerTest, APageOfAnotherOriginIsNotAnswered)
{
    openPage("/elsewhere/page.html");
    // Same host and port, other path: the origin is the same, so compare a
    // host that is not the service's.
    page->setTrustedPageBase("http://attendance.example/kaoqin/");
    // The base was swapped after the page had loaded, so the origin has to be compared for the
    // call itself and not just at load time.
    call("getLocation", "cb");
    EXPECT_TRUE(scripts.empty());
}

TEST_F(QRBAttendanceH5WebViewControllerTest, RunsOnTheOlderEngineBeforeSystem9WhereOtherWebAppsNeedOnly8)
{
    struct Case {
        const char* system;
        bool attendanceOnNewer;
        bool containerOnNewer;
    };
    // 8.4 is the row that tells the two limits apart. 10.3.3 also shows that versions compare as
    // numbers: as texts, "10" would sort before "9".
    const Case cases[] = {
        { "10.3.3", true, true },
        { "9.0", true, true },
        { "8.4", false, true },
        { "7.1", false, false },
    };
    // Reads the version on construction, before the loop changes it, and restores it in the
    // destructor, so also when an ASSERT leaves the test early.
    struct SystemBack {
        std::string version = platform::Device::current().systemVersion();
        ~SystemBack() { platform::Device::current().setSystemVersion(version); }
    } systemBack;
    for (const auto& c : cases) {
        platform::Device::current().setSystemVersion(c.system);
        for (const bool attendance : { true, false }) {
            std::shared_ptr<QRBH5WebViewController> screen = attendance
                ? std::make_shared<QRBAttendanceH5WebViewController>()
                : std::make_shared<QRBH5WebViewController>();
            screen->setUrl(service.url("/api/kaoqin/summary.html"));
            navigation->pushViewController(screen, false);
            driver->settle();
            const bool expected = attendance ? c.attendanceOnNewer : c.containerOnNewer;
            EXPECT_EQ(screen->usesNewerEngine(), expected) << c.system << (attendance ? " attendance" : " container");
            // Both web views of a screen must come from the same engine, not just the one in use.
            for (const auto& view : { screen->webView1(), screen->webView2() }) {
                ASSERT_NE(view, nullptr);
                EXPECT_EQ(dynamic_cast<platform::WKWebView*>(view.get()) != nullptr, expected) << c.system;
            }
            navigation->popViewController(false);
            driver->settle();
        }
    }
}

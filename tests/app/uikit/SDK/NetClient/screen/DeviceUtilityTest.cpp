/*
 * Checks answers about the device, the system version, address opening and camera access by
 * setting the simulated platform to known values and asking the utility functions. Most tests walk
 * a table of cases, writing a row into the shared screen, device or capture singletons before
 * calling the function under test. Those singletons outlive a test, so the fixture records the
 * screen size, model and version when built and writes them back when destroyed. The tablet answer
 * is also kept inside the utility, so a changed model counts only after that kept answer is
 * forgotten.
 */
#include "SDK/NetClient/screen/DeviceUtility.h"

#include "platform/foundation/CaptureDevice.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Screen.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

namespace {

// Puts the device back as the other tests expect it.
class DeviceUtilityTest : public apptest::AppTest {
protected:
    // Runs after the test body even when an ASSERT ended it early, so the restore can't be
    // skipped. The video permission isn't recorded beforehand; it goes back to NotDetermined. The
    // cached answers are dropped after the model is restored, so the next question is answered
    // from the restored model.
    ~DeviceUtilityTest() override
    {
        platform::Screen::main().setSize(width_, height_);
        platform::Device::current().setModel(model_);
        platform::Device::current().setSystemVersion(version_);
        platform::CaptureDevice::setAuthorizationStatus(platform::CaptureMediaType::Video,
            platform::AuthorizationStatus::NotDetermined);
        DeviceUtility::forgetCachedAnswers();
    }

    // These initialisers run while the fixture is constructed, before the test body changes
    // anything, so they hold the values found on entry.
    double width_ = platform::Screen::main().width();
    double height_ = platform::Screen::main().height();
    std::string model_ = platform::Device::current().model();
    std::string version_ = platform::Device::current().systemVersion();
};

} // namespace

TEST_F(DeviceUtilityTest, AnswersForTheDevicesTheAppRunsOn)
{
    struct Case {
        const char* device;
        double width, height;
        const char* model;
        bool fourInch, small, pad;
    };
    const Case cases[] = {
        { "3.5-inch phone", 320, 480, "iPhone", false, true, false },
        { "4-inch phone", 320, 568, "iPhone", true, false, false },
        { "4.7-inch phone", 375, 667, "iPhone", false, false, false },
        { "5.5-inch phone", 414, 736, "iPhone", false, false, false },
        { "tablet", 768, 1024, "iPad", false, false, true },
        { "tablet simulator", 768, 1024, "iPad Simulator", false, false, true },
    };
    for (auto& c : cases) {
        platform::Screen::main().setSize(c.width, c.height);
        platform::Device::current().setModel(c.model);
        // Without this the first row's "not a tablet" would be kept, and both iPad rows would
        // fail.
        DeviceUtility::forgetCachedAnswers();
        EXPECT_EQ(isFourInchScreen(), c.fourInch) << c.device;
        EXPECT_EQ(isSmallScreen(), c.small) << c.device;
        EXPECT_EQ(isPadDevice(), c.pad) << c.device;
        EXPECT_EQ(DeviceUtility::screenWidth(), c.width) << c.device;
        EXPECT_EQ(DeviceUtility::screenHeight(), c.height) << c.device;
        // The status bar takes 20 points off the height: 568 gives 548, and 1024 gives 1004.
        EXPECT_EQ(DeviceUtility::screenHeightWithoutStatusBar(), c.height - 20) << c.device;
    }
}

// Uses no fixture, so the size is put back by hand on the last line. The checks are EXPECTs, which
// carry on after a failure, so that line is still reached. Nothing is forgotten between setSize
// and the questions: the metrics must follow the screen at once.
TEST(DeviceUtilityMetricsTest, ScreenMetricsFollowTheMainScreen)
{
    auto& screen = platform::Screen::main();
    const double w = screen.width(), h = screen.height();
    screen.setSize(320, 568);
    EXPECT_EQ(DeviceUtility::screenWidth(), 320);
    EXPECT_EQ(DeviceUtility::screenHeight(), 568);
    EXPECT_EQ(DeviceUtility::screenHeightWithoutStatusBar(), 548);
    screen.setSize(w, h);
}

TEST_F(DeviceUtilityTest, TabletAnswerIsAskedOncePerProcess)
{
    // An earlier test in the same process may have left an answer behind, so the count of
    // questions starts from none.
    DeviceUtility::forgetCachedAnswers();
    platform::Device::current().setModel("iPad");
    EXPECT_TRUE(isPadDevice());
    platform::Device::current().setModel("iPhone");
    EXPECT_TRUE(isPadDevice()) << "the first answer is kept";
}

// Only the first two parts of the version count: "6.1.4" reads as 6.1. The "10.0" rows catch a
// comparison made as text, where "10" would sort before "7". Text without a leading number reads
// as 0 and so is older than both thresholds.
TEST_F(DeviceUtilityTest, SystemVersionReadByItsLeadingNumber)
{
    struct Case {
        const char* version;
        double number;
        bool seven, eight;
    };
    const Case cases[] = {
        { "6.1.4", 6.1, false, false },
        { "7.0", 7.0, true, false },
        { "7.1.2", 7.1, true, false },
        { "8.0", 8.0, true, true },
        { "8.1.2", 8.1, true, true },
        { "10.0", 10.0, true, true },
        { "10.3.3", 10.3, true, true },
        { "", 0, false, false },
        { "beta", 0, false, false },
    };
    for (auto& c : cases) {
        platform::Device::current().setSystemVersion(c.version);
        EXPECT_DOUBLE_EQ(systemVersionNumber(), c.number) << c.version;
        // Decimals such as 6.1 round differently as float and as double, so the expected number is
        // narrowed to float before comparing.
        EXPECT_FLOAT_EQ(DeviceUtility::getSystemVersion(), float(c.number)) << c.version;
        EXPECT_EQ(isIOS7OrLater(), c.seven) << c.version;
        EXPECT_EQ(isIOS8OrLater(), c.eight) << c.version;
    }
}

TEST_F(DeviceUtilityTest, BuildNumberIsAbsentWhenTheBundleHasNone)
{
    EXPECT_EQ(appBuildNumber(), std::nullopt);
}

TEST_F(DeviceUtilityTest, OpensAddressesExceptTheHeldBackScheme)
{
    auto& opener = platform::UrlOpener::shared();
    std::vector<std::string> seen;
    // Two records are kept: seen holds what reached this handler, while openedURLs is the opener's
    // own log.
    opener.registerHandler("futuretavrin", [&](const std::string& url) { seen.push_back(url); return true; });
    opener.clearOpenedURLs();
    // The four calls differ in outcome. The first reaches neither record, the tel address is
    // logged, and the unknown scheme is not. The last is logged and also reaches the handler
    // registered in lower case, so the hold-back depends on letter case while the handler lookup
    // does not.
    DeviceUtility::openURL("futuretavrin://open?x=1");
    DeviceUtility::openURL("tel://10086");
    DeviceUtility::openURL("nosuchscheme://x");
    DeviceUtility::openURL("FutureTavrin://spelled-otherwise");
    // The opener is shared and the handler refers to the local vector, so it must be unregistered
    // before that vector goes away.
    opener.registerHandler("futuretavrin", nullptr);
    EXPECT_EQ(opener.openedURLs(), (std::vector<std::string> { "tel://10086", "FutureTavrin://spelled-otherwise" }));
    EXPECT_EQ(seen, (std::vector<std::string> { "FutureTavrin://spelled-otherwise" }));
}

TEST_F(DeviceUtilityTest, CameraAccessAlertsOnlyWhenRefused)
{
    testsupport::VirtualClock clock;
    auto window = std::make_shared<platform::Window>();
    window->makeKeyAndVisible();
    window->setRootViewController(std::make_shared<platform::ViewController>());
    platform::testing::ScreenDriver driver(window);
    driver.settle();

    using platform::AuthorizationStatus;
    // A refusal counts on 8.0 and 10.3.3, but the same Denied on 6.1 is let through without an
    // alert. NotDetermined is allowed too.
    struct Case {
        AuthorizationStatus status;
        const char* version;
        bool allowed, alert;
    };
    const Case cases[] = {
        { AuthorizationStatus::NotDetermined, "10.3.3", true, false },
        { AuthorizationStatus::Authorized, "10.3.3", true, false },
        { AuthorizationStatus::Denied, "10.3.3", false, true },
        { AuthorizationStatus::Restricted, "8.0", false, true },
        { AuthorizationStatus::Denied, "6.1", true, false },
    };
    for (auto& c : cases) {
        platform::CaptureDevice::setAuthorizationStatus(platform::CaptureMediaType::Video, c.status);
        platform::Device::current().setSystemVersion(c.version);
        EXPECT_EQ(checkCameraAccess(), c.allowed) << int(c.status) << " " << c.version;
        driver.settle();
        auto alert = driver.visibleAlert();
        // Has to be an ASSERT: the lines below dereference the alert, and a mismatch would make
        // them read through null.
        ASSERT_EQ(alert != nullptr, c.alert) << int(c.status) << " " << c.version;
        if (!alert)
            continue;
        EXPECT_EQ(alert->title(), "未获得授权使用摄像头");
        EXPECT_EQ(alert->message(), "请在iOS\"设置中\"-\"隐私\"-\"相机\"中打开");
        ASSERT_EQ(alert->actions().size(), 1u);
        // Answering takes the alert down, so the next row can't mistake it for its own.
        EXPECT_TRUE(driver.answerAlert("知道了"));
        EXPECT_EQ(driver.visibleAlert(), nullptr);
    }
}

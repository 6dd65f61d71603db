/*
 * Covers the small services the application delegate offers to other code: the single app alert,
 * the network activity counter, the Wi-Fi name, paths and backup marks, view captures and the
 * reachability watch. Most are static calls over state shared by the whole process, so the fixture
 * puts that state back after each test. The tests set up the platform side, call the delegate and
 * read the result from the platform or from the screen.
 */
#include "TabFrameFixture.h"

#include "platform/foundation/BackupExclusion.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/WiFiInfo.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/MainScreen.h"

#include <filesystem>
#include <fstream>

class ShellUtilitiesTest : public tabframetest::TabFrameFixture {
protected:
    void TearDown() override
    {
        platform::WiFiInfo::shared().setInterfaces({});
        // The count is static and has no reset, so it is lowered step by step. This ends because
        // each decrease takes one off until zero is reached.
        while (OAAppDelegate::networkActivityCount() > 0)
            OAAppDelegate::decreaseNetworkActivityIndicator();
        platform::Application::shared().setNetworkActivityIndicatorVisible(false);
        platform::Reachability::shared().stopNotifier();
        TabFrameFixture::TearDown();
    }
};

TEST_F(ShellUtilitiesTest, OneAppAlertAtATimeUntilItsButtonIsTapped)
{
    auto root = std::make_shared<tabframetest::RecordingScreen>("首页");
    window->setRootViewController(root);
    driver.settle();

    delegate->alert("定位失败", "请在设置中打开定位服务");
    // Called while the first alert is still up, so it is dropped, not queued: once the first is
    // answered, no alert follows it.
    delegate->alert("第二条", "不应出现");
    driver.settle();
    auto shown = driver.visibleAlert();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title(), "定位失败");
    EXPECT_EQ(shown->message(), "请在设置中打开定位服务");
    EXPECT_TRUE(OAAppDelegate::isAlertShowing());
    EXPECT_FALSE(driver.isShown("第二条"));

    ASSERT_TRUE(driver.answerAlert("关闭"));
    EXPECT_FALSE(driver.visibleAlert());
    EXPECT_FALSE(OAAppDelegate::isAlertShowing());
    // Shows that tapping the button released the guard, since a new alert is accepted again.
    delegate->alert("第三条", "");
    driver.settle();
    ASSERT_TRUE(driver.visibleAlert());
    EXPECT_EQ(driver.visibleAlert()->title(), "第三条");
    ASSERT_TRUE(driver.answerAlert("关闭"));
}

TEST_F(ShellUtilitiesTest, NetworkActivityCounterNeverGoesBelowZero)
{
    auto& application = platform::Application::shared();
    for (int i = 0; i < 3; ++i)
        OAAppDelegate::increaseNetworkActivityIndicator();
    EXPECT_EQ(OAAppDelegate::networkActivityCount(), 3);
    EXPECT_TRUE(application.isNetworkActivityIndicatorVisible());
    for (int i = 0; i < 2; ++i)
        OAAppDelegate::decreaseNetworkActivityIndicator();
    EXPECT_TRUE(application.isNetworkActivityIndicatorVisible()) << "one still running";
    // One activity is left and two are ended. A count of -1 would make the next increase give 0
    // and leave the indicator hidden; held at 0, it gives 1.
    for (int i = 0; i < 2; ++i)
        OAAppDelegate::decreaseNetworkActivityIndicator();
    EXPECT_EQ(OAAppDelegate::networkActivityCount(), 0);
    EXPECT_FALSE(application.isNetworkActivityIndicatorVisible());
    OAAppDelegate::increaseNetworkActivityIndicator();
    EXPECT_EQ(OAAppDelegate::networkActivityCount(), 1) << "the extra decrease was not kept";
    EXPECT_TRUE(application.isNetworkActivityIndicatorVisible());
}

TEST_F(ShellUtilitiesTest, SsidOfTheFirstSupportedInterfaceWithNetworkInformation)
{
    using Interface = platform::WiFiInfo::Interface;
    struct Case {
        std::vector<Interface> interfaces;
        std::optional<std::string> ssid;
    };
    // In the last row awdl0 is skipped as unsupported and en0 because it has no network
    // information. The answer comes from en1, and en2 is not reached.
    const Case cases[] = {
        { {}, std::nullopt },
        { { { "en0", true, std::nullopt } }, std::nullopt },
        { { { "en0", true, "Quorbel-Office" } }, "Quorbel-Office" },
        { { { "awdl0", false, "Hidden" }, { "en0", true, std::nullopt }, { "en1", true, "访客" }, { "en2", true, "Later" } },
            "访客" },
    };
    for (const auto& c : cases) {
        platform::WiFiInfo::shared().setInterfaces(c.interfaces);
        EXPECT_EQ(OAAppDelegate::currentWiFiSSID(), c.ssid);
    }
}

TEST_F(ShellUtilitiesTest, FoldersFilesAndCaptures)
{
    EXPECT_EQ(OAAppDelegate::profileImageLocalPath(), platform::Sandbox::library() + "/profileImages/1001.png");
    // The id becomes a file name, so an empty one, ".." or one with a slash could point outside
    // the picture folder. Such ids give an empty path.
    for (const char* id : { "", "..", "../1002", "a/b" }) {
        QZUser::currentUser().setUserId(std::string(id));
        EXPECT_EQ(OAAppDelegate::profileImageLocalPath(), "") << id;
    }
    QZUser::currentUser().setUserId(std::string("1001"));
    EXPECT_EQ(OAAppDelegate::applicationDocumentsDirectory(), "file://" + platform::Sandbox::documents() + "/");
    EXPECT_EQ(OAAppDelegate::applicationLibraryDirectory(), "file://" + platform::Sandbox::library() + "/");

    const std::string file = platform::Sandbox::documents() + "/keep.db";
    // The temporary stream closes at the end of this statement, so the file is on disk before it
    // is marked.
    std::ofstream(file) << "x";
    EXPECT_TRUE(OAAppDelegate::addSkipBackupAttributeToItemAtURL("file://" + file));
    EXPECT_TRUE(platform::BackupExclusion::isExcludedFromBackup(file));
    EXPECT_FALSE(OAAppDelegate::addSkipBackupAttributeToItemAtURL("file://" + file + ".missing"));
    EXPECT_FALSE(OAAppDelegate::addSkipBackupAttributeToItemAtURL(""));
    // The length 2 keeps the NUL and the x in the address. Cut off at the NUL, it would name the
    // existing keep.db and the call would succeed.
    EXPECT_FALSE(OAAppDelegate::addSkipBackupAttributeToItemAtURL(std::string("file://") + file + std::string("\0x", 2)));

    // A small view drawn into a screen-sized opaque picture at scale 1.
    auto view = std::make_shared<platform::View>(platform::Rect(0, 0, 100, 50));
    view->setBackgroundColor(platform::Color::rgb(255, 0, 0));
    auto image = OAAppDelegate::captureView(*view);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), platform::MainScreen::bounds().size);
    EXPECT_DOUBLE_EQ(image->scale(), 1);
    // The point (10, 10) lies inside the red 100 by 50 view. The point (200, 300) lies outside it
    // and shows the black ground of the picture.
    auto inside = image->colorAt(10, 10);
    auto outside = image->colorAt(200, 300);
    EXPECT_EQ(inside, platform::Color::rgb(255, 0, 0));
    EXPECT_EQ(outside, platform::Color::black());
}

TEST_F(ShellUtilitiesTest, ReachabilityChangesAreWatchedOnceRegistered)
{
    auto& reachability = platform::Reachability::shared();
    // Stopped first, so that a running notifier afterwards can only come from the registration.
    reachability.stopNotifier();
    OAAppDelegate::registerForReachability();
    EXPECT_TRUE(reachability.isNotifierRunning());
}

/*
 * Drives the about screen inside a navigation controller and checks its texts, its two phone links
 * and what five quick taps on its tap area do. The result depends on the server environment: on 0
 * the taps show the build number for a few seconds, on 1 they ask for a password whose digest may
 * be overridden in the user defaults. Environment, defaults, opened links and screen size are
 * shared by the whole process, so each case sets what it needs and TearDown puts the common values
 * back. The last test checks only how the screen height selects the interface name.
 */
#include "account/QRBAboutViewController.h"

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "app/account/AccountSetupFixture.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/foundation/Screen.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "shell/QRBDeveloperViewController.h"

#include <nlohmann/json.hpp>

namespace {

class QRBAboutViewControllerTest : public accounttest::AccountSetupFixture {
protected:
    // Runs after a failed assertion too, so a test that stops halfway does not leave its
    // environment, digest or screen size to the next one.
    void TearDown() override
    {
        ServerEnvironment::instance().setEnviroment(0);
        platform::UserDefaults::standard().removeObjectForKey(QRBAboutViewController::kDeveloperDigestKey);
        platform::UrlOpener::shared().clearOpenedURLs();
        platform::Screen::main().setSize(375, 667);
        AccountSetupFixture::TearDown();
    }
    std::shared_ptr<QRBAboutViewController> open()
    {
        auto about = std::make_shared<QRBAboutViewController>();
        window->setRootViewController(wrapInNavigationController(about));
        driver.settle();
        return about;
    }
    // The tap lands at the centre of the area in window coordinates, since convertRect with a null
    // target converts to the window. The second that passes afterwards lets the outcome appear
    // before the caller looks. The ASSERT lines leave only this helper, so the calling test goes
    // on after a failure here.
    void tapArea(QRBAboutViewController& about, int taps)
    {
        auto area = about.clickView();
        ASSERT_TRUE(area);
        const auto frame = area->convertRect(area->bounds(), nullptr);
        ASSERT_TRUE(driver.tapAt(platform::Point(frame.midX(), frame.midY()), taps));
        driver.wait(1);
    }
    // Throws if the key is absent or not a string, which fails the test instead of comparing
    // against an empty version.
    static std::string bundleText(const char* key)
    {
        return platform::Bundle::main().objectForInfoDictionaryKey(key).get<std::string>();
    }
};

} // namespace

TEST_F(QRBAboutViewControllerTest, ShowsTheVersionAndCallsTheSupportNumbers)
{
    auto about = open();
    EXPECT_EQ(about->title(), "关于");
    EXPECT_EQ(about->versionLabel()->text(), "V" + bundleText("CFBundleShortVersionString"));
    ASSERT_TRUE(driver.tap("QRBAboutViewController.phone1"));
    ASSERT_TRUE(driver.tap("QRBAboutViewController.phone2"));
    // The whole list is compared, so the order of the taps counts and one extra link would fail
    // it.
    EXPECT_EQ(platform::UrlOpener::shared().openedURLs(),
        (std::vector<std::string> { std::string("tel://") + QRBAboutViewController::kHotline,
            std::string("tel://") + QRBAboutViewController::kSupportMobile }));
}

TEST_F(QRBAboutViewControllerTest, FiveTapsOnProductionShowTheBuildAndNeverAsk)
{
    auto about = open();
    tapArea(*about, 4);
    EXPECT_FALSE(driver.findTextContaining("编译版本")) << "four taps do nothing";
    EXPECT_FALSE(driver.visibleAlert());

    tapArea(*about, 5);
    EXPECT_TRUE(driver.isShown("编译版本:" + bundleText("CFBundleVersion")));
    EXPECT_FALSE(driver.visibleAlert());
    // tapArea has already waited 1 s, so the text is seen at about 1 s and looked for again at
    // about 4.5 s, on both sides of its 3 s life.
    driver.wait(3.5);
    EXPECT_FALSE(driver.findTextContaining("编译版本")) << "gone after 3 s";
}

TEST_F(QRBAboutViewControllerTest, OnTheTestServersOnlyTheRightPasswordOpensTheDeveloperTools)
{
    // The digest of "24681357", as a deployment would set it.
    constexpr const char* kOtherDigest = "BC3D96879CCC4F04C0DDB4C3F538E564";
    struct Case {
        const char* setting;  // the stored digest, "" for none
        const char* typed;
        const char* button;
        bool opens;
        // Expects the wrong-password message. It is separate from opens because cancelling does
        // neither.
        bool refused;
    };
    // The first four rows run without a stored digest, where a built-in password counts. The last
    // two store one, and the final row shows that it replaces the built-in password instead of
    // adding a second valid one.
    const Case cases[] = {
        { "", "739152", "确定", true, false },
        { "", "739153", "确定", false, true },
        { "", "", "确定", false, true },
        { "", "739152", "取消", false, false },
        { kOtherDigest, "24681357", "确定", true, false },
        { kOtherDigest, "739152", "确定", false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " " + c.typed + " " + c.button);
        auto& defaults = platform::UserDefaults::standard();
        // The key is removed for an empty setting because the row before may have stored a digest,
        // and these defaults outlive the loop turn.
        if (*c.setting)
            defaults.setString(c.setting, QRBAboutViewController::kDeveloperDigestKey);
        else
            defaults.removeObjectForKey(QRBAboutViewController::kDeveloperDigestKey);
        ServerEnvironment::instance().setEnviroment(1);
        auto about = open();
        tapArea(*about, 5);
        auto alert = driver.visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "标题");
        EXPECT_EQ(alert->message(), "请输入访问密码");
        ASSERT_EQ(alert->textFields().size(), 1u);
        auto field = alert->textFields().front();
        EXPECT_TRUE(field->isSecureTextEntry());
        EXPECT_EQ(field->placeholder(), "请输入验证密码");
        // The empty row leaves the field untouched, so confirming without typing is covered as
        // well.
        if (*c.typed) {
            ASSERT_TRUE(driver.typeInto(field, c.typed));
        }
        ASSERT_TRUE(driver.answerAlert(c.button));
        driver.settle();
        EXPECT_FALSE(driver.visibleAlert());
        // Comparing with c.opens checks both directions: the tools must appear for the right
        // password and stay away for a wrong one or a cancel.
        EXPECT_EQ(std::dynamic_pointer_cast<QRBDeveloperViewController>(driver.topController()) != nullptr, c.opens);
        EXPECT_EQ(driver.isShown("验证密码错误"), c.refused);
        EXPECT_FALSE(driver.findTextContaining("编译版本"));
        // The refusal message may still be up. Left there, it would be found by the next row's
        // isShown check.
        AlertBox::removeBoxes();
        // Whatever the row presented is closed before its root is replaced, so every row starts
        // from an empty window. The guard covers rows in which nothing was presented.
        if (auto root = window->rootViewController(); root && root->presentedViewController())
            root->dismissViewController(false);
        driver.settle();
        window->setRootViewController(nullptr);
        driver.settle();
    }
}

TEST_F(QRBAboutViewControllerTest, ShortPhonesGetTheCompactLayout)
{
    // The first two rows share the width 320 and differ only in height, 480 against 568, so it is
    // the height that selects the compact layout.
    const struct {
        double width, height;
        const char* name;
    } cases[] = {
        { 320, 480, QRBAboutViewController::kCompactInterfaceName },
        { 320, 568, QRBAboutViewController::kInterfaceName },
        { 375, 667, QRBAboutViewController::kInterfaceName },
    };
    for (const auto& c : cases) {
        platform::Screen::main().setSize(c.width, c.height);
        EXPECT_EQ(QRBAboutViewController::interfaceNameForScreen(), c.name) << c.height;
        // The controller is built after setSize, because the name is expected to match the screen
        // as it is at construction.
        EXPECT_EQ(QRBAboutViewController().nibName(), c.name);
    }
}

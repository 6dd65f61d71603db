/*
 * Checks the first-run splash: how its pictures are laid out on three screen sizes, how scrolling
 * and returning to the foreground choose a page, and how the sign-up browser opens and closes. The
 * layout test builds the splash by itself, while the scrolling and sign-up tests take it from a
 * launched app and watch the usage codes it reports. The rule for a finished sign-up is tested at
 * the end without the app, on plain addresses.
 */
#include "account/FirstRunSplashVC.h"

#include <cmath>

#include "SDK/NetClient/AppShellHook.h"
#include "account/QZLoginViewController.h"
#include "account/SignUpWebViewController.h"
#include "app/account/SignInFixture.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/Button.h"
#include "platform/ui/ValueControls.h"

using testsupport::FakeRestReply;

namespace {

class FirstRunSplashVCTest : public signintest::SignInTest {
protected:
    void TearDown() override
    {
        platform::Screen::main().setSize(375, 667);
        // The callback holds this fixture, so it must go before the fixture does.
        AppShellHook::shared().saveAmbushPointWithCode = nullptr;
        SignInTest::TearDown();
    }
    // The splash the launch made the window's root, with the usage codes
    // recorded from here on.
    std::shared_ptr<FirstRunSplashVC> launchToSplash()
    {
        launch();
        driver = std::make_unique<platform::testing::ScreenDriver>(delegate->window());
        driver->settle();
        AppShellHook::shared().saveAmbushPointWithCode = [this](const std::string& code) { codes.push_back(code); };
        return std::dynamic_pointer_cast<FirstRunSplashVC>(root());
    }
    std::shared_ptr<SignUpWebViewController> browser() const
    {
        // Null when another screen is on top, which is how the tests see that the browser has
        // closed.
        return std::dynamic_pointer_cast<SignUpWebViewController>(driver->topController());
    }
    bool pageShown(const std::string& ending)
    {
        return testsupport::runUntil([&] {
            driver->settle();
            auto b = browser();
            // The length is compared first because the subtraction would wrap on an address
            // shorter than the ending. With "new.html", 8 characters, a 30-character address is
            // compared from position 22.
            return b && !b->webView()->isLoading() && b->currentUrl().size() >= ending.size()
                && b->currentUrl().compare(b->currentUrl().size() - ending.size(), ending.size(), ending) == 0;
        });
    }

    std::vector<std::string> codes;
};

} // namespace

TEST_F(FirstRunSplashVCTest, PicturesKeepMarginsFromTheScreenWidth)
{
    // The margin is 0.078125 of the width: 25 at 320 and 29.296875 at 375. A height of 480 takes
    // the small nib and a larger bottom distance.
    struct Case {
        double width, height;
        const char* nib;
        double margin;
        double scrollBottom;
    } cases[] = {
        { 320, 480, FirstRunSplashVC::kSmallInterfaceName, 25, 108 },
        { 320, 568, FirstRunSplashVC::kInterfaceName, 25, 100 },
        { 375, 667, FirstRunSplashVC::kInterfaceName, 375 * 0.078125, 100 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        platform::Screen::main().setSize(c.width, c.height);
        auto splash = std::make_shared<FirstRunSplashVC>();
        EXPECT_EQ(splash->nibName(), c.nib);
        splash->loadViewIfNeeded();
        EXPECT_EQ(splash->scrollViewBottomConstraint(), c.scrollBottom);
        auto scroll = splash->scrollView();
        const double w = scroll->frame().width();
        const double h = scroll->frame().height();
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(splash->pageControl()->numberOfPages(), 5);
        for (int i = 0; i < 5; ++i) {
            auto picture = scroll->viewWithTag(FirstRunSplashVC::kPictureTagBase + i);
            ASSERT_TRUE(picture);
            const auto frame = picture->frame();
            // Page i starts at i times the width. At 320 the second picture is at 320 + 25 = 345
            // and is 320 - 50 = 270 wide.
            EXPECT_DOUBLE_EQ(frame.x(), i * w + c.margin);
            EXPECT_DOUBLE_EQ(frame.y(), c.margin);
            EXPECT_DOUBLE_EQ(frame.width(), w - 2 * c.margin);
            EXPECT_DOUBLE_EQ(frame.maxY(), h) << "no margin below";
        }
        EXPECT_EQ(scroll->contentSize().width, 5 * w);
    }
}

TEST_F(FirstRunSplashVCTest, ALetGoScrollLandsOnTheNearestPageAndTheForegroundOnTheFirst)
{
    auto splash = launchToSplash();
    ASSERT_TRUE(splash);
    auto scroll = splash->scrollView();
    const double w = scroll->frame().width();
    struct Case {
        double offset;
        int page;
    } cases[] = { { 0.49, 0 }, { 0.5, 1 }, { 1.6, 2 }, { 3.2, 3 } };
    for (const auto& c : cases) {
        // Offsets count in pages and a half rounds up: on a page 375 wide, 1.6 is 600, nearer to
        // 750 than to 375. The jump is not animated, and the end of the scroll is reported by
        // hand.
        scroll->setContentOffset({ c.offset * w, 0 }, false);
        splash->scrollViewDidEndDecelerating(*scroll);
        driver->settle();
        EXPECT_EQ(splash->pageControl()->currentPage(), c.page) << c.offset;
        EXPECT_DOUBLE_EQ(scroll->contentOffset().x, c.page * w) << c.offset;
    }
    // Each turn is recorded, and once more when its scroll has come to
    // rest (which lands on the same page).
    EXPECT_EQ(codes, std::vector<std::string>(8, "M10001"));

    // The last case left the splash on page 3, so the return to page 0 is a real change.
    codes.clear();
    auto& application = platform::AppLifecycle::shared();
    application.enterBackground();
    application.enterForeground();
    driver->settle();
    EXPECT_EQ(splash->pageControl()->currentPage(), 0);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 0);
    EXPECT_EQ(codes, std::vector<std::string>(2, "M10001"));
}

TEST_F(FirstRunSplashVCTest, TheSignUpPageAsksBeforeLeavingUnlessItSucceeded)
{
    service.on("GET", "/api/h5/organizations/new.html",
        FakeRestReply::text("<html><title>免费试用</title><a href=\"success.html\">注册</a></html>", 200, "text/html"));
    service.on("GET", "/api/h5/organizations/success.html",
        FakeRestReply::text("<html><title>注册成功</title><a href=\"app://enterapp\">进入</a></html>", 200, "text/html"));
    auto splash = launchToSplash();
    ASSERT_TRUE(splash);
    EXPECT_FALSE(splash->btnRegister()->isHidden());

    ASSERT_TRUE(driver->tap("FirstRunSplashVC.register"));
    EXPECT_EQ(codes, std::vector<std::string> { "M10002" });
    ASSERT_TRUE(pageShown("new.html"));
    EXPECT_EQ(browser()->url(), service.url("/api/h5/organizations/new.html"));
    EXPECT_EQ(browser()->title(), "免费试用");
    ASSERT_TRUE(driver->tap("取消"));
    EXPECT_EQ(alertText(), std::string(FirstRunSplashVC::kLeaveSignUpQuestion) + "|");
    // The same title is on two buttons: the tap above is on the browser's, this answer is the
    // alert's and keeps the page open.
    ASSERT_TRUE(driver->answerAlert("取消"));
    ASSERT_TRUE(browser()) << "still signing up";
    ASSERT_TRUE(driver->tap("取消"));
    ASSERT_TRUE(driver->answerAlert("退出"));
    EXPECT_FALSE(browser());

    // On the success page next to the form the browser closes without asking.
    ASSERT_TRUE(driver->tap("FirstRunSplashVC.register"));
    ASSERT_TRUE(pageShown("new.html"));
    // The link is relative, so it leads to the page in the same folder as the form.
    browser()->webView()->followLink("success.html");
    ASSERT_TRUE(pageShown("/success.html"));
    ASSERT_TRUE(driver->tap("取消"));
    EXPECT_EQ(alertText(), "");
    EXPECT_FALSE(browser());

    // "app://enterapp" closes it and opens the login 0.5 s later.
    ASSERT_TRUE(driver->tap("FirstRunSplashVC.register"));
    ASSERT_TRUE(pageShown("new.html"));
    browser()->webView()->followLink("success.html");
    ASSERT_TRUE(pageShown("/success.html"));
    browser()->webView()->followLink("app://enterapp");
    driver->settle();
    EXPECT_FALSE(browser());
    // The login waits on the virtual clock, so it cannot be there until the clock is moved on.
    EXPECT_FALSE(driver->findId("QZLoginViewController.login"));
    clock.advance(FirstRunSplashVC::kLoginAfterSignUpDelay);
    driver->settle();
    EXPECT_TRUE(driver->findId("QZLoginViewController.login"));
}

TEST(FirstRunSplashSignUpTest, SuccessIsThePageBesideTheForm)
{
    const std::string form = "https://m.quorbel.com/h5/organizations/new.html";
    // The rows accept an address that has the form's folder, up to its last slash, followed by
    // "success"; an ending such as ".html" may follow. "succes" is too short, "/h5/success.html"
    // is in another folder, and an opened address without a slash has no folder to compare.
    struct Case {
        std::string opened;
        std::string current;
        bool finished;
    } cases[] = {
        { form, "https://m.quorbel.com/h5/organizations/success.html", true },
        { form, "https://m.quorbel.com/h5/organizations/success", true },
        { form, "https://m.quorbel.com/h5/organizations/succes", false },
        { form, form, false },
        { form, "https://m.quorbel.com/h5/success.html", false },
        { form, "", false },
        { "no-slash", "/success", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstRunSplashVC::isSignUpFinished(c.opened, c.current), c.finished) << c.current;
}

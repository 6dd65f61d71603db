// Sign-up end to end: the app's sign-up screen shows the demo service's real
// page in the web engine; a user taps each field, types, submits; the
// service creates the account, which then signs in, and the page's last link
// leads back into the app.
#include "DemoWebPageTest.h"

#include <gtest/gtest.h>

#include "account/FirstRunSplashVC.h"
#include "account/SignUpWebViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/WebView.h"

using namespace platform;

namespace {

using SignUpPageTest = demoweb::DemoWebPageTest;

// Goes through sign-up with taps and keystrokes at the window, not by setting values in the page.
// Each step waits for its effect before the next, and a failed wait ends the test because later
// taps need that page.
TEST_F(SignUpPageTest, TheRealPageCreatesAnAccountThatSignsIn)
{
    auto screen = std::make_shared<SignUpWebViewController>(service->baseUrl() + FirstRunSplashVC::kSignUpPath);
    bool finished = false;
    // The flag is written from inside the screen's callback and read by the last wait, so it is
    // declared before the screen and outlives it.
    screen->setFinishRegister([&] { finished = true; });
    auto navigation = NavigationController::create(std::make_shared<ViewController>());
    window->setRootViewController(navigation);
    driver.settle();
    navigation->pushViewController(screen, false);
    driver.settle();
    // The cast gives null both for no match and for a view of another class; the next line stops
    // before it is used.
    auto page = std::dynamic_pointer_cast<WebView>(driver.findId("SignUpWebViewController.page"));
    ASSERT_TRUE(page);
    // A title can be set while the page is still loading, so the wait also asks for the end of
    // loading and for a drawn image before anything is tapped.
    ASSERT_TRUE(testsupport::runUntil([&] { return page->title() == "免费试用" && !page->isLoading() && page->pageImage() != nullptr; },
        testsupport::scaled(20)));
    ASSERT_TRUE(page->usesEngine());

    struct Field {
        const char* id;
        const char* text;
    };
    // The tap has to come first, since it puts the focus in the field that the typing goes to.
    // Reading the value back keeps the next tap from moving the focus while characters are still
    // on their way to the engine.
    for (const Field& f : { Field { "fullname", "王小明" }, Field { "mobile", "13912345678" }, Field { "password", "secret_88" } }) {
        ASSERT_TRUE(driver.tapAt(centreOf(*page, f.id))) << f.id;
        ASSERT_TRUE(driver.type(f.text)) << f.id;
        ASSERT_TRUE(testsupport::runUntil([&] {
            return page->stringByEvaluatingJavaScriptFromString(std::string("document.getElementById('") + f.id + "').value") == f.text;
        }, testsupport::scaled(10))) << f.id;
    }
    // Only a picture for a person to look at; no check below reads it.
    ViewRenderer::writePng(*window, ::testing::TempDir() + "/sign-up-filled.png");
    ASSERT_TRUE(driver.tapAt(centreOf(*page, "send")));
    ASSERT_TRUE(testsupport::runUntil([&] { return page->title() == "注册成功" && !page->isLoading(); }, testsupport::scaled(20)))
        << page->title() << " " << page->currentURL();
    // The app's own rule gets the address sign-up began at and the one the page ended on.
    EXPECT_TRUE(FirstRunSplashVC::isSignUpFinished(service->baseUrl() + FirstRunSplashVC::kSignUpPath, page->currentURL()))
        << page->currentURL();
    // Asks the world directly, so the account itself is proven and not just the success page.
    EXPECT_TRUE(world->signIn("13912345678", "secret_88").has_value());
    EXPECT_NE(console.str().find("signed up: 13912345678"), std::string::npos);

    // The last link leads into the app; the page never loads it.
    ASSERT_TRUE(testsupport::runUntil([&] { return page->pageImage() != nullptr; }));
    ASSERT_TRUE(driver.tapAt(centreOf(*page, "enter")));
    ASSERT_TRUE(testsupport::runUntil([&] { return finished; }, testsupport::scaled(10)));
}

// A number already taken: the page says so and keeps what was typed.
TEST_F(SignUpPageTest, ATakenNumberIsRefusedOnThePageWithWhatWasTyped)
{
    std::string error;
    // Takes the number before the page is opened, which makes the form's attempt the second one.
    ASSERT_TRUE(world->signUp("13912345678", "secret_88", "先来的", error));
    auto view = std::make_shared<WebView>(window->bounds());
    auto controller = std::make_shared<ViewController>();
    controller->setView(view);
    window->setRootViewController(controller);
    driver.settle();
    HttpRequest request;
    request.url = service->baseUrl() + FirstRunSplashVC::kSignUpPath;
    view->loadRequest(request);
    ASSERT_TRUE(testsupport::runUntil([&] { return view->title() == "免费试用" && !view->isLoading(); }, testsupport::scaled(20)));
    // A script's `submit()` runs neither the form's submit handlers nor the browser's field
    // validation, so the form goes straight to the service.
    view->stringByEvaluatingJavaScriptFromString("document.getElementById('fullname').value='后到的';"
                                                  "document.getElementById('mobile').value='13912345678';"
                                                  "document.getElementById('password').value='other_99';"
                                                  "document.getElementById('signup').submit()");
    // Right after the submit the old page may still count as loaded, so the wait also looks for
    // the error element. The script's number 1 comes back as the text "1".
    ASSERT_TRUE(testsupport::runUntil([&] {
        return !view->isLoading() && view->stringByEvaluatingJavaScriptFromString("document.getElementById('error') ? 1 : 0") == "1";
    }, testsupport::scaled(20)));
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.getElementById('error').textContent"), "该手机号已注册");
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.getElementById('fullname').value"), "后到的");
    // The second password must not open the account: the refused attempt has not replaced the
    // first one's.
    EXPECT_FALSE(world->signIn("13912345678", "other_99").has_value());
}

} // namespace

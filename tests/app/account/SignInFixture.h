#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "SDK/customViews/AlertBox.h"
#include "account/AccountScreens.h"
#include "app/shell/AppDelegateFixture.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/testing/ScreenDriver.h"

namespace signintest {

constexpr std::uint64_t kMiB = 1024 * 1024;

// The application launched with nobody signed in, its account screens
// registered, the device with plenty of free space, the API at a fake
// service whose login answers with one company of the user.
class SignInTest : public apptest::AppDelegateTest {
protected:
    void SetUp() override
    {
        AppDelegateTest::SetUp();
        registerAccountScreens();
        platform::Sandbox::setFreeSpaceOverride(1024 * kMiB);
        service.on("POST", "/api/profile/login", testsupport::FakeRestReply::json(apptest::okReply(company())));
    }
    void TearDown() override
    {
        platform::Sandbox::setFreeSpaceOverride(std::nullopt);
        AlertBox::removeBoxes();
        driver.reset();
        AppDelegateTest::TearDown();
    }

    // The user's profile in one organisation, pointing the app back at the
    // fake service and the broker.
    Json company(const std::string& id = "1001", const std::string& orgId = "2001",
                 const std::string& orgName = "青禾科技有限公司", const std::string& token = "tok-1001") const
    {
        Json profile = apptest::profile(id, orgId, token);
        profile["organization"]["fullname"] = orgName;
        profile["settings"] = apptest::serverSetting(service, broker.host(), broker.port());
        return profile;
    }

    // Launches to the first-run splash and taps its login button.
    void openLogin()
    {
        launch();
        driver = std::make_unique<platform::testing::ScreenDriver>(delegate->window());
        driver->settle();
        ASSERT_TRUE(driver->tap("FirstRunSplashVC.login"));
    }
    void typeInto(const std::string& id, const std::string& text)
    {
        auto field = driver->findId(id);
        ASSERT_TRUE(field) << id;
        ASSERT_TRUE(driver->typeInto(field, text));
    }
    // Types the password into the re-entry check and taps "next" until the
    // check goes out: a profile save that lands after the typing (a refresh
    // still on its way on a slow machine) empties the field, and a user
    // types again.
    void enterPasswordCheck(const std::string& password)
    {
        const std::size_t before = requestsTo("/api/user/passwordauth");
        for (int attempt = 0; attempt < 5 && requestsTo("/api/user/passwordauth") == before; ++attempt) {
            typeInto("QZPasswordVerifyViewController.password", password);
            ASSERT_TRUE(driver->tap("QZPasswordVerifyViewController.next"));
            testsupport::runUntil([&] { return requestsTo("/api/user/passwordauth") > before; }, 5);
        }
    }
    std::shared_ptr<platform::TextField> field(const std::string& id) const
    {
        return std::dynamic_pointer_cast<platform::TextField>(driver->findId(id));
    }
    // The visible alert's title and message, "" when none.
    std::string alertText() const
    {
        auto alert = driver->visibleAlert();
        return alert ? alert->title() + "|" + alert->message() : std::string();
    }
    // Waits for the request's reply to have been handled.
    bool answered(const std::string& path, std::size_t count)
    {
        if (!waitForRequests(path, count))
            return false;
        for (int i = 0; i < 20; ++i) {
            testsupport::runUntil([] { return false; }, 0.02);
            driver->settle();
        }
        return true;
    }
    bool signedIn() { return testsupport::runUntil([&] { return root() == delegate->rootNavigationController(); }); }

    std::unique_ptr<platform::testing::ScreenDriver> driver;
};

} // namespace signintest

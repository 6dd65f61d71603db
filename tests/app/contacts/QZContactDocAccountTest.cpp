/*
 * Merges the signed-in user's own contact record under several status values and checks which of
 * them end the login. A status other than "1" leads to a profile request, and the logout follows
 * when that reply succeeds with the same status. The message comes later, by the test clock. The
 * cases share one delegate, store and service, so each signs in again first.
 */
#include "ContactDocTest.h"

#include "OAAppDelegate.h"
#include "SDK/customViews/AlertBox.h"
#include "contacts/QPAddressBookUser.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"

using namespace contactdoctest;
using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// The application delegate is the one that logs out: it is made current
// here, for the rest of this suite's process.
class QZContactDocAccountTest : public ContactDocTest {
protected:
    void SetUp() override
    {
        ContactDocTest::SetUp();
        delegate = OAAppDelegate::currentAppDelegate();
        if (!delegate) {
            delegate = OAAppDelegate::create();
            delegate->awakeFromNib();
        }
        delegate->window()->makeKeyAndVisible();
        // No hook may answer for the login state, since the test changes it through the delegate
        // and reads it from QZUser.
        doc.hooks().isLoggedIn = nullptr;
        service.on("GET", "/api/profile/logout", FakeRestReply::json({ { "status", "0" }, { "data", Json::object() } }));
    }
    void TearDown() override
    {
        AlertBox::removeBoxes();
        ContactDocTest::TearDown();
    }

    std::shared_ptr<OAAppDelegate> delegate;
};

TEST_F(QZContactDocAccountTest, OwnRecordNotActivatedLogsOutOnceTheProfileConfirms)
{
    // The fourth case merges "2" but the profile reply is an error, so nothing confirms the status
    // and the user stays.
    struct Case {
        const char* status;
        FakeRestReply profile;
        bool asksProfile;
        const char* message;  // nullptr: stays signed in
    } cases[] = {
        { "2", FakeRestReply::json({ { "status", "0" }, { "data", { { "id", kMe }, { "status", "2" } } } }), true,
            "您的账号已禁用!" },
        { "3", FakeRestReply::json({ { "status", "0" }, { "data", { { "id", kMe }, { "status", "3" } } } }), true,
            "您的账号已被删除!" },
        { "0", FakeRestReply::json({ { "status", "0" }, { "data", { { "id", kMe }, { "status", "0" } } } }), true,
            "您的账户未激活" },
        { "2", FakeRestReply::json({ { "status", "500" }, { "message", "服务器错误" } }), true, nullptr },
        { "1", FakeRestReply::json({ { "status", "0" }, { "data", { { "id", kMe } } } }), false, nullptr },
    };
    platform::testing::ScreenDriver driver(delegate->window());
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.status) + (c.message ? c.message : " stays"));
        // Signed in again after the case before logged out.
        useFakeServer(service);
        signIn(kMe, kOrg);
        ASSERT_TRUE(store.openCommonDB() && store.openContactDB());
        // A logout in the case before leaves this false, which would fail the check of a case that
        // stays.
        delegate->setBIsLogined(true);
        service.on("GET", "/api/profile", c.profile);
        // The cases share the service, so only the growth from these counts matters.
        const auto profiles = requestsTo("/api/profile");
        const auto logouts = requestsTo("/api/profile/logout");
        merge(Json::array({ userItem(kMe, "王小明", { { "status", c.status } }) }));
        if (c.asksProfile) {
            ASSERT_TRUE(runUntil([&] { return requestsTo("/api/profile") == profiles + 1; }));
        }
        if (!c.message) {
            // Goes past the 0.2 s message delay, so that a late logout or message would show.
            clock.advance(1);
            settle();
            EXPECT_TRUE(delegate->bIsLogined());
            EXPECT_EQ(requestsTo("/api/profile/logout"), logouts);
            EXPECT_EQ(driver.toastText(), "");
            EXPECT_EQ(requestsTo("/api/profile"), profiles + (c.asksProfile ? 1 : 0));
            continue;
        }
        // The request alone does not prove that its reply has been handled, hence the wait for the
        // login to end too.
        ASSERT_TRUE(runUntil([&] { return requestsTo("/api/profile/logout") == logouts + 1 && !QZUser::isLogin(); }));
        EXPECT_FALSE(delegate->bIsLogined());
        EXPECT_EQ(driver.toastText(), "") << "the message follows 0.2 s later";
        clock.advance(QZContactDoc::kStatusMessageDelay);
        EXPECT_EQ(driver.toastText(), c.message);
        // Runs out the display time and the fade, as the next case expects to start without a
        // toast.
        clock.advance(QZContactDoc::kStatusMessageSeconds + AlertBox::kFadeSeconds);
        EXPECT_EQ(driver.toastText(), "");
    }
}

} // namespace

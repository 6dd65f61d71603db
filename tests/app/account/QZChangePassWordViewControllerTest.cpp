/*
 * Walks the change-password flow through its screens against a fake REST service. The fixture
 * registers the two replies, signs a stored user in and opens the account screen from settings;
 * each test then goes through the password re-entry screen to reach the change screen. The
 * re-entry check and the change are separate requests, and the old password typed for the first is
 * sent again with the second. Replies come in asynchronously, so a test has to wait for a request
 * and then let the screens settle before it looks at them. Request counts run over the whole test,
 * so later waits pass a growing total.
 */
#include "account/QZChangePassWordViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "account/QZLoginAccountAndPasswordViewController.h"
#include "account/QZPasswordVerifyViewController.h"
#include "account/QZSettingViewController.h"
#include "app/account/SignInFixture.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/NavigationController.h"

#include <filesystem>
#include <fstream>

using testsupport::FakeRestReply;

namespace {

// The service accepts exactly this value, and one test searches the log and the stored files for
// it, so it should be a string that nothing else would write by chance.
constexpr const char* kOldPassword = "Old_pass1";
constexpr const char* kNewPassword = "New_pass2";

// A signed-in user in settings; the fake service knows the current password
// and answers the re-entry check by it.
class QZChangePassWordViewControllerTest : public signintest::SignInTest {
protected:
    void SetUp() override
    {
        SignInTest::SetUp();
        // The handler decides from the body sent. The is_object check has to come before value(),
        // which throws on JSON that is not an object; a missing password reads as "" and is
        // refused.
        service.on("POST", "/api/user/passwordauth", [](const testsupport::FakeRestRequest& request) {
            const auto body = request.json();
            if (body && body->is_object() && body->value("password", "") == kOldPassword)
                return FakeRestReply::json(apptest::okReply({ { "result", "1" } }));
            // A refusal is still an ordinary reply: the status is "1" instead of success and the
            // message is the text the screen is expected to show.
            return FakeRestReply::json({ { "status", "1" }, { "message", "密码错误" } });
        });
        // Accepts a change whatever its body holds. A test that needs a refusal registers its own
        // reply for the same path, which then takes the place of this one.
        service.on("POST", "/api/profile/password", FakeRestReply::json(apptest::okReply()));
    }
    void openMenu()
    {
        // The user is stored before launch, so the app comes up signed in and the login screen is
        // skipped.
        storeUser("1001", "2001", "tok-1001");
        launch();
        ASSERT_TRUE(signedIn());
        // The driver works on the delegate's window, so it can be made only after launch.
        driver = std::make_unique<platform::testing::ScreenDriver>(delegate->window());
        driver->settle();
        presentOnTopAnimated(std::make_shared<QZSettingViewController>(), false);
        driver->settle();
        ASSERT_TRUE(driver->tap("QZSettingViewController.account"));
        driver->settle();
        ASSERT_TRUE(std::dynamic_pointer_cast<QZLoginAccountAndPasswordViewController>(driver->topController()));
    }
    // Count is the total number of requests to the path since the test began, not the number of
    // new ones. After a wrong and then a right password the second wait therefore passes 2.
    void waitForReply(const std::string& path, std::size_t count)
    {
        // This shows only that the request reached the service; the reply may still be on its way
        // to the screen.
        ASSERT_TRUE(waitForRequests(path, count));
        for (int i = 0; i < 20; ++i) {
            // The condition is never true, so each turn runs the loop for its full 0.02 seconds.
            // Twenty turns give the reply and the screen change about 0.4 seconds, with a settle
            // after each.
            testsupport::runUntil([] { return false; }, 0.02);
            driver->settle();
        }
    }
};

} // namespace

TEST_F(QZChangePassWordViewControllerTest, TheServerJudgesTheOldPasswordAndTheNewOneIsSentWithIt)
{
    // Capturing starts before the first screen opens, so the search at the end covers the log of
    // the whole flow.
    platform::Log::Capture log;
    openMenu();
    ASSERT_TRUE(driver->tap("QZLoginAccountAndPasswordViewController.password"));
    driver->settle();
    auto verify = std::dynamic_pointer_cast<QZPasswordVerifyViewController>(driver->topController());
    ASSERT_TRUE(verify);
    EXPECT_EQ(verify->title(), "验证密码");

    // The field is still empty, so the screen must answer by itself; the count of 0 below shows
    // that no request went out.
    ASSERT_TRUE(driver->tap("QZPasswordVerifyViewController.next"));
    EXPECT_TRUE(driver->isShown("密码不能为空"));
    EXPECT_EQ(requestsTo("/api/user/passwordauth"), 0u);
    // Boxes are cleared after each message, so that a later isShown cannot be satisfied by an old
    // one.
    AlertBox::removeBoxes();

    // Wrong: the server says so, the field is emptied, the screen stays.
    enterPasswordCheck("guess-1");
    waitForReply("/api/user/passwordauth", 1);
    // The whole body is compared, so an extra field would fail here as well as a wrong password.
    EXPECT_EQ(lastRequestTo("/api/user/passwordauth")->json(), Json({ { "password", "guess-1" } }));
    EXPECT_TRUE(driver->isShown("密码错误"));
    EXPECT_EQ(verify->password()->text(), "");
    EXPECT_EQ(driver->topController(), verify);
    AlertBox::removeBoxes();

    // Right: the re-entry screen is replaced by the change screen.
    enterPasswordCheck(kOldPassword);
    // The total is 2 because the wrong guess was the first request.
    waitForReply("/api/user/passwordauth", 2);
    auto change = std::dynamic_pointer_cast<QZChangePassWordViewController>(driver->topController());
    ASSERT_TRUE(change);
    EXPECT_EQ(change->title(), "修改密码");
    const auto stack = change->navigationController()->viewControllers();
    // The size is asserted first because the next line indexes size() - 2, which would wrap around
    // on a shorter stack.
    ASSERT_GE(stack.size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<QZLoginAccountAndPasswordViewController>(stack[stack.size() - 2]))
        << "the re-entry screen is gone";

    // The local checks, in order, before anything is sent.
    const struct {
        const char* fresh;
        const char* again;
        const char* shown;
    } refused[] = {
        { "  ", kNewPassword, "请输入新密码" },
        { kNewPassword, "", "请重复新密码" },
        { kNewPassword, "New_pass3", "两次输入密码不一致" },
        { kOldPassword, kOldPassword, "新旧密码不应相同，请重新输入" },
    };
    // The rows also fix the order of the checks. In the first, two blanks against "New_pass2" also
    // differ, yet the missing new password is reported; in the second the empty repeat wins over
    // the mismatch. In the last both fields hold "Old_pass1", so they match and only the
    // comparison with the old password can refuse them.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.shown);
        change->psswordInput()->setText(c.fresh);
        change->repeatPsswordInput()->setText(c.again);
        ASSERT_TRUE(driver->tap("QZChangePassWordViewController.confirm"));
        driver->settle();
        EXPECT_TRUE(driver->isShown(c.shown));
        AlertBox::removeBoxes();
    }
    // Still 0 after four taps on confirm, so all four refusals were made without the server.
    EXPECT_EQ(requestsTo("/api/profile/password"), 0u);

    change->psswordInput()->setText(kNewPassword);
    change->repeatPsswordInput()->setText(kNewPassword);
    ASSERT_TRUE(driver->tap("QZChangePassWordViewController.confirm"));
    waitForReply("/api/profile/password", 1);
    // The old password was typed on the re-entry screen only, so this body proves that it was
    // handed on to the change screen.
    EXPECT_EQ(lastRequestTo("/api/profile/password")->json(),
        Json({ { "oldPassword", kOldPassword }, { "newPassword", kNewPassword } }));
    EXPECT_TRUE(driver->isShown("密码已修改"));
    // Success leads back to the account screen, with the change screen no longer on top.
    EXPECT_TRUE(std::dynamic_pointer_cast<QZLoginAccountAndPasswordViewController>(driver->topController()));
    EXPECT_TRUE(QZUser::isLogin()) << "still signed in";

    // Neither password reaches the log or the sandbox's files.
    for (const char* secret : { kOldPassword, kNewPassword, "guess-1" }) {
        EXPECT_EQ(log.text().find(secret), std::string::npos) << secret;
        std::error_code ec;
        // Both the constructor and increment report through ec, so a directory that cannot be read
        // ends the walk instead of throwing out of the test.
        for (std::filesystem::recursive_directory_iterator it(platform::Sandbox::home(), ec), end; !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file())
                continue;
            std::ifstream in(it->path(), std::ios::binary);
            // Reading through the buffer iterators takes the file byte for byte, blanks and line
            // ends included, so a password inside a binary file is found too.
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in " << it->path();
        }
    }
}

TEST_F(QZChangePassWordViewControllerTest, ARefusedChangeKeepsTheInputsAndTheScreen)
{
    // Takes the place of the accepting reply from SetUp; the re-entry check keeps its own handler
    // and still passes.
    service.on("POST", "/api/profile/password", FakeRestReply::json({ { "status", "2" }, { "message", "原密码已失效" } }));
    openMenu();
    ASSERT_TRUE(driver->tap("QZLoginAccountAndPasswordViewController.password"));
    driver->settle();
    enterPasswordCheck(kOldPassword);
    waitForReply("/api/user/passwordauth", 1);
    auto change = std::dynamic_pointer_cast<QZChangePassWordViewController>(driver->topController());
    ASSERT_TRUE(change);
    change->psswordInput()->setText(kNewPassword);
    change->repeatPsswordInput()->setText(kNewPassword);
    ASSERT_TRUE(driver->tap("QZChangePassWordViewController.confirm"));
    waitForReply("/api/profile/password", 1);
    EXPECT_TRUE(driver->isShown("原密码已失效"));
    EXPECT_EQ(driver->topController(), change);
    // Unlike the re-entry screen, which empties its field on a refusal, this one keeps what was
    // typed so that the user can try again.
    EXPECT_EQ(change->psswordInput()->text(), kNewPassword);
}

TEST_F(QZChangePassWordViewControllerTest, TheReentryPassesOnlyOnAFilledReplyThatDoesNotRefuse)
{
    struct Case {
        const char* name;
        Json reply;
        bool passes;
    };
    // A successful status alone is not enough. The first two rows refuse with "0" as text and as a
    // number, the third has no result at all, and the fourth fails by its status. Only the last
    // row, with result "1", opens the change screen.
    const Case cases[] = {
        { "result 0", apptest::okReply({ { "result", "0" } }), false },
        { "result 0 as a number", apptest::okReply({ { "result", 0 } }), false },
        { "empty data", apptest::okReply(Json::object()), false },
        { "a message", { { "status", "1" }, { "message", "密码错误" } }, false },
        { "result 1", apptest::okReply({ { "result", "1" } }), true },
    };
    openMenu();
    // Grows by one per case, because waitForReply compares with the total for the path.
    std::size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("POST", "/api/user/passwordauth", FakeRestReply::json(c.reply));
        ASSERT_TRUE(driver->tap("QZLoginAccountAndPasswordViewController.password"));
        driver->settle();
        auto verify = std::dynamic_pointer_cast<QZPasswordVerifyViewController>(driver->topController());
        ASSERT_TRUE(verify);
        // The password is the right one in every case, so only the registered reply decides the
        // outcome.
        enterPasswordCheck(kOldPassword);
        waitForReply("/api/user/passwordauth", ++sent);
        if (c.passes) {
            EXPECT_TRUE(std::dynamic_pointer_cast<QZChangePassWordViewController>(driver->topController()));
        } else {
            EXPECT_EQ(driver->topController(), verify);
            EXPECT_EQ(verify->password()->text(), "");
        }
        AlertBox::removeBoxes();
        // One step back is enough in both outcomes: a pass replaces the re-entry screen with the
        // change screen, so the account screen lies directly below either of them.
        ASSERT_TRUE(driver->goBack());
        driver->settle();
    }
}

TEST_F(QZChangePassWordViewControllerTest, StartingToEditEachNewPasswordFieldIsCounted)
{
    openMenu();
    ASSERT_TRUE(driver->tap("QZLoginAccountAndPasswordViewController.password"));
    driver->settle();
    enterPasswordCheck(kOldPassword);
    waitForReply("/api/user/passwordauth", 1);
    ASSERT_TRUE(std::dynamic_pointer_cast<QZChangePassWordViewController>(driver->topController()));
    std::vector<std::string> codes;
    // The hook lives in a shared object and holds a reference to the local vector, so it has to be
    // reset before this test returns.
    AppShellHook::shared().saveAmbushPointWithCode = [&codes](const std::string& code) { codes.push_back(code); };
    // Each start of editing counts; typing on in the same field does not.
    typeInto("QZChangePassWordViewController.new", "N");
    // Types on in the field that already has the focus, which must not add a code.
    ASSERT_TRUE(driver->type("ew_pass2"));
    typeInto("QZChangePassWordViewController.repeat", "New_pass2");
    typeInto("QZChangePassWordViewController.new", "3");
    ASSERT_TRUE(driver->tap("QZChangePassWordViewController.confirm"));
    driver->settle();
    AppShellHook::shared().saveAmbushPointWithCode = nullptr;
    // Traced through the steps: the new field gives M10034, typing on gives nothing, the repeat
    // field gives M10035, going back to the new field gives M10034 again, and the tap on confirm
    // gives M10036.
    EXPECT_EQ(codes, (std::vector<std::string> { "M10034", "M10035", "M10034", "M10036" }));
}

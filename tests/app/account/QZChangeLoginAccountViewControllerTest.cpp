/*
 * Takes a signed-in user through settings, the account menu and the password re-entry to the
 * screen that changes the login mobile, then checks typing, code request, countdown and
 * submission. The fake service keeps one profile: a correct code writes the new number into it,
 * and the next profile fetch brings that number back to the app and the menu. openChangeMobile
 * must see the profile refresh of the launch land before anything is typed. Service handlers and
 * the test share that profile under a lock, and the countdown runs on the clock the test advances.
 * The last test skips this path and opens both change screens directly.
 */
#include "account/QZChangeLoginAccountViewController.h"

#include <atomic>
#include <mutex>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/OATextFiled.h"
#include "account/QZChangePassWordViewController.h"
#include "account/QZLoginAccountAndPasswordViewController.h"
#include "account/QZSettingViewController.h"
#include "app/account/SignInFixture.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

using testsupport::FakeRestReply;

namespace {

// Any other code gets the refusal from the updatemobile handler.
constexpr const char* kRightCode = "246810";

// A signed-in user on the change-mobile screen, reached through settings,
// the account menu and the password re-entry. The fake service sends a code
// to any number and takes kRightCode, after which GET "profile" answers the
// new login account.
class QZChangeLoginAccountViewControllerTest : public signintest::SignInTest {
protected:
    // The password check accepts whatever is entered. A test that needs another answer registers
    // its own handler for the same path afterwards, as the refused code request does.
    void SetUp() override
    {
        SignInTest::SetUp();
        service.on("POST", "/api/user/passwordauth", FakeRestReply::json(apptest::okReply({ { "result", "1" } })));
        service.on("POST", "/api/user/verifycode", FakeRestReply::json(apptest::okReply()));
        service.on("POST", "/api/user/updatemobile", [this](const testsupport::FakeRestRequest& request) {
            const Json body = request.json().value_or(Json::object());
            // A body that is not JSON becomes an empty object and so takes this refusal path too,
            // leaving the profile as it was.
            if (body.value("code", "") != kRightCode)
                return FakeRestReply::json({ { "status", "10081" }, { "message", "短信验证码已过期" } });
            std::lock_guard<std::mutex> lock(profileLock);
            profile["loginAccount"] = body.value("mobile", "");
            return FakeRestReply::json(apptest::okReply());
        });
    }
    void TearDown() override
    {
        // The observer and the hook below both hold this fixture. They are removed here as well
        // because a test can end before openChangeMobile has removed the observer itself.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        AppShellHook::shared().saveAmbushPointWithCode = nullptr;
        SignInTest::TearDown();
    }

    // Returns null if another screen ended up on top, so callers assert the result first. The
    // steps inside use EXPECT because ASSERT cannot leave a function that returns a value.
    std::shared_ptr<QZChangeLoginAccountViewController> openChangeMobile()
    {
        storeUser("1001", "2001", "tok-1001");
        // Written without the lock because the handler that reads it is registered only
        // afterwards.
        profile = apptest::profile("1001", "2001", "tok-1001");
        service.on("GET", "/api/profile", [this](const testsupport::FakeRestRequest&) {
            ++profilesServed;
            std::lock_guard<std::mutex> lock(profileLock);
            return FakeRestReply::json(apptest::okReply(profile));
        });
        // The push channel's connection refreshes the profile after the chat
        // pull, which may wait on the clock, and a changed profile empties
        // the password field: let that land before typing.
        bool profileRefreshed = false;
        // Only a change that follows a served profile counts; one posted earlier in the launch
        // does not end the wait.
        platform::NotificationCenter::defaultCenter().addObserver(this, kProfileChanged,
            [this, &profileRefreshed](const platform::Notification&) { profileRefreshed |= profilesServed > 0; });
        launch();
        EXPECT_TRUE(signedIn());
        driver = std::make_unique<platform::testing::ScreenDriver>(delegate->window());
        driver->settle();
        // Each turn polls briefly and then moves the clock by one second, so work that waits on
        // the clock gets its turn. After 60 turns the loop stops and the expectation below reports
        // the failure.
        for (int turn = 0; turn < 60 && !testsupport::runUntil([&] { return profileRefreshed; }, 0.1); ++turn)
            clock.advance(1);
        EXPECT_TRUE(profileRefreshed);
        // The observer refers to the local profileRefreshed, so it has to go before this function
        // returns.
        platform::NotificationCenter::defaultCenter().removeObserver(this, kProfileChanged);
        // Set after the launch, so codes holds only what is recorded from the settings screen
        // onwards.
        AppShellHook::shared().saveAmbushPointWithCode = [this](const std::string& code) { codes.push_back(code); };
        presentOnTopAnimated(std::make_shared<QZSettingViewController>(), false);
        driver->settle();
        EXPECT_TRUE(driver->tap("QZSettingViewController.account"));
        driver->settle();
        EXPECT_TRUE(driver->tap("QZLoginAccountAndPasswordViewController.account"));
        driver->settle();
        enterPasswordCheck("Old_pass1");
        EXPECT_TRUE(answered("/api/user/passwordauth", 1)) << "alert: " << alertText();
        return std::dynamic_pointer_cast<QZChangeLoginAccountViewController>(driver->topController());
    }
    // The countdown is written as the title of the disabled state, so it is read from there and
    // not from the normal title.
    std::string disabledTitle(const QZChangeLoginAccountViewController& screen) const
    {
        return screen.getVerificationCodeButton()->title(platform::ControlState::Disabled);
    }

    // Guards profile, which the service handlers read and write while requests are answered.
    std::mutex profileLock;
    Json profile;
    // Atomic because the handler counts in it while the notification observer reads it.
    std::atomic<int> profilesServed { 0 };
    std::vector<std::string> codes;
};

} // namespace

TEST_F(QZChangeLoginAccountViewControllerTest, TheNumberIsTypedInGroupsAndANewCodeWaitsAMinuteOnTheClock)
{
    auto screen = openChangeMobile();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), "更换登录账号");
    const auto stack = screen->navigationController()->viewControllers();
    // The entry below the top must be the account menu, so going back does not lead to the
    // password question again.
    EXPECT_TRUE(std::dynamic_pointer_cast<QZLoginAccountAndPasswordViewController>(stack[stack.size() - 2]))
        << "the re-entry screen is gone";
    auto real = screen->loginAccountTextFiled_real();
    auto shadow = screen->loginAccountTextFiled_shadow();
    auto getCode = screen->getVerificationCodeButton();
    EXPECT_FALSE(getCode->isEnabled());
    EXPECT_FALSE(screen->doneButton()->isEnabled());
    EXPECT_FALSE(real->canPerformAction(platform::EditAction::Paste));

    // A group's 3rd digit brings its space; one backspace takes both.
    typeInto("QZChangeLoginAccountViewController.mobile", "138");
    EXPECT_EQ(real->text(), "138 ");
    EXPECT_EQ(shadow->text(), "138 ");
    real->deleteBackward();
    EXPECT_EQ(real->text(), "13");
    // The 12th digit and later ones are refused.
    ASSERT_TRUE(driver->type("80013800099"));
    // After "13" the first nine typed digits complete the 11 of a number; the two 9s at the end
    // are dropped.
    EXPECT_EQ(real->text(), "138 0013 8000");
    EXPECT_EQ(shadow->text(), "138 0013 8000");
    EXPECT_TRUE(getCode->isEnabled());
    // Deleting a space inside the number drops the last digit as well.
    real->setSelectedRange({ 4, 0 });
    // The caret stands behind the first space. Had the digit before the caret gone instead, the
    // text would read "130 0138 000".
    real->deleteBackward();
    EXPECT_EQ(real->text(), "138 0013 800");
    EXPECT_FALSE(getCode->isEnabled());
    ASSERT_TRUE(driver->type("0"));
    EXPECT_EQ(real->text(), "138 0013 8000");

    ASSERT_TRUE(driver->tap("QZChangeLoginAccountViewController.getCode"));
    ASSERT_TRUE(answered("/api/user/verifycode", 1));
    const auto asked = lastRequestTo("/api/user/verifycode");
    EXPECT_EQ(asked->method, "POST");
    // The spaces are for display only; the request carries the bare 11 digits.
    EXPECT_EQ(asked->json(), Json({ { "mobile", "13800138000" } }));
    EXPECT_EQ(asked->header("Authorization"), "Bearer tok-1001");
    EXPECT_EQ(screen->errorMsgLabel()->text(), "验证码发送成功，30分钟内输入有效");
    EXPECT_GT(screen->errorMsgLabel()->frame().height(), 0);
    EXPECT_TRUE(screen->isCountingDown());
    EXPECT_FALSE(getCode->isEnabled());

    clock.advance(0.2);
    // 59.8 s are left and the title shows whole seconds, cut down to 59.
    EXPECT_EQ(disabledTitle(*screen), "重新发送 (59)");
    // Editing the number does not cut the wait short.
    real->deleteBackward();
    ASSERT_TRUE(driver->type("0"));
    EXPECT_EQ(real->text(), "138 0013 8000");
    // The number is whole again, so it is the running countdown alone that keeps the button
    // disabled.
    EXPECT_FALSE(getCode->isEnabled());
    clock.advance(58.4);
    // 58.6 s have passed; the 1.4 s left read as 1.
    EXPECT_EQ(disabledTitle(*screen), "重新发送 (1)");
    EXPECT_FALSE(getCode->isEnabled());
    clock.advance(1);
    // At 59.6 s less than one whole second is left, which ends the wait.
    EXPECT_FALSE(screen->isCountingDown());
    EXPECT_TRUE(getCode->isEnabled());
    // The disabled title is put back too, because the button can be disabled again by an
    // incomplete number, as happens next.
    EXPECT_EQ(disabledTitle(*screen), "获取验证码");
    // After the wait only a whole number lets the button out.
    real->deleteBackward();
    EXPECT_FALSE(getCode->isEnabled());

    EXPECT_EQ(std::count(codes.begin(), codes.end(), "M10029"), 1);
    // Zero passes as well, since an earlier test in the same process may already have recorded it.
    EXPECT_LE(std::count(codes.begin(), codes.end(), "M10028"), 1) << "once per process";
}

TEST_F(QZChangeLoginAccountViewControllerTest, OnlyTheRightCodeChangesTheAccountAndTheMenuShowsTheNewOne)
{
    // Started before the screen is opened, so the password re-entry falls within the captured log.
    platform::Log::Capture log;
    auto screen = openChangeMobile();
    ASSERT_TRUE(screen);
    // Ten digits, one short of a whole number; the second row of the table adds the last.
    typeInto("QZChangeLoginAccountViewController.mobile", "1380013800");

    // The checks before anything is sent, each in its system alert.
    const struct {
        const char* number;  // typed after the ten digits above, "" for none
        const char* code;
        const char* alert;
    } refused[] = {
        { "", "246810", "提示|手机号码不正确，请重新输入" },
        { "0", "", "提示|请输入验证码" },
        { "", "abc", "提示|请输入验证码" },
    };
    // The order of the rows matters because the number field keeps its text: row one sees ten
    // digits, row two completes them, and row three relies on that whole number to reach the code
    // check.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.alert);
        if (*c.number)
            typeInto("QZChangeLoginAccountViewController.mobile", c.number);
        screen->verificationCodeTextView()->setText(c.code);
        // Called directly and not through the button, so the checks inside done() run whether or
        // not the button is enabled.
        screen->done();
        driver->settle();
        // alertText() gives title and message joined by "|".
        EXPECT_EQ(alertText(), c.alert);
        ASSERT_TRUE(driver->answerAlert("确定"));
    }
    EXPECT_EQ(requestsTo("/api/user/updatemobile"), 0u);

    // The code field enables done once it holds a digit and the number is whole.
    screen->verificationCodeTextView()->setText("");
    // Typed instead of set, since the button is meant to follow what the user enters. A letter
    // alone must not enable it.
    typeInto("QZChangeLoginAccountViewController.code", "x");
    EXPECT_FALSE(screen->doneButton()->isEnabled());
    screen->verificationCodeTextView()->setText("");
    typeInto("QZChangeLoginAccountViewController.code", "135790");
    EXPECT_TRUE(screen->doneButton()->isEnabled());

    // A refusal shows the screen's own words, never the server's.
    ASSERT_TRUE(driver->tap("QZChangeLoginAccountViewController.done"));
    ASSERT_TRUE(answered("/api/user/updatemobile", 1));
    EXPECT_EQ(lastRequestTo("/api/user/updatemobile")->json(), Json({ { "mobile", "13800138000" }, { "code", "135790" } }));
    // The service answered that the code had expired, but the label names it wrong; the next line
    // makes sure the server's text appears nowhere.
    EXPECT_EQ(screen->errorMsgLabel()->text(), "验证码错误");
    EXPECT_FALSE(driver->findTextContaining("已过期"));
    EXPECT_EQ(driver->topController(), screen);

    // Typing adds to what is in the field, so the refused code has to be cleared first.
    screen->verificationCodeTextView()->setText("");
    typeInto("QZChangeLoginAccountViewController.code", kRightCode);
    ASSERT_TRUE(driver->tap("QZChangeLoginAccountViewController.done"));
    // The count covers the whole test: one refused request and this one.
    ASSERT_TRUE(answered("/api/user/updatemobile", 2));
    EXPECT_TRUE(driver->isShown("账号已修改"));
    // Success closes the change screen and returns to the menu it was opened from.
    auto menu = std::dynamic_pointer_cast<QZLoginAccountAndPasswordViewController>(driver->topController());
    ASSERT_TRUE(menu);
    // The profile is fetched again; its arrival ("kProfileChanged") updates
    // the menu that is already showing.
    ASSERT_TRUE(testsupport::runUntil([&] {
        // Settling inside the condition lets the fetched profile and its notification reach the
        // label between two looks.
        driver->settle();
        return menu->loginIDLabel()->text() == "13800138000";
    }));
    EXPECT_EQ(QZUser::currentUser().loginAccount(), "13800138000");
    EXPECT_TRUE(QZUser::isLogin());
    // One for each call of done: three stopped by the local checks, one refused by the service and
    // one accepted.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "M10031"), 5);
    EXPECT_EQ(log.text().find("Old_pass1"), std::string::npos) << "the re-entered password is not logged";
}

TEST_F(QZChangeLoginAccountViewControllerTest, ARefusedCodeRequestSaysWhyAndStartsNoCountdown)
{
    // Registered before the screen opens and used in place of the handler from SetUp.
    service.on("POST", "/api/user/verifycode",
        FakeRestReply::json({ { "status", "10090" }, { "message", "该手机号已被其他账号使用" } }));
    auto screen = openChangeMobile();
    ASSERT_TRUE(screen);
    typeInto("QZChangeLoginAccountViewController.mobile", "13800138000");
    ASSERT_TRUE(driver->tap("QZChangeLoginAccountViewController.getCode"));
    ASSERT_TRUE(answered("/api/user/verifycode", 1));
    // Here the server's own message is shown, unlike a refused change, where the screen uses its
    // own words.
    EXPECT_EQ(screen->errorMsgLabel()->text(), "该手机号已被其他账号使用");
    EXPECT_FALSE(screen->isCountingDown());
    // Without a countdown the user can ask again at once.
    EXPECT_TRUE(screen->getVerificationCodeButton()->isEnabled());
}

TEST_F(QZChangeLoginAccountViewControllerTest, BothChangeScreensNameTheCompaniesThatShareTheLogin)
{
    storeUser("1001", "2001", "tok-1001");
    launch();
    ASSERT_TRUE(signedIn());
    driver = std::make_unique<platform::testing::ScreenDriver>(delegate->window());
    driver->settle();
    const struct {
        bool password;
        int companies;
        const char* alert;  // "" for none
    } cases[] = {
        { true, 1, "" },
        { false, 1, "" },
        { true, 2, "提示|你加入的2家公司将使用新密码登录" },
        { false, 3, "提示|你加入的3家公司将使用新帐号登录" },
    };
    // The signed-in company counts as one, so a row adds companies - 1 alternatives. For 3 these
    // are the users 1002 and 1003 in the organizations 2002 and 2003.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alert);
        Json data = apptest::profile("1001", "2001", "tok-1001");
        data["alternativeProfiles"] = Json::array();
        for (int i = 1; i < c.companies; ++i)
            data["alternativeProfiles"].push_back(apptest::profile(std::to_string(1001 + i), std::to_string(2001 + i), ""));
        QZUser::currentUser().setData(data);
        // Checks the prepared data first, so a wrong alert below cannot come from a wrong company
        // count.
        ASSERT_EQ(QZUser::currentUser().companyCount(), static_cast<std::size_t>(c.companies));
        std::shared_ptr<platform::ViewController> screen;
        if (c.password)
            screen = std::make_shared<QZChangePassWordViewController>();
        else
            screen = std::make_shared<QZChangeLoginAccountViewController>();
        auto navigation = platform::NavigationController::create(screen);
        presentOnTopAnimated(navigation, false);
        driver->settle();
        // An empty expectation means that no alert may be showing, as with a single company.
        EXPECT_EQ(alertText(), c.alert);
        if (*c.alert) {
            ASSERT_TRUE(driver->answerAlert("我知道了"));
        }
        // Closes this row's screen so the next one is presented on the same base and reads only
        // its own alert.
        navigation->dismissViewController(false);
        driver->settle();
    }
}

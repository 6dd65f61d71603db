/*
 * Tests the login screen from typed name to signed-in app, and the static rule for login proxy
 * addresses. Most tests open the screen, fill in the two fields, tap login and compare what
 * reached the fake service with what is stored and shown. The reply decides the road: one company
 * signs in at once, several open a choice, and a pending or refused profile stays on the sign-in
 * side. The server environment, user defaults, free-space reading, proxy switch and keyboard
 * height are process-wide settings, which is why several tests and the teardown put values back.
 */
#include "account/QZLoginViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZUser.h"
#include "SDK/customViews/textLimits/QRBTextFieldWithSeparator.h"
#include "LaunchOptions.h"
#include "account/FirstRunSplashVC.h"
#include "account/QZRegisterPendingViewController.h"
#include "account/SelectCompanyVC.h"
#include "app/account/SignInFixture.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"

using testsupport::FakeRestReply;

namespace {

class QZLoginViewControllerTest : public signintest::SignInTest {
protected:
    // Goes through typing, as a user would. Tests that need a value placed as it is use setText on
    // the field instead.
    void fillIn(const std::string& name, const std::string& password)
    {
        typeInto("QZLoginViewController.username", name);
        typeInto("QZLoginViewController.password", password);
    }
    void tapLogin() { ASSERT_TRUE(driver->tap("QZLoginViewController.login")); }
    void TearDown() override
    {
        // The server chosen here would outlive the test.
        ServerEnvironment::instance().setEnviroment(0);
        SignInTest::TearDown();
    }
};

} // namespace

TEST_F(QZLoginViewControllerTest, SendsTheNameTrimmedAndLowerCasedAndSignsInWithOneCompany)
{
    openLogin();
    // Starts before the password is typed, so the search below covers everything logged from the
    // first key to the signed-in state.
    platform::Log::Capture log;
    fillIn("  ZhangSan@Quorbel.COM  ", " pass word ");
    tapLogin();
    ASSERT_TRUE(waitForRequests("/api/profile/login", 1));
    const auto request = lastRequestTo("/api/profile/login");
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->header("Content-Type"), "application/json");
    EXPECT_EQ(request->json(), Json({ { "username", "zhangsan@quorbel.com" }, { "password", " pass word " },
                                   { "imei", OAAppDelegate::getDeviceUUID() } }));
    EXPECT_EQ(OAAppDelegate::getDeviceUUID().size(), 23u);

    // The stored values below are read only after this has held, because they depend on the reply
    // having been handled.
    ASSERT_TRUE(signedIn()) << "one company: the decision signs in at once";
    // This request is the one made when a company is chosen, so with a single company it must not
    // appear.
    EXPECT_EQ(requestsTo("/api/profile/runas"), 0u);
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey(QZLoginViewController::kLastUserNameKey),
        "zhangsan@quorbel.com");
    EXPECT_EQ(QZUser::currentUser().userId(), "1001");
    // The user in memory has the password, while its stored form, searched as dumped JSON below,
    // must not show it as plain text.
    EXPECT_EQ(QZUser::currentUser().password(), " pass word ") << "the stored user carries the typed password";
    EXPECT_EQ(log.text().find("pass word"), std::string::npos) << "the password is never logged";
    EXPECT_EQ(platform::UserDefaults::standard().objectForKey("DefaultUser").dump().find("pass word"), std::string::npos)
        << "the password is not stored in the clear with the user";
}

TEST_F(QZLoginViewControllerTest, TheFieldKeepsTheTrimmedCapitalsAndTheNextStartShowsTheLastName)
{
    // The refusal keeps the login screen open, so that its fields can be looked at after the
    // request.
    service.on("POST", "/api/profile/login", FakeRestReply::json({ { "status", "1" }, { "message", "用户名或密码错误" } }));
    openLogin();
    fillIn(" \tAbc123 ", "secret");
    tapLogin();
    // The alert comes only with the reply, so the screens are settled on each turn until some
    // alert text is there.
    ASSERT_TRUE(testsupport::runUntil([&] { driver->settle(); return !alertText().empty(); }));
    EXPECT_EQ(alertText(), "提示|用户名或密码错误");
    ASSERT_TRUE(driver->answerAlert("确定"));
    // Only the outer blanks and the tab are taken from " \tAbc123 " in the field; the capitals
    // stay, as lower-casing applies to the name that is sent.
    EXPECT_EQ(field("QZLoginViewController.username")->text(), "Abc123");
    EXPECT_EQ(field("QZLoginViewController.password")->text(), "secret") << "a refusal leaves the fields";

    // Writes the remembered name directly and builds a second controller, which has to read it
    // while loading its view. The password field must stay empty.
    platform::UserDefaults::standard().setString("abc123", QZLoginViewController::kLastUserNameKey);
    auto again = std::make_shared<QZLoginViewController>();
    again->loadViewIfNeeded();
    EXPECT_EQ(again->usernameTextField()->text(), "abc123");
    EXPECT_EQ(again->passwordTextField()->text(), "");
}

TEST_F(QZLoginViewControllerTest, RefusesEmptyAndImpossibleNamesWithAnAlertAndSendsNothing)
{
    struct Case {
        const char* what;
        std::string name;
        std::string password;
        std::string alert;
    };
    // Blanks alone count as no name, but a blank between digits is not removed and makes the name
    // a bad one. The control character case is written as two adjacent literals because a hex
    // escape takes as many hex digits as follow: "\x01def" would be read as one number.
    const Case cases[] = {
        { "only blanks", "   ", "secret", "提示|手机号不能为空!" },
        { "no password", "13800138000", "", "提示|密码不能为空!" },
        { "a blank inside", "138 0013 8000", "secret", std::string("提示|") + QZLoginViewController::kBadNameText },
        { "an emoji", "1380013800\xF0\x9F\x98\x80", "secret", std::string("提示|") + QZLoginViewController::kBadNameText },
        { "10,000 characters", std::string(10000, '1'), "secret", std::string("提示|") + QZLoginViewController::kBadNameText },
        { "a control character", std::string("abc\x01" "def"), "secret", std::string("提示|") + QZLoginViewController::kBadNameText },
    };
    openLogin();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The text is set directly instead of being typed, so the unusual characters and the very
        // long name arrive in one piece.
        field("QZLoginViewController.username")->setText(c.name);
        field("QZLoginViewController.password")->setText(c.password);
        tapLogin();
        // The alert is expected straight after the tap with no waiting, as it comes from a local
        // check and not from a reply.
        EXPECT_EQ(alertText(), c.alert);
        ASSERT_TRUE(driver->answerAlert("确定"));
    }
    EXPECT_EQ(requestsTo("/api/profile/login"), 0u);
}

TEST_F(QZLoginViewControllerTest, RepeatedTapsSendOneRequest)
{
    auto slow = FakeRestReply::json(apptest::okReply(company()));
    // Half a second keeps the first request open while the second and third taps arrive; with an
    // instant reply the test could pass without any guard.
    slow.delaySeconds = 0.5;
    service.on("POST", "/api/profile/login", slow);
    openLogin();
    fillIn("13800138000", "secret");
    for (int i = 0; i < 3; ++i)
        tapLogin();
    ASSERT_TRUE(signedIn());
    // Counted after the sign-in, when a second request from the other taps would have had time to
    // arrive.
    EXPECT_EQ(requestsTo("/api/profile/login"), 1u);
}

TEST_F(QZLoginViewControllerTest, WarnsAboutLowStorageBeforeEachLoginUntilToldNotTo)
{
    // Each login is refused, so the screen stays and the same form can be submitted again and
    // again.
    service.on("POST", "/api/profile/login", FakeRestReply::json({ { "status", "1" }, { "message", "用户名或密码错误" } }));
    openLogin();
    fillIn("13800138000", "secret");
    const std::string warning = std::string("提示|") + QZLoginViewController::kLowDiskSpaceText;
    // One complete login attempt. A null answer means that no warning is expected; otherwise the
    // warning must be up at once and is closed with the given button. Both ways must end in the
    // server's refusal, which shows that the request went out.
    auto attempt = [&](const char* answer) {
        tapLogin();
        if (answer) {
            EXPECT_EQ(alertText(), warning);
            EXPECT_TRUE(driver->answerAlert(answer));
        }
        EXPECT_TRUE(testsupport::runUntil([&] { driver->settle(); return alertText() == "提示|用户名或密码错误"; }));
        EXPECT_TRUE(driver->answerAlert("确定"));
    };

    // Well above the limit, so the first attempt goes straight to the server.
    platform::Sandbox::setFreeSpaceOverride(300 * signintest::kMiB);
    attempt(nullptr);
    EXPECT_EQ(requestsTo("/api/profile/login"), 1u);
    // 209,715,199 bytes is the last low reading.
    platform::Sandbox::setFreeSpaceOverride(QZLoginViewController::kLowDiskSpaceBytes);
    // The reading equals the limit constant, and that already has to warn.
    tapLogin();
    EXPECT_EQ(alertText(), warning);
    EXPECT_EQ(requestsTo("/api/profile/login"), 1u) << "nothing goes out while the warning is up";
    // A second tap while the warning is up must not queue another login: one answer brings the
    // total from 1 to 2, not to 3.
    tapLogin();
    ASSERT_TRUE(driver->answerAlert("知道了"));
    EXPECT_TRUE(testsupport::runUntil([&] { driver->settle(); return alertText() == "提示|用户名或密码错误"; }));
    ASSERT_TRUE(driver->answerAlert("确定"));
    EXPECT_EQ(requestsTo("/api/profile/login"), 2u) << "the login goes on after the warning, once";

    platform::Sandbox::setFreeSpaceOverride(150 * signintest::kMiB);
    // The first button closes the warning for this login only, so the next attempt is warned
    // again. After the second button the third attempt sees no warning, although the free space is
    // still low.
    attempt("知道了");
    attempt("不再提示");
    attempt(nullptr);
    // Two requests from before and one for each of the three attempts.
    EXPECT_EQ(requestsTo("/api/profile/login"), 5u);
}

TEST_F(QZLoginViewControllerTest, TwoCompaniesOpenTheChoiceWithTheUserAndSettingStored)
{
    Json reply = company();
    // The reply describes the first company at its top level and lists both under allProfiles; the
    // second entry in that list is what makes the choice appear.
    reply["allProfiles"] = Json { company(), company("1101", "2002", "蓝湾贸易有限公司", "tok-1101") };
    service.on("POST", "/api/profile/login", FakeRestReply::json(apptest::okReply(reply)));
    openLogin();
    typeInto("QZLoginViewController.username", "13800138000");
    typeInto("QZLoginViewController.password", "secret");
    ASSERT_TRUE(driver->tap("QZLoginViewController.login"));
    ASSERT_TRUE(testsupport::runUntil([&] { driver->settle(); return driver->isShown("选择公司"); }));
    EXPECT_TRUE(driver->isShown("蓝湾贸易有限公司"));
    EXPECT_NE(root(), delegate->rootNavigationController()) << "signed in only once a company is chosen";
    // The first company's user is already stored while the choice is open, along with the typed
    // password and the server address, and the following step builds on them.
    EXPECT_EQ(QZUser::currentUser().userId(), "1001");
    EXPECT_EQ(QZUser::currentUser().password(), "secret");
    EXPECT_EQ(ServerEnvironment::instance().API_BASE_URL(), service.url("/api/"));

    // The road ends in the chosen company.
    service.on("POST", "/api/profile/runas",
        FakeRestReply::json(apptest::okReply(company("1101", "2002", "蓝湾贸易有限公司", "tok-1101"))));
    ASSERT_TRUE(driver->tap("蓝湾贸易有限公司"));
    ASSERT_TRUE(signedIn());
    // The choice sends the chosen profile's id and the device id, with no password.
    EXPECT_EQ(lastRequestTo("/api/profile/runas")->json(), Json({ { "id", "1101" }, { "imei", OAAppDelegate::getDeviceUUID() } }));
    EXPECT_EQ(QZUser::currentUser().userId(), "1101");
    // The user has changed from 1001 to 1101, but the password typed at login must have been
    // carried over to it.
    EXPECT_EQ(QZUser::currentUser().password(), "secret");
}

TEST_F(QZLoginViewControllerTest, APendingOrRefusedProfileKeepsTheSignInScreens)
{
    struct Case {
        const char* status;
        const char* type;
        // Either value can make a profile pending: status "0" does with type "1", and type "13"
        // does with status "1". Status "2" and "4" are refused with a message instead.
        bool pending;
    } cases[] = { { "0", "1", true }, { "1", "13", true }, { "2", "1", false }, { "4", "1", false } };
    openLogin();
    fillIn("13800138000", "secret");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.status) + "/" + c.type);
        Json reply = company();
        reply["status"] = c.status;
        reply["type"] = c.type;
        service.on("POST", "/api/profile/login", FakeRestReply::json(apptest::okReply(reply)));
        // Counts add up over the cases, so the number before the tap is taken and one more is
        // waited for.
        const std::size_t before = requestsTo("/api/profile/login");
        tapLogin();
        ASSERT_TRUE(waitForRequests("/api/profile/login", before + 1));
        ASSERT_TRUE(testsupport::runUntil([&] {
            driver->settle();
            return c.pending ? std::dynamic_pointer_cast<QZRegisterPendingViewController>(driver->topController()) != nullptr
                             : driver->isShown(kAccountRefusedMessage);
        }));
        // The signed-in root must not be installed in either outcome.
        EXPECT_NE(root(), delegate->rootNavigationController());
        // A pending profile opens a screen of its own, which has to be left so that the login
        // button can be tapped for the next case. A refusal stays on the form, where the name and
        // password are still filled in.
        if (c.pending)
            driver->goBack();
        AlertBox::removeBoxes();
    }
}

TEST_F(QZLoginViewControllerTest, SigningInAgainAfterASignOutGoesToTheSameServer)
{
    // Nothing stored: the server comes from how the program was pointed.
    platform::UserDefaults::standard().removeObjectForKey(kMySettingKey);
    ServerEnvironment::instance().setEnviroment(0);
    struct Case {
        const char* how;
        std::function<void()> chooseServer;
    };
    // The first way passes the address without a final slash, yet the base address checked later
    // ends in one. The second stores the custom addresses first and then picks the custom entry,
    // which reads them.
    const Case cases[] = {
        { "given at start", [&] { ASSERT_TRUE(applyServerUrl(service.url("/api"))); } },
        { "chosen on the developer screen",
            [&] {
                auto& defaults = platform::UserDefaults::standard();
                defaults.setString(service.url("/api/"), kCustomApiKey);
                defaults.setString(broker.host(), kCustomMqttKey);
                ASSERT_TRUE(driver->tap("QZLoginViewController.environment"));
                ASSERT_TRUE(driver->tap("OA.Custom"));
                ASSERT_TRUE(driver->goBack());
            } },
    };
    openLogin();
    std::size_t logins = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Needs the login screen in front, as the second way starts from a button on it. The end
        // of each round returns there.
        c.chooseServer();
        // The server is chosen once for both rounds, so the second shows that signing out does not
        // lose it.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "first sign-in" : "after a sign-out");
            // The screen offers the name used last.
            if (field("QZLoginViewController.username")->text().empty())
                typeInto("QZLoginViewController.username", "13800138000");
            typeInto("QZLoginViewController.password", "secret");
            tapLogin();
            // The request arriving at the fake service is itself the proof that the login went to
            // the right server. Two ways with two rounds make four logins in all.
            ASSERT_TRUE(waitForRequests("/api/profile/login", ++logins));
            ASSERT_TRUE(signedIn());
            OAAppDelegate::logout();
            // Signing out replaces the root, so the test waits for the splash screen before
            // looking for its login button.
            ASSERT_TRUE(testsupport::runUntil([&] { return std::dynamic_pointer_cast<FirstRunSplashVC>(root()) != nullptr; }));
            EXPECT_EQ(ServerEnvironment::instance().API_BASE_URL(), service.url("/api/"));
            driver = std::make_unique<platform::testing::ScreenDriver>(delegate->window());
            driver->settle();
            ASSERT_TRUE(driver->tap("FirstRunSplashVC.login"));
        }
    }
}

TEST_F(QZLoginViewControllerTest, BuildInformationNeedsFiveTaps)
{
    openLogin();
    auto logo = driver->findId("QZLoginViewController.logo");
    ASSERT_TRUE(logo);
    // Looks for any alert box, as this one is found by its type before its text is checked.
    auto boxShown = [&] { return driver->find<AlertBox>() != nullptr; };
    // A null target converts to window coordinates, which is what tapAt needs; the point is the
    // middle of the logo.
    const auto frame = logo->convertRect(logo->bounds(), nullptr);
    const platform::Point centre { frame.x() + frame.width() / 2, frame.y() + frame.height() / 2 };
    driver->tapAt(centre, 4);
    // The pause separates the two series. Without it the four taps could run together with the
    // next five and show the box too early.
    driver->wait(1);
    EXPECT_FALSE(boxShown());
    driver->tapAt(centre, 5);
    ASSERT_TRUE(boxShown());
    EXPECT_TRUE(driver->isShown("编译版本:1\n   版本号:V1.0.0"));
}

TEST(QZLoginProxyTest, ThePasswordGoesOnlyToAnHttpsProxyOrALoopbackHttpOneInTests)
{
    struct Case {
        const char* url;
        bool plain;
        bool loopbackAllowed;
    } cases[] = {
        { QZLoginViewController::kDefaultPellorLoginProxy, true, true },
        { "https://10.0.0.5:8443/qrb-pellor/api/proxy/loginauth", true, true },
        { "http://pellor.example.com/qrb-pellor/api/proxy/loginauth", false, false },
        { "http://127.0.0.1:8080/qrb-pellor/api/proxy/loginauth", false, true },
        { "http://localhost/qrb-pellor/api/proxy/loginauth", false, true },
        { "ftp://pellor.example.com/loginauth", false, false },
        { "https://exa mple.com/loginauth", false, false },
        { "", false, false },
    };
    for (const auto& c : cases) {
        // The switch is static and was left on by the previous row, so it is set again before the
        // first check.
        QZLoginViewController::setAllowsLoopbackHttpProxyForTesting(false);
        EXPECT_EQ(QZLoginViewController::isAcceptableLoginProxy(c.url), c.plain) << c.url;
        QZLoginViewController::setAllowsLoopbackHttpProxyForTesting(true);
        EXPECT_EQ(QZLoginViewController::isAcceptableLoginProxy(c.url), c.loopbackAllowed) << c.url;
    }
    // Leaves the strict rule in force for tests that run later in the same process.
    QZLoginViewController::setAllowsLoopbackHttpProxyForTesting(false);
}

TEST_F(QZLoginViewControllerTest, TheFormMakesRoomOnlyForAKeyboardThatCoversIt)
{
    struct Case {
        const char* keyboard;
        double systemKeyboardHeight;
        bool formMoves;
    } cases[] = {
        { "the phone's own", platform::Keyboard::kHeight, true },
        { "the computer's (desktop window)", 0, false },
    };
    // A failed ASSERT returns from the test early, so the height is put back by a destructor,
    // which runs on that path too.
    struct PhoneKeyboardAfterwards {
        ~PhoneKeyboardAfterwards() { platform::Keyboard::setSystemKeyboardHeight(platform::Keyboard::kHeight); }
    } phoneKeyboardAfterwards;
    openLogin();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyboard);
        platform::Keyboard::setSystemKeyboardHeight(c.systemKeyboardHeight);
        std::vector<double> keyboardHeights;
        // The callback writes to the vector of this turn by reference, so the observer is removed
        // before the turn ends.
        auto observer = platform::NotificationCenter::defaultCenter().addObserver(this,
            platform::kKeyboardWillShowNotification,
            [&](const platform::Notification& n) { keyboardHeights.push_back(platform::Keyboard::endFrame(n).height()); });
        auto logo = driver->findId("QZLoginViewController.logo");
        auto name = driver->findId("QZLoginViewController.username");
        ASSERT_TRUE(logo && name);
        // Measured in window coordinates, so a move of the surrounding form counts although the
        // field keeps its place inside it.
        const double nameTop = name->convertRect(name->bounds(), nullptr).y();
        ASSERT_TRUE(driver->tap(name));
        driver->wait(1);
        // Exactly one notification is expected, also for the desktop case, where it reports a
        // height of 0. The form therefore has to go by the height and not by the notification
        // alone.
        ASSERT_EQ(keyboardHeights, std::vector<double> { c.systemKeyboardHeight });
        // Y grows downwards, so a form that moved up gives a positive number.
        const double movedBy = nameTop - name->convertRect(name->bounds(), nullptr).y();
        if (c.formMoves) {
            EXPECT_GT(movedBy, 100);
        } else {
            EXPECT_EQ(movedBy, 0);
            EXPECT_TRUE(driver->isVisible(*logo));
            // A click where the password field shows lands in it.
            auto password = driver->findId("QZLoginViewController.password");
            ASSERT_TRUE(password);
            const auto frame = password->convertRect(password->bounds(), nullptr);
            ASSERT_TRUE(driver->tapAt({ frame.x() + frame.width() / 2, frame.y() + frame.height() / 2 }));
            // The cast gives both sides the same base class pointer, so the comparison is about
            // the same object.
            EXPECT_EQ(delegate->window()->firstResponder(), dynamic_cast<platform::Responder*>(password.get()));
        }
        platform::NotificationCenter::defaultCenter().removeObserver(observer);
        // Giving up the focus closes the keyboard, and the wait lets the form return, so the next
        // case measures from the resting position.
        delegate->window()->makeFirstResponder(nullptr);
        driver->wait(1);
    }
}

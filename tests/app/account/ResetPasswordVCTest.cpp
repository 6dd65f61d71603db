/*
 * Walks through password recovery against a fake REST service: the number and SMS code, the new
 * password, the confirmation, and the detours to a failure page or a picture check. Replies are
 * registered by method and path, and registering a path again changes the answer from then on,
 * which is how one test moves from refusal to success. Most tests start at the login screen and
 * tap through to the recovery screen, while the last two present a password screen directly.
 * Requests, labels and the current user are then compared, and time moves through a test clock, so
 * the countdown can be checked to the tick.
 */
#include "account/ResetPasswordVC.h"
#include "OAAppDelegate.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/textLimits/QRBTextFieldWithSeparator.h"
#include "account/ContactInitVC.h"
#include "account/QZLoginViewController.h"
#include "account/QRBApplySMSVerifyFailVC.h"
#include "account/QRBChangePasswordSuccessedVCViewController.h"
#include "account/QRBGraphicVerfiyVC.h"
#include "account/ResetPassword2VC.h"
#include "account/SetPasswordVC.h"
#include "app/account/SignInFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

using testsupport::FakeRestReply;

namespace {

// A picture of 2 x 1 pixels, as the server sends a captcha.
constexpr const char* kCaptchaPng =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAADUlEQVR42mPQmP0BiAAKXANnMfuv2gAAAABJRU5ErkJggg==";

class ResetPasswordVCTest : public signintest::SignInTest {
protected:
    // The base class comes first because it prepares the service. These defaults all succeed. The
    // verify reply is a full user record with a token and a password, so the main test can show
    // that the token is taken over and the password is dropped.
    void SetUp() override
    {
        SignInTest::SetUp();
        service.on("GET", "/api/verifycode/code/*", FakeRestReply::json(apptest::okReply()));
        Json record = company();
        record["token"] = "tok-reset";
        record["password"] = "old-secret";
        service.on("POST", "/api/verifycode/verify", FakeRestReply::json(apptest::okReply(record)));
        service.on("POST", "/api/verifycode/password", FakeRestReply::json(apptest::okReply()));
    }
    void TearDown() override
    {
        // The hook lives in a shared object and its lambda captures this fixture, so it must be
        // cleared before the fixture is destroyed.
        AppShellHook::shared().saveAmbushPointWithCode = nullptr;
        SignInTest::TearDown();
    }

    // The login screen with the name typed, then "忘记密码?".
    std::shared_ptr<ResetPasswordVC> openRecovery(const std::string& name = "13800138000")
    {
        openLogin();
        // The launch plugs usage analytics in: this test listens instead.
        AppShellHook::shared().saveAmbushPointWithCode = [this](const std::string& code) { codes.push_back(code); };
        typeInto("QZLoginViewController.username", name);
        typeInto("QZLoginViewController.password", "half-typed");
        EXPECT_TRUE(driver->tap("QZLoginViewController.forget"));
        // Null if the tap led to some other screen, which is why callers assert the result before
        // using it.
        return std::dynamic_pointer_cast<ResetPasswordVC>(driver->topController());
    }
    // The screen sets its message either as attributed or as plain text. The attributed one wins
    // when present.
    std::string message(const ResetPasswordVC& screen) const
    {
        auto label = screen.msgLabel();
        return label->attributedText() ? label->attributedText()->text() : label->text();
    }
    // The top screen if it is a T, otherwise null, so it serves both as a check and as access.
    template<class T>
    std::shared_ptr<T> top() const { return std::dynamic_pointer_cast<T>(driver->topController()); }

    // The usage codes in the order they arrive, starting after the login screen is open because
    // the listener is installed only then.
    std::vector<std::string> codes;
};

} // namespace

TEST_F(ResetPasswordVCTest, ACodeAndANewPasswordRecoverTheAccount)
{
    auto recovery = openRecovery();
    ASSERT_TRUE(recovery);
    // Compares the whole list, so a second code or a repeated one would fail as well.
    EXPECT_EQ(codes, std::vector<std::string> { "M10006" });
    EXPECT_EQ(recovery->title(), "忘记密码");
    EXPECT_EQ(recovery->mobile()->text(), "13800138000") << "the login name comes along";
    EXPECT_FALSE(recovery->btnNext()->isEnabled());

    ASSERT_TRUE(driver->tap("ResetPasswordVC.send"));
    ASSERT_TRUE(answered("/api/verifycode/code/13800138000", 1));
    // The number travels twice in this request, once as the last path segment and once as a query
    // value, and both must carry it.
    const auto asked = lastRequestTo("/api/verifycode/code/13800138000");
    EXPECT_EQ(asked->method, "GET");
    EXPECT_EQ(asked->queryValue("mobile"), "13800138000");
    EXPECT_FALSE(asked->hasHeader("Authorization")) << "nobody is signed in";
    EXPECT_EQ(message(*recovery), "我们已给你的手机号码 13800138000 发送了一条验证短信，请注意查收。");
    // Three runs: the text before the number, the number itself and the text after it. The first
    // is ten characters and a blank, so the number starts at 11 and is 11 digits long. Positions
    // count characters, not UTF-8 bytes, in which the prefix would take 31.
    const auto runs = recovery->msgLabel()->attributedText()->runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].location, 11u);
    EXPECT_EQ(runs[1].length, 11u);

    // The countdown: ready until the first tick, 59 after 0.8 s, ready
    // again after the 60th tick, 48 s after the reply.
    auto send = recovery->btnSend();
    EXPECT_EQ(send->title(), "获取验证码");
    clock.advance(0.8);
    EXPECT_EQ(send->title(), "重新发送 (59)");
    EXPECT_FALSE(send->isEnabled());
    // 46.4 s is 58 more ticks of 0.8 s. With the first one that makes 59, and 60 - 59 leaves the 1
    // in the title. One further tick ends the countdown.
    clock.advance(46.4);
    EXPECT_EQ(send->title(), "重新发送 (1)");
    clock.advance(0.8);
    EXPECT_EQ(send->title(), "获取验证码");
    EXPECT_TRUE(send->isEnabled());
    EXPECT_FALSE(recovery->isCountingDown());

    // The code is typed through the driver, not set with setText(), because it is the typing that
    // makes the next button available.
    typeInto("ResetPasswordVC.code", "654321");
    EXPECT_TRUE(recovery->btnNext()->isEnabled());
    ASSERT_TRUE(driver->tap("ResetPasswordVC.next"));
    ASSERT_TRUE(answered("/api/verifycode/verify", 1));
    EXPECT_EQ(lastRequestTo("/api/verifycode/verify")->json(), Json({ { "mobile", "13800138000" }, { "code", "654321" } }));
    auto second = top<ResetPassword2VC>();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->title(), "重置密码");
    // The verified record becomes the current user at once, since the next screen needs its token
    // for the password request.
    EXPECT_EQ(QZUser::currentUser().userId(), "1001");
    EXPECT_EQ(QZUser::currentUser().accessToken(), "tok-reset");
    EXPECT_EQ(QZUser::currentUser().password(), "") << "the reply's password is never kept";
    EXPECT_FALSE(driver->findTextContaining("old-secret")) << "nor shown";
    EXPECT_TRUE(OAAppDelegate::hasProvisionalUser()) << "no session for the next launch to resume";

    typeInto("ResetPassword2VC.password", "newpass_1");
    typeInto("ResetPassword2VC.repwd", "newpass_1");
    ASSERT_TRUE(driver->tap("ResetPassword2VC.ok"));
    ASSERT_TRUE(answered("/api/verifycode/password", 1));
    const auto set = lastRequestTo("/api/verifycode/password");
    EXPECT_EQ(set->json(), Json({ { "newPassword", "newpass_1" } }));
    // Unlike the code request, this one is authorised, with the token from the verify reply.
    EXPECT_EQ(set->header("Authorization"), "Bearer tok-reset");
    ASSERT_TRUE(top<QRBChangePasswordSuccessedVCViewController>());
    EXPECT_EQ(QZUser::currentUser().password(), "newpass_1");

    // Back at the sign-in, the recovery's screens gone.
    ASSERT_TRUE(driver->tap("QRBChangePasswordSuccessed.back"));
    driver->settle();
    EXPECT_TRUE(top<QZLoginViewController>()) << driver->dump();
    // A single controller means the sign-in is the only screen in the stack, so there is no way
    // back into the recovery.
    EXPECT_EQ(driver->topController()->navigationController()->viewControllers().size(), 1u);
}

TEST_F(ResetPasswordVCTest, TheNumberIsCleanedAndCheckedBeforeEitherRequest)
{
    auto recovery = openRecovery();
    ASSERT_TRUE(recovery);
    struct Case {
        const char* what;
        std::string typed;
        const char* button;
        std::string shown;     // the label afterwards ("" when a request went out)
        std::string sentPath;  // the request it sends, "" for none
    };
    const std::string tooShort = ResetPasswordVC::kTooShortText;
    const std::string tooLong = ResetPasswordVC::kTooLongText;
    // A number needs eleven characters once dashes and blanks are removed. The emoji takes two
    // UTF-16 units, so ten digits plus it count as twelve, not eleven. The last two cases differ
    // by button: eleven digits starting with 2 are refused for sending a code, but go to the
    // server when the next button is used. The two accepted sends end in different digits, so they
    // ask different paths.
    const Case cases[] = {
        { "dashes", "138-0013-8000", "ResetPasswordVC.send", "", "/api/verifycode/code/13800138000" },
        { "blanks", "138 0013 8001", "ResetPasswordVC.send", "", "/api/verifycode/code/13800138001" },
        { "ten digits, send", "1380013800", "ResetPasswordVC.send", tooShort, "" },
        { "ten digits, next", "1380013800", "ResetPasswordVC.next", tooShort, "" },
        { "twelve digits, send", "138001380001", "ResetPasswordVC.send", tooLong, "" },
        { "twelve digits, next", "138001380001", "ResetPasswordVC.next", tooLong, "" },
        { "an emoji makes twelve", "1380013800\xF0\x9F\x98\x80", "ResetPasswordVC.send", tooLong, "" },
        { "10,000 digits", std::string(10000, '1'), "ResetPasswordVC.next", tooLong, "" },
        { "not a mobile number, send", "23800138000", "ResetPasswordVC.send", ResetPasswordVC::kNotMobileText, "" },
        { "not a mobile number, next", "23800138000", "ResetPasswordVC.next", "", "/api/verifycode/verify" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = service.requestCount();
        // Set directly, without typing, so the button's own rule does not run. That is why it is
        // enabled by hand two lines below, even for numbers that are too short.
        recovery->mobile()->setText(c.typed);
        recovery->verifyCode()->setText("1234");
        recovery->btnNext()->setEnabled(true);
        ASSERT_TRUE(driver->tap(c.button));
        if (c.sentPath.empty()) {
            driver->settle();
            EXPECT_EQ(message(*recovery), c.shown);
            // Compares the count of all requests, so a refused number must not cause a call to any
            // path.
            EXPECT_EQ(service.requestCount(), before);
            continue;
        }
        // Expects the first answer on this path, which holds only while no two cases share one. A
        // new case with a path already used would need a higher count.
        ASSERT_TRUE(answered(c.sentPath, 1));
        if (c.sentPath == "/api/verifycode/verify") {
            EXPECT_EQ(lastRequestTo(c.sentPath)->json().value_or(Json())["mobile"], "23800138000");
            // A successful verification opens the next screen, so this returns to the recovery,
            // where a following case would find its buttons.
            driver->goBack();
        }
    }
}

TEST_F(ResetPasswordVCTest, RefusalsOpenTheFailurePageThePictureCheckOrTheMessage)
{
    auto recovery = openRecovery();
    ASSERT_TRUE(recovery);
    // Registers a refusal for the code request whatever the number. The wildcard has to be the
    // same as in SetUp(), so that it takes the place of the success reply.
    auto refuse = [&](const char* status, const char* text) {
        service.on("GET", "/api/verifycode/code/*", FakeRestReply::json({ { "status", status }, { "message", text } }));
    };

    // The status alone chooses between the three outcomes: 10083 opens the failure page, 10080 the
    // picture check, and another one, such as 10001 below, leaves the user here with the server's
    // text in the label.
    refuse("10083", "该号码今日验证次数过多");
    ASSERT_TRUE(driver->tap("ResetPasswordVC.send"));
    ASSERT_TRUE(answered("/api/verifycode/code/13800138000", 1));
    auto failure = top<QRBApplySMSVerifyFailVC>();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->errorMSG(), "该号码今日验证次数过多");
    driver->goBack();

    refuse("10001", "该手机号未注册");
    ASSERT_TRUE(driver->tap("ResetPasswordVC.send"));
    ASSERT_TRUE(answered("/api/verifycode/code/13800138000", 2));
    EXPECT_EQ(message(*recovery), "该手机号未注册");
    // A refusal must not start the countdown, or the user could not ask again straight away.
    EXPECT_FALSE(recovery->isCountingDown());

    refuse("10080", "请先进行图片验证");
    // Registered before the tap, because the picture check asks for its picture as soon as it
    // opens.
    service.on("GET", "/api/verifycode/imgcode/*", FakeRestReply::json(apptest::okReply({ { "base", kCaptchaPng } })));
    ASSERT_TRUE(driver->tap("ResetPasswordVC.send"));
    ASSERT_TRUE(answered("/api/verifycode/code/13800138000", 3));
    ASSERT_TRUE(top<QRBGraphicVerfiyVC>());
    driver->goBack();
    EXPECT_EQ(message(*recovery), ResetPasswordVC::kNeedPictureText) << "left without passing";

    // A refused code check empties the code; an empty record stores nobody.
    service.on("POST", "/api/verifycode/verify", FakeRestReply::json({ { "status", "10081" }, { "message", "验证码错误" } }));
    recovery->verifyCode()->setText("000000");
    recovery->btnNext()->setEnabled(true);
    ASSERT_TRUE(driver->tap("ResetPasswordVC.next"));
    ASSERT_TRUE(answered("/api/verifycode/verify", 1));
    EXPECT_EQ(message(*recovery), "验证码错误");
    EXPECT_EQ(recovery->verifyCode()->text(), "");
    service.on("POST", "/api/verifycode/verify", FakeRestReply::json(apptest::okReply(Json::object())));
    recovery->verifyCode()->setText("123456");
    // Enabled by hand again, since setText() does not count as typing.
    recovery->btnNext()->setEnabled(true);
    ASSERT_TRUE(driver->tap("ResetPasswordVC.next"));
    ASSERT_TRUE(answered("/api/verifycode/verify", 2));
    // The reply was a success but had no record in it, so the screen stays where it is and nobody
    // is signed in.
    EXPECT_TRUE(top<ResetPasswordVC>());
    EXPECT_FALSE(QZUser::isLogin());
}

TEST_F(ResetPasswordVCTest, ThePictureCheckEncodesWhatWasTypedAndReportsOnce)
{
    // Here the picture check is reached from the next button, through the verify request, not from
    // the send button.
    service.on("POST", "/api/verifycode/verify", FakeRestReply::json({ { "status", "10080" }, { "message", "请先进行图片验证" } }));
    service.on("GET", "/api/verifycode/imgcode/*", FakeRestReply::json(apptest::okReply({ { "base", kCaptchaPng } })));
    service.on("POST", "/api/verifycode/verifyimgcode", FakeRestReply::json({ { "status", "10084" }, { "message", "图片验证码错误" } }));
    auto recovery = openRecovery();
    ASSERT_TRUE(recovery);
    // Eleven characters that would end a path or start a query.
    const std::string odd = "1380013?#/0";
    // Passes the length check, and the next button does not insist on a mobile number, so these
    // characters really do reach a request path.
    recovery->mobile()->setText(odd);
    recovery->verifyCode()->setText("1234");
    recovery->btnNext()->setEnabled(true);
    ASSERT_TRUE(driver->tap("ResetPasswordVC.next"));
    ASSERT_TRUE(answered("/api/verifycode/verify", 1));
    auto check = top<QRBGraphicVerfiyVC>();
    ASSERT_TRUE(check);
    ASSERT_TRUE(answered("/api/verifycode/imgcode/" + odd, 1)) << "the number is one encoded path segment";
    EXPECT_EQ(lastRequestTo("/api/verifycode/imgcode/" + odd)->queryValue("mobile"), odd);
    // Visible and holding an image: the data address in the reply was decoded, not just received.
    EXPECT_FALSE(check->ImageView()->isHidden());
    EXPECT_TRUE(check->ImageView()->backgroundImage());

    // Lengths 0, 3 and 5, the empty code and the neighbours of the accepted length of 4. They are
    // refused on the device, as the request count after the loop confirms.
    struct Case {
        const char* typed;
        const char* shown;
    } local[] = { { "", QRBGraphicVerfiyVC::kEmptyCodeText }, { "abc", QRBGraphicVerfiyVC::kCodeLengthText },
        { "abcde", QRBGraphicVerfiyVC::kCodeLengthText } };
    for (const auto& c : local) {
        check->verifyCode()->setText(c.typed);
        ASSERT_TRUE(driver->tap("QRBGraphicVerfiyVC.confirm"));
        EXPECT_EQ(check->errorLable()->text(), c.shown) << c.typed;
    }
    EXPECT_EQ(requestsTo("/api/verifycode/verifyimgcode"), 0u);

    // Four characters, so it passes the length check, and it contains the two signs that would
    // split a query string. Unencoded, icode would end after the "a".
    check->verifyCode()->setText("a&b=");
    ASSERT_TRUE(driver->tap("QRBGraphicVerfiyVC.confirm"));
    ASSERT_TRUE(answered("/api/verifycode/verifyimgcode", 1));
    const auto sent = lastRequestTo("/api/verifycode/verifyimgcode");
    EXPECT_EQ(sent->queryValue("mobile"), odd);
    EXPECT_EQ(sent->queryValue("icode"), "a&b=");
    EXPECT_EQ(sent->queryValue("lang"), "utf8");
    EXPECT_EQ(sent->json(), Json({ { "mobile", odd }, { "icode", "a&b=" } }));
    EXPECT_EQ(check->errorLable()->text(), QRBGraphicVerfiyVC::kWrongCodeText);
    // A refused code is emptied because it belongs to the old picture, and a new one is fetched
    // right after.
    EXPECT_EQ(check->verifyCode()->text(), "");
    EXPECT_TRUE(answered("/api/verifycode/imgcode/" + odd, 2)) << "a refused code brings a new picture";

    service.on("POST", "/api/verifycode/verifyimgcode", FakeRestReply::json(apptest::okReply()));
    check->verifyCode()->setText("WXYZ");
    ASSERT_TRUE(driver->tap("QRBGraphicVerfiyVC.confirm"));
    ASSERT_TRUE(answered("/api/verifycode/verifyimgcode", 2));
    // The test's own pointer keeps the check alive after it has closed, so its flag can still be
    // read.
    EXPECT_TRUE(check->isPassGraphicVerify());
    // Compares pointers: the user returns to the same recovery screen, not to a new one.
    EXPECT_EQ(top<ResetPasswordVC>(), recovery) << "a passed check closes the screen";
    EXPECT_EQ(message(*recovery), "");
    EXPECT_EQ(requestsTo("/api/verifycode/code/" + odd), 0u) << "passing sends no SMS code by itself";
}

TEST_F(ResetPasswordVCTest, TheNextButtonFollowsWhatIsTyped)
{
    auto recovery = openRecovery();
    ASSERT_TRUE(recovery);
    auto next = recovery->btnNext();
    // Found once, then given the focus by typeInto(). The later type() calls name no field and
    // rely on that focus.
    auto code = driver->findId("ResetPasswordVC.code");
    ASSERT_TRUE(driver->typeInto(code, "1"));
    EXPECT_TRUE(next->isEnabled()) << "an insertion with a number";
    recovery->verifyCode()->deleteBackward();
    EXPECT_FALSE(next->isEnabled()) << "a deletion from one character";
    ASSERT_TRUE(driver->type("12"));
    // Takes the code from "12" to "1", so something is left and the button stays available.
    recovery->verifyCode()->deleteBackward();
    EXPECT_TRUE(next->isEnabled()) << "a deletion from two characters";
    // Setting the number is no edit of the code, so the button is looked at only after the next
    // character. The code is then "13", and the missing number alone switches the button off.
    recovery->mobile()->setText("");
    ASSERT_TRUE(driver->type("3"));
    EXPECT_FALSE(next->isEnabled()) << "an insertion without a number";
}

TEST_F(ResetPasswordVCTest, TheNewPasswordIsCheckedBeforeItIsSent)
{
    openLogin();
    auto screen = std::make_shared<ResetPassword2VC>();
    presentOnTop(screen);
    driver->settle();
    service.on("POST", "/api/verifycode/password", FakeRestReply::json({ { "status", "1" }, { "message", "密码过于简单" } }));
    // There are three places for a complaint, and each case fills exactly one and expects the
    // other two empty. The short pair is equal and the differing pair is long enough, so each of
    // them breaks one rule only.
    struct Case {
        const char* what;
        const char* first;
        const char* second;
        std::string box;    // the message box
        std::string label;  // the feedback line
        std::string alert;  // the system alert
    } cases[] = {
        { "empty", "", "", ResetPassword2VC::kEmptyPasswordText, "", "" },
        { "different", "abc_1234", "abc_1235", "", ResetPassword2VC::kDifferentPasswordsText, "" },
        { "too short", "abc", "abc", "", "", "密码不合法|密码长度不能少于6位" },
        { "refused by the server", "abc_1234", "abc_1234", "", "密码过于简单", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The box and the label would otherwise keep the text of the case before and could make
        // this one pass or fail wrongly.
        AlertBox::removeBoxes();
        screen->errorMsgLabel()->setText("");
        screen->password()->setText(c.first);
        screen->repwd()->setText(c.second);
        screen->btnOK()->setEnabled(true);
        const std::size_t before = requestsTo("/api/verifycode/password");
        ASSERT_TRUE(driver->tap("ResetPassword2VC.ok"));
        // Only the case refused by the server may send a request. The others must leave the count
        // as it was.
        if (c.label == "密码过于简单")
            ASSERT_TRUE(answered("/api/verifycode/password", before + 1));
        else
            EXPECT_EQ(requestsTo("/api/verifycode/password"), before);
        auto box = driver->find<AlertBox>();
        EXPECT_EQ(box ? box->textView()->text() : std::string(), c.box);
        EXPECT_EQ(screen->errorMsgLabel()->text(), c.label);
        EXPECT_EQ(alertText(), c.alert);
        // Answered here, so that the alert does not stay up into the next case.
        if (!c.alert.empty())
            driver->answerAlert("确定");
        // After a refusal the user must be able to correct the password, so field and button have
        // to be usable again.
        EXPECT_TRUE(screen->password()->isEnabled());
        EXPECT_TRUE(screen->btnOK()->isEnabled());
    }
}

TEST_F(ResetPasswordVCTest, AFirstPasswordLeadsToTheProfileSetUp)
{
    service.on("POST", "/api/profile/password", FakeRestReply::json(apptest::okReply({ { "id", "1001" } })));
    openLogin();
    // A member without an avatar yet: the set-up screen loads no picture.
    QZUser::currentUser().setThumbnail(std::nullopt);
    auto screen = std::make_shared<SetPasswordVC>();
    // Presented directly over the login screen, so this test needs neither a code nor a verify
    // request.
    presentOnTop(screen);
    driver->settle();
    EXPECT_EQ(screen->title(), "设置密码");
    screen->password()->setText("first_123");
    screen->repassword()->setText("first_123");
    ASSERT_TRUE(driver->tap("SetPasswordVC.next"));
    ASSERT_TRUE(answered("/api/profile/password", 1));
    EXPECT_EQ(lastRequestTo("/api/profile/password")->json(),
        Json({ { "newPassword", "first_123" }, { "oldPassword", "" } })) << "no stored password: an empty old one";
    auto next = top<ContactInitVC>();
    ASSERT_TRUE(next);
    // The next screen is handed the data part of the reply, without the status around it.
    EXPECT_EQ(next->response(), Json({ { "id", "1001" } }));
    EXPECT_EQ(QZUser::currentUser().password(), "first_123");
}

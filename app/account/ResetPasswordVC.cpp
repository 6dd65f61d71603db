/*
 * Runs the first step of password recovery: the user enters a mobile number, has a code sent to it
 * and proves receipt of the code. onSend requests the code and, once it is accepted, shows a
 * notice and starts the countdown that holds back the send button. onNextStep submits number and
 * code, saves a provisional user carrying the returned token and opens ResetPassword2VC, which
 * relies on that token. Certain status values lead to a picture check or a failure screen instead
 * of a message. Both requests take their number from checkedMobile.
 */
#include "account/ResetPasswordVC.h"
#include "account/AccountFormInput.h"

#include <algorithm>

#include "OAAppDelegate.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/StringAdditions.h"
#include "SDK/customViews/textLimits/QRBTextFieldWithSeparator.h"
#include "account/AccountLook.h"
#include "account/QRBApplySMSVerifyFailVC.h"
#include "account/QRBGraphicVerfiyVC.h"
#include "account/ResetPassword2VC.h"
#include "baseViewController/NavigationAddition.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/net/QueryEncoding.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"

namespace resetpassword {

std::shared_ptr<platform::Responder> buildInterface(platform::Responder* owner)
{
    auto* screen = dynamic_cast<ResetPasswordVC*>(owner);
    if (!screen)
        return nullptr;
    const auto bounds = platform::MainScreen::bounds();
    const double width = bounds.width();
    // A Control, so that tapping the background can dismiss the keyboard.
    auto root = std::make_shared<platform::Control>(bounds);
    root->setBackgroundColor(platform::Color::whiteColor());
    // The field ends at 20 + width - 150 = width - 130 and the send button starts at width - 120,
    // which leaves a gap of 10. At a width of 375 the field spans 20 to 245 and the button 255 to
    // 355.
    auto mobile = accountField(platform::Rect(20, 30, width - 150, 40), "请输入手机号", "ResetPasswordVC.mobile");
    mobile->setKeyboardType(platform::KeyboardType::PhonePad);
    mobile->setReturnKeyType(platform::ReturnKeyType::Next);
    auto send = accountButton(platform::Rect(width - 120, 34, 100, 34), ResetPasswordVC::kSendTitle, "ResetPasswordVC.send");
    send->titleLabel()->setFont(platform::Font::systemFont(13));
    auto code = accountField(platform::Rect(20, 90, width - 40, 40), "请输入短信验证码", "ResetPasswordVC.code");
    code->setKeyboardType(platform::KeyboardType::NumberPad);
    code->setReturnKeyType(platform::ReturnKeyType::Done);
    auto message = accountFeedbackLabel(platform::Rect(20, 142, width - 40, 48), "ResetPasswordVC.message");
    auto next = accountButton(platform::Rect(20, 200, width - 40, 44), "下一步", "ResetPasswordVC.next");
    for (const auto& v : std::initializer_list<std::shared_ptr<platform::View>> { mobile, send, code, message, next })
        root->addSubview(v);

    // Weak because the screen owns these controls through its view, and they in turn own the
    // closures.
    std::weak_ptr<ResetPasswordVC> weak = std::static_pointer_cast<ResetPasswordVC>(screen->sharedFromThis());
    send->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto strong = weak.lock())
            strong->onSend();
    });
    next->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto strong = weak.lock())
            strong->onNextStep();
    });
    root->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto strong = weak.lock())
            strong->dismissKeyBoard();
    });
    screen->setOutlets(mobile, code, send, next, message);
    return root;
}

} // namespace resetpassword

std::shared_ptr<ResetPasswordVC> ResetPasswordVC::initWithMobile(const std::string& mobile)
{
    auto screen = std::make_shared<ResetPasswordVC>();
    // Only remembered here; viewDidLoad copies it into the field, so it has to be set before the
    // view loads.
    screen->setDefaultUserMobile(mobile);
    return screen;
}

ResetPasswordVC::ResetPasswordVC()
    : ViewController(kInterfaceName)
{
    if (!platform::InterfaceRegistry::hasBuilder(kInterfaceName))
        platform::InterfaceRegistry::registerBuilder(kInterfaceName, resetpassword::buildInterface);
}

void ResetPasswordVC::setOutlets(std::shared_ptr<QRBTextFieldWithSeparator> mobile,
    std::shared_ptr<QRBTextFieldWithSeparator> code, std::shared_ptr<platform::Button> send,
    std::shared_ptr<platform::Button> next, std::shared_ptr<platform::Label> message)
{
    // Kept as weak references; the root view that the controls were added to is their owner.
    mobile_ = mobile;
    verifyCode_ = code;
    btnSend_ = send;
    btnNext_ = next;
    msgLabel_ = message;
}

void ResetPasswordVC::viewDidLoad()
{
    attachBackButtonTitle(*this, "取消");
    setTitle("忘记密码");
    setMessage("");
    auto self = std::static_pointer_cast<ResetPasswordVC>(sharedFromThis());
    for (const auto& field : { mobile(), verifyCode() })
        if (field)
            field->setDelegate(std::weak_ptr<platform::TextFieldDelegate>(self));
    if (auto field = mobile())
        field->setText(defaultUserMobile_);
    setEdgesForExtendedLayout(platform::RectEdge::None);
    // The code field is still empty at this point, even when a default number was filled in.
    setNextEnabled(false);
}

void ResetPasswordVC::setMessage(const std::string& text)
{
    if (auto label = msgLabel()) {
        // Drops the coloured notice that showSentNotice may have left before the plain text is
        // set.
        label->setAttributedText(std::nullopt);
        label->setText(text);
    }
}

void ResetPasswordVC::setNextEnabled(bool enabled)
{
    if (auto button = btnNext())
        setAccountButtonEnabled(*button, enabled);
}

// Returns the number without hyphens and spaces, or reports the problem in the label and returns
// nothing. "138 0000-0000" becomes "13800000000" and passes with its 11 units; 10 or fewer is too
// short, 12 or more too long. A missing field counts as empty and so as too short. Only the length
// is tested here.
std::optional<std::string> ResetPasswordVC::checkedMobile()
{
    auto field = mobile();
    std::string number = field ? field->text() : std::string();
    number.erase(std::remove_if(number.begin(), number.end(), [](char c) { return c == '-' || c == ' '; }),
        number.end());
    const auto length = platform::utf16Length(number);
    if (length <= 10) {
        setMessage(kTooShortText);
        return std::nullopt;
    }
    if (length >= 12) {
        setMessage(kTooLongText);
        return std::nullopt;
    }
    return number;
}

// Adds a check of the number's form to the length check, then asks for the code. The closure holds
// the screen strongly, so it is still there when the reply comes.
void ResetPasswordVC::onSend()
{
    const auto number = checkedMobile();
    if (!number)
        return;
    if (!isValidateMobile(*number)) {
        setMessage(kNotMobileText);
        return;
    }
    auto self = std::static_pointer_cast<ResetPasswordVC>(sharedFromThis());
    // The notice repeats the number as the user typed it, separators included, while the request
    // uses the stripped one. It is read now because the field may have changed by the time of the
    // reply.
    const std::string typed = mobile() ? mobile()->text() : *number;
    accountRequest("verifycode/code/" + platform::percentEncode(*number), ApiRequestMethod::GET,
        { { "mobile", *number } },
        [self, number = *number, typed](const Json&, const std::optional<std::string>& message,
                                        const std::optional<std::string>& status) {
            if (accountSucceeded(message)) {
                self->showSentNotice(typed);
                self->startCountdown();
                return;
            }
            // status is optional, and an empty one equals none of these strings, so a refusal
            // without a status falls through to the plain message below.
            if (status == "10083" || status == "10082") {
                self->openVerifyFail(*message);
                return;
            }
            if (status == "10080") {
                self->openGraphicVerify(number);
                return;
            }
            // As in the branch above, the dereference counts on a failed reply having a message.
            self->setMessage(*message);
        });
}

// Colours the number blue within a grey sentence.
void ResetPasswordVC::showSentNotice(const std::string& typedNumber)
{
    const std::string text = "我们已给你的手机号码 " + typedNumber + " 发送了一条验证短信，请注意查收。";
    platform::TextAttributes grey;
    grey.font = platform::Font::systemFont(13);
    grey.color = accountColor(kAccountNoticeGrey);
    platform::AttributedString notice(text, grey);
    // find returns a byte offset, but attributes are placed in UTF-16 units, so the text before
    // the number is measured again. That prefix is ten Chinese characters and a space: 31 bytes,
    // yet 11 units, so an 11-digit number is coloured from 11 for a length of 11. An empty number
    // would match at 0 and is ruled out first.
    if (const auto at = text.find(typedNumber); !typedNumber.empty() && at != std::string::npos)
        notice.addAttributes(platform::utf16Length(std::string_view(text).substr(0, at)),
            platform::utf16Length(typedNumber),
            [](platform::TextAttributes& a) { a.color = accountColor(kAccountNoticeBlue); });
    if (auto label = msgLabel())
        label->setAttributedText(notice);
}

void ResetPasswordVC::startCountdown()
{
    // Reset on each start, so that a newly sent code gets the full waiting time.
    nReverseTime_ = kCountdownStart;
    // The timer is a member of the screen and keeps the closure, so the closure may hold the
    // screen only weakly.
    std::weak_ptr<ResetPasswordVC> weak = std::static_pointer_cast<ResetPasswordVC>(sharedFromThis());
    countdown_.start(kCountdownInterval, [weak] {
        if (auto self = weak.lock())
            self->tick();
    });
}

// Counts down before showing anything: from a start of 3 the button would read 2, then 1, and the
// third call would restore it.
void ResetPasswordVC::tick()
{
    --nReverseTime_;
    auto button = btnSend();
    if (nReverseTime_ <= 0) {
        // Stopped before the button is looked at, so that the timer ends even if the button is
        // gone.
        countdown_.stop();
        if (button) {
            button->setTitle(kSendTitle);
            button->setBackgroundColor(accountColor(kAccountBlue));
            button->setEnabled(true);
        }
        return;
    }
    if (!button)
        return;
    SmsCodeCountdown::setTitle(*button, SmsCodeCountdown::resendTitle(nReverseTime_), true);
    button->setBackgroundColor(accountColor(kAccountCountingGrey));
    // Set again on each tick, along with the grey colour and the remaining time; the final tick
    // undoes all three.
    button->setEnabled(false);
}

// Checks the number's length only and sends the code as typed, leaving its verification to the
// server.
void ResetPasswordVC::onNextStep()
{
    const auto number = checkedMobile();
    if (!number)
        return;
    const std::string code = verifyCode() ? verifyCode()->text() : std::string();
    auto self = std::static_pointer_cast<ResetPasswordVC>(sharedFromThis());
    accountRequest("verifycode/verify", ApiRequestMethod::POST, { { "mobile", *number }, { "code", code } },
        [self, number = *number](const Json& data, const std::optional<std::string>& message,
                                 const std::optional<std::string>& status) {
            if (accountSucceeded(message)) {
                auto user = QZUser::createWithData(data);
                if (!user)
                    return;
                // The reply also carries the account's password: it is
                // neither kept nor shown; the user is about to replace it.
                user->setPassword(std::nullopt);
                // The token is taken only if the reply is an object with a text value under that
                // key; get would throw on another type. Otherwise the user keeps whatever
                // createWithData gave it.
                if (const auto token = data.is_object() ? data.find("token") : data.end();
                    token != data.end() && token->is_string())
                    user->setAccessToken(token->get<std::string>());
                // Kept only for the new password: not a session to resume.
                OAAppDelegate::markProvisionalUser();
                // Saved after the password was dropped, the token set and the user marked
                // provisional, and before the next screen opens, because that screen's request
                // depends on the stored token.
                user->save();
                self->setMessage("");
                openViewController(std::make_shared<ResetPassword2VC>());
                return;
            }
            // Only the picture check gets special handling here; the two values that open the
            // failure screen in onSend end up as plain messages.
            if (status == "10080") {
                self->openGraphicVerify(number);
                return;
            }
            self->setMessage(*message);
            // The refused code is wiped so that the next one can be typed into an empty field,
            // while the number stays.
            if (auto field = self->verifyCode())
                field->setText("");
        });
}

void ResetPasswordVC::openGraphicVerify(const std::string& number)
{
    // The picture is asked for the number the refused request named, so
    // that passing it frees that number.
    auto verify = QRBGraphicVerfiyVC::initWithMobile(number);
    std::weak_ptr<ResetPasswordVC> weak = std::static_pointer_cast<ResetPasswordVC>(sharedFromThis());
    // Passing the picture check clears the message but doesn't repeat the refused request; the
    // user has to tap the button again. Failing it leaves a reminder in the label. The pointer is
    // weak, so the picture screen doesn't keep this one alive.
    verify->setSuccessBlock([weak](bool passed) {
        if (auto self = weak.lock())
            self->setMessage(passed ? "" : kNeedPictureText);
    });
    openViewController(verify);
}

void ResetPasswordVC::openVerifyFail(const std::string& message)
{
    openViewController(QRBApplySMSVerifyFailVC::initWithErrMessage(message));
}

void ResetPasswordVC::textFieldEnterReturn(platform::TextField& field)
{
    accountform::submitOrResign(field, btnNext(), [this] { onNextStep(); });
}

void ResetPasswordVC::dismissKeyBoard()
{
    accountform::resignFields({ mobile(), verifyCode() });
}

// Called before the edit takes effect, so the lengths are those of the old texts. Deletions arrive
// with an empty replacement and reach the helper from either field, since they may leave a field
// empty; the edit itself is accepted in every case.
bool ResetPasswordVC::textFieldShouldChangeCharacters(platform::TextField& field, platform::TextRange range,
                                                      const std::string& replacement)
{
    const auto number = mobile();
    const auto code = verifyCode();
    const bool isCode = code && &field == code.get();
    const std::size_t numberLength = number ? platform::utf16Length(number->text()) : 0;
    const std::size_t codeLength = code ? platform::utf16Length(code->text()) : 0;
    // Typing into the number alone leaves the button as it is.
    if (isCode || replacement.empty())
        if (const auto enabled = accountform::buttonAfterPairedEdit(range, replacement, numberLength, codeLength, numberLength))
            setNextEnabled(*enabled);
    return true;
}

// Return in the number field moves on to the code field; in the code field it submits, just like
// the next button.
bool ResetPasswordVC::textFieldShouldReturn(platform::TextField& field)
{
    if (mobile() && &field == mobile().get()) {
        if (auto code = verifyCode())
            code->becomeFirstResponder();
    } else {
        onNextStep();
    }
    return true;
}

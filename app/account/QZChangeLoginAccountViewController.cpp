/*
 * Builds the form for changing a login number in code and drives it through two server requests.
 * The interface builder makes the views and hands them over as outlets, which the screen holds
 * weakly and locks at each use. Edits arrive in the text field delegate method, which writes the
 * text itself and then refreshes a button's state. A successful code request starts a countdown
 * that blocks further requests until it ends; a successful number change reloads the user and
 * leaves the screen. Both requests check the number again before they are sent, whatever the
 * buttons show.
 */
#include "account/QZChangeLoginAccountViewController.h"
#include "account/AccountFormInput.h"

#include <cmath>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FormatFunctions.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/OATextFiled.h"
#include "account/AccountLook.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/Font.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"

namespace changeloginaccount {

// Usage codes recorded once per process: the first edit of each field.
bool numberEdited = false;
bool codeEdited = false;

// Shared by the number field, its shadow and the code field, so a change here reaches all three.
// Pasting is turned off for them all.
std::shared_ptr<OATextFiled> numberField(platform::Rect frame, const std::string& placeholder, const std::string& identifier)
{
    auto field = std::make_shared<OATextFiled>(frame);
    field->setPlaceholder(placeholder);
    field->setFont(platform::Font::systemFont(16));
    field->setAccessibilityIdentifier(identifier);
    field->setDisablePaste(true);
    return field;
}

// Takes no touches, so a tap on the line is not caught by it.
std::shared_ptr<platform::View> underline(double y, double width)
{
    auto line = std::make_shared<platform::View>(platform::Rect(20, y, width, 1));
    line->setBackgroundColor(accountColor("BFBFBF"));
    line->setUserInteractionEnabled(false);
    return line;
}

// Run through the interface registry with the screen as owner; any other owner gets null. The
// returned root has to keep the view tree alive, because the outlets stored in the screen are
// weak.
std::shared_ptr<platform::Responder> buildInterface(platform::Responder* owner)
{
    auto* screen = dynamic_cast<QZChangeLoginAccountViewController*>(owner);
    if (!screen)
        return nullptr;
    const auto bounds = platform::MainScreen::bounds();
    // Positions follow from the screen width. At 375 the number field spans 20 to 245 and the code
    // button 255 to 355, which leaves 20 free on the right.
    const double width = bounds.width();
    auto root = std::make_shared<platform::View>(bounds);
    root->setBackgroundColor(platform::Color::whiteColor());
    auto scroll = std::make_shared<platform::ScrollView>(root->bounds());
    scroll->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    root->addSubview(scroll);

    auto title = std::make_shared<platform::Label>(platform::Rect(20, 20, width - 40, 20));
    title->setText("新的登录手机号");
    title->setFont(platform::Font::systemFont(14));
    title->setTextColor(accountColor(kAccountNoticeGrey));
    // The shadow carries the same number behind the field the user edits.
    auto shadow = numberField(platform::Rect(20, 46, width - 150, 40), "", "QZChangeLoginAccountViewController.shadow");
    shadow->setHidden(true);
    shadow->setUserInteractionEnabled(false);
    auto real = numberField(platform::Rect(20, 46, width - 150, 40), "请输入新手机号", "QZChangeLoginAccountViewController.mobile");
    real->setKeyboardType(platform::KeyboardType::PhonePad);
    auto getCode = accountButton(platform::Rect(width - 120, 50, 100, 34), QZChangeLoginAccountViewController::kGetCodeTitle,
        "QZChangeLoginAccountViewController.getCode");
    getCode->titleLabel()->setFont(platform::Font::systemFont(13));
    auto code = numberField(platform::Rect(20, 100, width - 40, 40), "请输入短信验证码", "QZChangeLoginAccountViewController.code");
    code->setKeyboardType(platform::KeyboardType::NumberPad);
    auto error = accountFeedbackLabel(platform::Rect(20, 150, width - 40, 18), "QZChangeLoginAccountViewController.error");
    auto done = accountButton(platform::Rect(20, 200, width - 40, 44), "完成", "QZChangeLoginAccountViewController.done");
    for (const auto& v : std::initializer_list<std::shared_ptr<platform::View>> {
             title, shadow, real, underline(86, width - 150), getCode, code, underline(140, width - 40), error, done })
        scroll->addSubview(v);

    // The handlers hold the screen weakly, so the buttons and the recognizer do not keep it alive,
    // and a late tap finds null and does nothing. sharedFromThis() needs a screen that is already
    // owned by a shared pointer.
    std::weak_ptr<QZChangeLoginAccountViewController> weak =
        std::static_pointer_cast<QZChangeLoginAccountViewController>(screen->sharedFromThis());
    getCode->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto strong = weak.lock())
            strong->didTapGetVerificationCodeButton();
    });
    done->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto strong = weak.lock())
            strong->done();
    });
    // A tap anywhere puts the keyboard away; the buttons still get theirs.
    auto taps = std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto strong = weak.lock())
            strong->dismissKeyboard();
    });
    taps->setCancelsTouchesInView(false);
    scroll->addGestureRecognizer(taps);
    // The values fill the Outlets struct by position, so their order must match its fields:
    // several have the same type, and a swap would still compile.
    screen->setOutlets({ real, shadow, code, getCode, done, error, scroll });
    return root;
}

// Keeps ASCII digits and drops everything else, so "138 1234 5678" gives "13812345678". The bytes
// of multi-byte UTF-8 characters never match, so full-width digits are dropped too.
std::string digitsOf(const std::string& text)
{
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9')
            digits.push_back(c);
    return digits;
}

// Also true for an empty string, so a caller that means "some white space" has to check the length
// itself.
bool isWhiteSpace(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

void showAlert(platform::ViewController& screen, const std::string& message, const char* button)
{
    auto alert = platform::AlertController::create("提示", message, platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::create(button, platform::AlertActionStyle::Cancel));
    screen.presentViewController(alert, true);
}

} // namespace changeloginaccount

QZChangeLoginAccountViewController::QZChangeLoginAccountViewController()
    : ViewController(kInterfaceName)
{
    // The first screen made registers the builder; later ones find it under the same name and
    // leave it alone.
    if (!platform::InterfaceRegistry::hasBuilder(kInterfaceName))
        platform::InterfaceRegistry::registerBuilder(kInterfaceName, changeloginaccount::buildInterface);
}

// Assigning to the weak members takes no ownership. The getters give null once a view has gone,
// which is why the callers test them.
void QZChangeLoginAccountViewController::setOutlets(const Outlets& outlets)
{
    real_ = outlets.real;
    shadow_ = outlets.shadow;
    code_ = outlets.code;
    getCode_ = outlets.getCode;
    done_ = outlets.done;
    errorMsg_ = outlets.errorMsg;
    scroll_ = outlets.scroll;
}

void QZChangeLoginAccountViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    auto self = std::static_pointer_cast<QZChangeLoginAccountViewController>(sharedFromThis());
    for (const auto& field : { loginAccountTextFiled_real(), loginAccountTextFiled_shadow(), verificationCodeTextView() })
        if (field)
            field->setDelegate(std::weak_ptr<platform::TextFieldDelegate>(self));
    setGetCodeButtonState();
    if (auto button = getVerificationCodeButton())
        button->setCornerRadius(4);
    // Starts disabled, as no code has been typed yet; setDoneState() decides from then on.
    if (auto button = doneButton())
        setAccountButtonEnabled(*button, false);
    setErrorMessage("");
    setTitle("更换登录账号");
    if (auto scroll = scroll_.lock()) {
        scroll->setDelegate(std::weak_ptr<platform::ScrollViewDelegate>(self));
        scroll->setContentSize({ platform::MainScreen::bounds().width(), view()->bounds().height() });
    }
}

void QZChangeLoginAccountViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // Only a screen in the window can present the notice.
    if (companiesNoticeShown_)
        return;
    // Set before the count is looked at, so this screen makes the check once, even when there is a
    // single company and no notice appears.
    companiesNoticeShown_ = true;
    const auto companies = QZUser::currentUser().companyCount();
    if (companies > 1)
        changeloginaccount::showAlert(*this, "你加入的" + std::to_string(companies) + "家公司将使用新帐号登录", "我知道了");
}

void QZChangeLoginAccountViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // Ends the ticking when the screen leaves, so the timer does not go on for a button that is
    // out of sight.
    countdown_.stop();
}

std::string QZChangeLoginAccountViewController::groupedNumber(const std::string& digits)
{
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        grouped.push_back(digits[i]);
        // Indexes 2 and 6 are the 3rd and 7th digits. The space comes at once, not with the next
        // digit: "138" becomes "138 ". Deleting that space therefore needs its own handling in
        // textFieldShouldChangeCharacters().
        if (i == 2 || i == 6)
            grouped.push_back(' ');
    }
    return grouped;
}

// The form the server gets: the digits without the group spaces, or an empty string when the field
// has gone.
std::string QZChangeLoginAccountViewController::numberDigits() const
{
    auto field = loginAccountTextFiled_real();
    return changeloginaccount::digitsOf(field ? field->text() : std::string());
}

// Passes the text as displayed, group spaces included, so isValidMobileNumber() has to accept that
// form. A missing field counts as invalid.
bool QZChangeLoginAccountViewController::hasValidNumber() const
{
    auto field = loginAccountTextFiled_real();
    return field && isValidMobileNumber(field->text());
}

// Reads the countdown and the number field as they are now, so call it after changing either of
// them.
void QZChangeLoginAccountViewController::setGetCodeButtonState()
{
    if (auto button = getVerificationCodeButton())
        setAccountButtonEnabled(*button, !countdown_.isRunning() && hasValidNumber());
}

// One digit in the code is enough here; its length is left unchecked.
void QZChangeLoginAccountViewController::setDoneState()
{
    auto code = verificationCodeTextView();
    const bool codeHasDigit = code && !changeloginaccount::digitsOf(code->text()).empty();
    if (auto button = doneButton())
        setAccountButtonEnabled(*button, hasValidNumber() && codeHasDigit);
}

void QZChangeLoginAccountViewController::setErrorMessage(const std::string& text)
{
    auto label = errorMsgLabel();
    if (!label)
        return;
    label->setText(text);
    // The label grows or shrinks to its text, keeping its place and width.
    auto frame = label->frame();
    // The large height limit lets the text wrap freely within the present width. Rounding up, say
    // 17.2 to 18, keeps the last line from being cut by a fraction.
    frame.size.height = std::ceil(label->sizeThatFits({ frame.width(), 10000 }).height);
    label->setFrame(frame);
}

void QZChangeLoginAccountViewController::didTapGetVerificationCodeButton()
{
    trackEvent("M10029");
    if (!hasValidNumber()) {
        changeloginaccount::showAlert(*this, "手机号码不正确，请重新输入", "确定");
        return;
    }
    setErrorMessage("");
    // Kept for the reply, so that the progress display is removed from the same view it was put
    // on.
    auto shown = view();
    showHudInView(shown);
    // The reply holds the screen strongly, so it stays valid until the answer has been handled,
    // even if the user has left meanwhile.
    auto self = std::static_pointer_cast<QZChangeLoginAccountViewController>(sharedFromThis());
    apiRequest("user/verifycode", ApiRequestMethod::POST, { { "mobile", numberDigits() } },
        [self, shown](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            hideHudInView(shown);
            // A message means failure. It is shown as it came and no countdown starts, so the user
            // can ask again right away.
            if (message) {
                self->setErrorMessage(*message);
                return;
            }
            self->setErrorMessage(kCodeSentText);
            // Set before the timer starts, because tick() measures from this moment.
            self->timerFireTime_ = platform::RunLoop::main().now();
            // The countdown is a member of the screen, so a strong capture in its callback could
            // make the screen keep itself alive.
            std::weak_ptr<QZChangeLoginAccountViewController> weak = self;
            self->countdown_.start(kTickInterval, [weak] {
                if (auto strong = weak.lock())
                    strong->tick();
            });
            // Has to follow start(): the button is disabled because the countdown is now running.
            self->setGetCodeButtonState();
        });
}

void QZChangeLoginAccountViewController::tick()
{
    const double elapsed = platform::RunLoop::main().now() - timerFireTime_;
    // Worked out from the clock rather than by counting ticks, so late ticks do not lengthen the
    // wait. After 0.2 s, 59.8 is cut to 59; after 59.2 s, 0.8 is cut to 0 and the countdown ends.
    // A clock set back by a second or more gives 61 or above, which ends it too.
    const int remaining = static_cast<int>(std::trunc(kResendSeconds - elapsed));
    auto button = getVerificationCodeButton();
    if (remaining >= 1 && remaining <= kResendSeconds) {
        if (button)
            SmsCodeCountdown::setTitle(*button, SmsCodeCountdown::resendTitle(remaining), false);
        return;
    }
    // Stopped first, since setGetCodeButtonState() keeps the button disabled while the countdown
    // runs.
    countdown_.stop();
    setGetCodeButtonState();
    if (button)
        SmsCodeCountdown::setTitle(*button, button->title(), false);
}

void QZChangeLoginAccountViewController::done()
{
    trackEvent("M10031");
    if (!hasValidNumber()) {
        changeloginaccount::showAlert(*this, "手机号码不正确，请重新输入", "确定");
        return;
    }
    auto field = verificationCodeTextView();
    const std::string code = field ? field->text() : std::string();
    // The digits serve just for this test; the request carries the code exactly as typed.
    if (changeloginaccount::digitsOf(code).empty()) {
        changeloginaccount::showAlert(*this, "请输入验证码", "确定");
        return;
    }
    auto shown = view();
    showHudInView(shown);
    auto self = std::static_pointer_cast<QZChangeLoginAccountViewController>(sharedFromThis());
    apiRequest("user/updatemobile", ApiRequestMethod::POST, { { "mobile", numberDigits() }, { "code", code } },
        [self, shown](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            hideHudInView(shown);
            if (message) {
                // The server's own wording is not shown here.
                self->setErrorMessage(kWrongCodeText);
                return;
            }
            self->setErrorMessage("");
            AlertBox::showMessage("账号已修改", 2);
            QZUser::updateCurrentUser();
            // Without a navigation controller the screen stays where it is, though the number has
            // been changed.
            if (auto navigation = self->navigationController())
                navigation->popViewController(true);
        });
}

void QZChangeLoginAccountViewController::dismissKeyboard()
{
    // The shadow field is left out: it is hidden and takes no touches, so the user cannot start
    // editing it.
    accountform::resignFields({ loginAccountTextFiled_real(), verificationCodeTextView() });
}

// Returns false on every path: an accepted edit is written here with setText(), and letting the
// field apply it as well would enter it twice.
bool QZChangeLoginAccountViewController::textFieldShouldChangeCharacters(platform::TextField& field,
    platform::TextRange range, const std::string& replacement)
{
    const std::string text = field.text();
    const std::size_t length = platform::utf16Length(text);
    // The range counts UTF-16 units while the string is UTF-8, hence the utf16 helpers. Clamping
    // keeps a range beyond the text harmless: with length 5 and location 9, start is 5 and count
    // 0, so the replacement is appended.
    const std::size_t start = std::min(range.location, length);
    const std::size_t count = std::min(range.length, length - start);
    std::string proposed = platform::utf16Substr(text, 0, start) + replacement + platform::utf16Substr(text, start + count);

    auto real = loginAccountTextFiled_real();
    auto code = verificationCodeTextView();
    if (code && &field == code.get()) {
        if (!changeloginaccount::codeEdited) {
            changeloginaccount::codeEdited = true;
            trackEvent("M10030");
        }
        code->setText(proposed);
        // Comes after setText(), because it reads the code back from the field.
        setDoneState();
        return false;
    }
    if (!real || &field != real.get())
        return false;
    if (!changeloginaccount::numberEdited) {
        changeloginaccount::numberEdited = true;
        trackEvent("M10028");
    }
    // Deleting the space after a group takes the digit before it too.
    const bool deletesOnlySpace = replacement.empty() && count > 0
        && changeloginaccount::isWhiteSpace(platform::utf16Substr(text, start, count));
    // With "138 " and its last space deleted, the proposal "138" would be grouped into "138 "
    // again and the delete key would seem dead. Dropping one more character gives "13", which
    // stays.
    if (deletesOnlySpace && !proposed.empty())
        proposed = platform::utf16Substr(proposed, 0, platform::utf16Length(proposed) - 1);
    const std::string digits = changeloginaccount::digitsOf(proposed);
    // A twelfth digit refuses the whole edit and leaves both fields as they were; nothing is cut
    // to fit.
    if (digits.size() > 11)
        return false;
    // Grouped afresh from the bare digits, so spaces stay right wherever the edit fell: "1381"
    // becomes "138 1".
    const std::string grouped = groupedNumber(digits);
    real->setText(grouped);
    if (auto shadow = loginAccountTextFiled_shadow())
        shadow->setText(grouped);
    setGetCodeButtonState();
    return false;
}

bool QZChangeLoginAccountViewController::textFieldShouldReturn(platform::TextField&)
{
    dismissKeyboard();
    return true;
}

void QZChangeLoginAccountViewController::scrollViewWillBeginDragging(platform::ScrollView&)
{
    dismissKeyboard();
}

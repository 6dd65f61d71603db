#pragma once
#include <memory>
#include <string>

#include "account/SmsCodeCountdown.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace platform {
class Button;
class Label;
}
class OATextFiled;

// A new login mobile number, confirmed by an SMS code the server sends to
// it. The number is typed as three groups (3, 4, 4 digits); a code may be
// asked for again only after a minute. On success the user's profile is
// reloaded. Main thread.
class QZChangeLoginAccountViewController : public platform::ViewController,
                                           public platform::TextFieldDelegate,
                                           public platform::ScrollViewDelegate {
public:
    static constexpr const char* kInterfaceName = "QZChangeLoginAccountViewController";
    static constexpr const char* kGetCodeTitle = "获取验证码";
    static constexpr const char* kCodeSentText = "验证码发送成功，30分钟内输入有效";
    static constexpr const char* kWrongCodeText = "验证码错误";
    static constexpr int kResendSeconds = 60;
    static constexpr double kTickInterval = 0.2;

    QZChangeLoginAccountViewController();

    void viewDidLoad() override;
    // Once: the notice that the other companies sign in with the new number.
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // --- Actions ---
    void didTapGetVerificationCodeButton();
    void done();
    void dismissKeyboard();

    bool isCountingDown() const { return countdown_.isRunning(); }

    // --- Outlets ---
    struct Outlets {
        std::shared_ptr<OATextFiled> real;
        std::shared_ptr<OATextFiled> shadow;
        std::shared_ptr<OATextFiled> code;
        std::shared_ptr<platform::Button> getCode;
        std::shared_ptr<platform::Button> done;
        std::shared_ptr<platform::Label> errorMsg;
        std::shared_ptr<platform::ScrollView> scroll;
    };
    void setOutlets(const Outlets& outlets);
    std::shared_ptr<OATextFiled> loginAccountTextFiled_real() const { return real_.lock(); }
    std::shared_ptr<OATextFiled> loginAccountTextFiled_shadow() const { return shadow_.lock(); }
    std::shared_ptr<OATextFiled> verificationCodeTextView() const { return code_.lock(); }
    std::shared_ptr<platform::Button> getVerificationCodeButton() const { return getCode_.lock(); }
    std::shared_ptr<platform::Button> doneButton() const { return done_.lock(); }
    std::shared_ptr<platform::Label> errorMsgLabel() const { return errorMsg_.lock(); }

    // --- Text field and scroll view delegates ---
    bool textFieldShouldChangeCharacters(platform::TextField& field, platform::TextRange range,
                                         const std::string& replacement) override;
    bool textFieldShouldReturn(platform::TextField& field) override;
    void scrollViewWillBeginDragging(platform::ScrollView&) override;

    // "13812345678" as "138 1234 5678"; a space also follows a 3rd or 7th
    // digit that is the last one.
    static std::string groupedNumber(const std::string& digits);

private:
    std::string numberDigits() const;
    bool hasValidNumber() const;
    void setGetCodeButtonState();
    void setDoneState();
    void setErrorMessage(const std::string& text);
    void tick();

    SmsCodeCountdown countdown_;
    double timerFireTime_ = 0;
    bool companiesNoticeShown_ = false;
    std::weak_ptr<OATextFiled> real_;
    std::weak_ptr<OATextFiled> shadow_;
    std::weak_ptr<OATextFiled> code_;
    std::weak_ptr<platform::Button> getCode_;
    std::weak_ptr<platform::Button> done_;
    std::weak_ptr<platform::Label> errorMsg_;
    std::weak_ptr<platform::ScrollView> scroll_;
};

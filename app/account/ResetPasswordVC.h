#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "account/SmsCodeCountdown.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace platform {
class Button;
class Label;
}
class QRBTextFieldWithSeparator;

// The first screen of the password recovery: the login mobile number and the
// SMS code the server sends to it. A correct code signs the user in with the
// record the server answers, and the new password follows on the next
// screen. Laid out by the interface "ResetPasswordVC". Main thread.
class ResetPasswordVC : public platform::ViewController, public platform::TextFieldDelegate {
public:
    static constexpr const char* kInterfaceName = "ResetPasswordVC";
    // The page a refused SMS request opens, made with the server's message.
    static constexpr const char* kSMSVerifyFailScreen = "QRBApplySMSVerifyFailVC";
    static constexpr const char* kTooShortText = "手机号码位数不足，请检查。";
    static constexpr const char* kTooLongText = "手机号码位数过长，请检查。";
    static constexpr const char* kNotMobileText = "输入的手机号码不正确，请重新输入";
    static constexpr const char* kNeedPictureText = "你需要进行图片验证。";
    static constexpr const char* kSendTitle = "获取验证码";
    static constexpr int kCountdownStart = 60;
    // The product's countdown ticks faster than a second.
    static constexpr double kCountdownInterval = 0.8;

    static std::shared_ptr<ResetPasswordVC> initWithMobile(const std::string& mobile);
    ResetPasswordVC();

    void viewDidLoad() override;

    // --- Actions ---
    void onSend();
    void onNextStep();
    // The end-of-editing action of a field.
    void textFieldEnterReturn(platform::TextField& field);
    void dismissKeyBoard();

    const std::string& defaultUserMobile() const { return defaultUserMobile_; }
    void setDefaultUserMobile(std::string mobile) { defaultUserMobile_ = std::move(mobile); }
    std::int32_t nReverseTime() const { return nReverseTime_; }
    bool isCountingDown() const { return countdown_.isRunning(); }

    // --- Outlets ---
    std::shared_ptr<QRBTextFieldWithSeparator> mobile() const { return mobile_.lock(); }
    std::shared_ptr<QRBTextFieldWithSeparator> verifyCode() const { return verifyCode_.lock(); }
    std::shared_ptr<platform::Button> btnSend() const { return btnSend_.lock(); }
    std::shared_ptr<platform::Button> btnNext() const { return btnNext_.lock(); }
    std::shared_ptr<platform::Label> msgLabel() const { return msgLabel_.lock(); }
    void setOutlets(std::shared_ptr<QRBTextFieldWithSeparator> mobile, std::shared_ptr<QRBTextFieldWithSeparator> code,
                    std::shared_ptr<platform::Button> send, std::shared_ptr<platform::Button> next,
                    std::shared_ptr<platform::Label> message);

    // --- Text field delegate ---
    bool textFieldShouldChangeCharacters(platform::TextField& field, platform::TextRange range,
                                         const std::string& replacement) override;
    bool textFieldShouldReturn(platform::TextField& field) override;

private:
    // The number field without "-" and " " when it holds 11 characters; else
    // the label says why and nothing.
    std::optional<std::string> checkedMobile();
    void setMessage(const std::string& text);
    void showSentNotice(const std::string& typedNumber);
    void startCountdown();
    void tick();
    void setNextEnabled(bool enabled);
    void openGraphicVerify(const std::string& number);
    void openVerifyFail(const std::string& message);

    std::string defaultUserMobile_;
    std::int32_t nReverseTime_ = 0;
    SmsCodeCountdown countdown_;
    std::weak_ptr<QRBTextFieldWithSeparator> mobile_;
    std::weak_ptr<QRBTextFieldWithSeparator> verifyCode_;
    std::weak_ptr<platform::Button> btnSend_;
    std::weak_ptr<platform::Button> btnNext_;
    std::weak_ptr<platform::Label> msgLabel_;
};

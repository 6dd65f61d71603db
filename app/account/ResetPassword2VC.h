/*
 * Holds a two-field password form whose controls belong to the view tree, not to the screen.
 * setOutlets must supply them before viewDidLoad prepares them, and from then on the delegate
 * methods and actions reach them through accessors that return null once a control is gone.
 */
#pragma once
#include <memory>
#include <string>

#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace platform {
class Button;
class Label;
}
class QRBTextFieldWithSeparator;

// The new password of the recovery, typed twice, sent under the token the
// code check stored. Laid out by the interface "ResetPassword2VC". Main
// thread.
class ResetPassword2VC : public platform::ViewController, public platform::TextFieldDelegate {
public:
    static constexpr const char* kInterfaceName = "ResetPassword2VC";
    // Shown in an alert box, while the text for differing entries goes to the error label inside
    // the form.
    static constexpr const char* kEmptyPasswordText = "密码不能为空";
    static constexpr const char* kDifferentPasswordsText = "两次输入的密码不一致";

    ResetPassword2VC();

    void viewDidLoad() override;

    // --- Actions ---
    void onChangePwd();
    void textFieldEnterReturn(platform::TextField& field);
    void closeKeyboard();

    // --- Outlets ---
    std::shared_ptr<QRBTextFieldWithSeparator> password() const { return password_.lock(); }
    std::shared_ptr<QRBTextFieldWithSeparator> repwd() const { return repwd_.lock(); }
    std::shared_ptr<platform::Button> btnOK() const { return btnOK_.lock(); }
    std::shared_ptr<platform::Label> errorMsgLabel() const { return errorMsgLabel_.lock(); }
    void setOutlets(std::shared_ptr<QRBTextFieldWithSeparator> password, std::shared_ptr<QRBTextFieldWithSeparator> repwd,
                    std::shared_ptr<platform::Button> ok, std::shared_ptr<platform::Label> error);

    bool textFieldShouldChangeCharacters(platform::TextField& field, platform::TextRange range,
                                         const std::string& replacement) override;
    bool textFieldShouldReturn(platform::TextField& field) override;

private:
    void setOKEnabled(bool enabled);
    // Covers both fields and the button, whereas setOKEnabled switches the button alone.
    void setInputsEnabled(bool enabled);

    // Weak, since the root view owns the controls; callers must test what the accessors return.
    std::weak_ptr<QRBTextFieldWithSeparator> password_;
    std::weak_ptr<QRBTextFieldWithSeparator> repwd_;
    std::weak_ptr<platform::Button> btnOK_;
    std::weak_ptr<platform::Label> errorMsgLabel_;
};

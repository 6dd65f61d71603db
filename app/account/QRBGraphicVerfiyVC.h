/*
 * Declares the picture check screen with its actions, outlets and result. A caller makes it with
 * initWithMobile, sets a success block and shows it; the interface builder then fills the outlets
 * through setOutlets, and the actions work on them. The result is kept in a flag that the block
 * receives when the screen disappears.
 */
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace platform {
class Button;
class Label;
class View;
}
class QRBTextFieldWithSeparator;

// The picture check the server may ask for before it sends or checks SMS
// codes: shows the picture for the number, takes its four characters and
// reports once, when it goes away, whether the server accepted them. Laid
// out by the interface "QRBGraphicVerfiyVC". Main thread.
class QRBGraphicVerfiyVC : public platform::ViewController, public platform::TextFieldDelegate {
public:
    static constexpr const char* kInterfaceName = "QRBGraphicVerfiyVC";
    static constexpr const char* kEmptyCodeText = "请输入验证码";
    static constexpr const char* kCodeLengthText = "验证码位数不正确";
    static constexpr const char* kWrongCodeText = "验证码输入有误";
    // Negative: the form's upper part slides above the view's top edge to make room for the
    // keyboard.
    static constexpr double kFormTopWithKeyboard = -40;
    static constexpr double kFormTop = 35;

    // Returns a shared_ptr because the screen calls sharedFromThis while loading and for its
    // requests.
    static std::shared_ptr<QRBGraphicVerfiyVC> initWithMobile(const std::string& mobile);
    QRBGraphicVerfiyVC();
    ~QRBGraphicVerfiyVC() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // --- Actions ---
    void tagInConfig();
    void changeVerIfyImage();
    void textFieldEnterReturn();
    void tagInBackground();

    const std::string& mobileNumber() const { return mobileNumber_; }
    // Read anew for each request, so a change counts from the next picture or check; the picture
    // on show still belongs to the former number.
    void setMobileNumber(std::string number) { mobileNumber_ = std::move(number); }
    bool isPassGraphicVerify() const { return isPassGraphicVerify_; }
    // Set it before the screen goes away. It gets false unless a code was accepted; without a
    // block nothing is reported.
    void setSuccessBlock(std::function<void(bool passed)> block) { successBlock_ = std::move(block); }
    double layerToTopConstant() const { return layerToTopConstant_; }

    // --- Outlets ---
    std::shared_ptr<QRBTextFieldWithSeparator> verifyCode() const { return verifyCode_.lock(); }
    std::shared_ptr<platform::Button> ImageView() const { return imageView_.lock(); }
    std::shared_ptr<platform::Button> confirm() const { return confirm_.lock(); }
    std::shared_ptr<platform::Button> btnChagenGV() const { return btnChagenGV_.lock(); }
    std::shared_ptr<platform::Label> errorLable() const { return errorLable_.lock(); }
    std::shared_ptr<platform::View> form() const { return form_.lock(); }
    void setOutlets(std::shared_ptr<QRBTextFieldWithSeparator> code, std::shared_ptr<platform::Button> image,
                    std::shared_ptr<platform::Button> confirm, std::shared_ptr<platform::Button> change,
                    std::shared_ptr<platform::Label> error, std::shared_ptr<platform::View> form);

    bool textFieldShouldReturn(platform::TextField& field) override;

private:
    void setError(const std::string& text);
    // The constant is the form's new top in points, the duration is in seconds.
    void setLayerToTop(double constant, double duration);

    std::string mobileNumber_;
    bool isPassGraphicVerify_ = false;
    std::function<void(bool)> successBlock_;
    // Where the form is or is moving to; it starts equal to the top that the builder gives the
    // form.
    double layerToTopConstant_ = kFormTop;
    std::weak_ptr<QRBTextFieldWithSeparator> verifyCode_;
    std::weak_ptr<platform::Button> imageView_;
    std::weak_ptr<platform::Button> confirm_;
    std::weak_ptr<platform::Button> btnChagenGV_;
    std::weak_ptr<platform::Label> errorLable_;
    std::weak_ptr<platform::View> form_;
};

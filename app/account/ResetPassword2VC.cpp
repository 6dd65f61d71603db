/*
 * Runs the form that sets a new password. The builder lays out two hidden-text fields, an error
 * label and a button, and connects them to the screen. Each edit passes through
 * textFieldShouldChangeCharacters, which updates the button, and onChangePwd checks the two
 * entries, locks the form and posts the password. A successful reply stores the password on the
 * current user and pushes the success screen; a refusal unlocks the form and shows the server's
 * message.
 */
#include "account/ResetPassword2VC.h"
#include "account/AccountFormInput.h"

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/FormatScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/textLimits/QRBTextFieldWithSeparator.h"
#include "account/AccountLook.h"
#include "account/QRBChangePasswordSuccessedVCViewController.h"
#include "platform/foundation/Utf16.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"

namespace resetpassword2 {

std::shared_ptr<platform::Responder> buildInterface(platform::Responder* owner)
{
    auto* screen = dynamic_cast<ResetPassword2VC*>(owner);
    if (!screen)
        return nullptr;
    const auto bounds = platform::MainScreen::bounds();
    const double width = bounds.width();
    // The root is a Control rather than a plain View so that a tap on the empty background raises
    // TouchUpInside, which closes the keyboard.
    auto root = std::make_shared<platform::Control>(bounds);
    root->setBackgroundColor(platform::Color::whiteColor());
    auto password = accountField(platform::Rect(20, 30, width - 40, 40), "请输入新密码", "ResetPassword2VC.password");
    auto repwd = accountField(platform::Rect(20, 90, width - 40, 40), "请再次输入新密码", "ResetPassword2VC.repwd");
    for (const auto& field : { password, repwd }) {
        field->setSecureTextEntry(true);
        field->setKeyboardType(platform::KeyboardType::ASCIICapable);
    }
    auto error = accountFeedbackLabel(platform::Rect(20, 142, width - 40, 36), "ResetPassword2VC.error");
    error->setTextColor(platform::Color::rgb(230, 70, 60));
    auto ok = accountButton(platform::Rect(20, 190, width - 40, 44), "确定", "ResetPassword2VC.ok");
    // The element type is spelled out because the views have different classes, from which no
    // common list type could be deduced.
    for (const auto& v : std::initializer_list<std::shared_ptr<platform::View>> { password, repwd, error, ok })
        root->addSubview(v);
    // The closures are kept by controls in the screen's own view tree; a strong pointer here would
    // form a cycle.
    std::weak_ptr<ResetPassword2VC> weak = std::static_pointer_cast<ResetPassword2VC>(screen->sharedFromThis());
    ok->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto strong = weak.lock())
            strong->onChangePwd();
    });
    root->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto strong = weak.lock())
            strong->closeKeyboard();
    });
    screen->setOutlets(password, repwd, ok, error);
    return root;
}

} // namespace resetpassword2

ResetPassword2VC::ResetPassword2VC()
    : ViewController(kInterfaceName)
{
    if (!platform::InterfaceRegistry::hasBuilder(kInterfaceName))
        platform::InterfaceRegistry::registerBuilder(kInterfaceName, resetpassword2::buildInterface);
}

void ResetPassword2VC::setOutlets(std::shared_ptr<QRBTextFieldWithSeparator> password,
    std::shared_ptr<QRBTextFieldWithSeparator> repwd, std::shared_ptr<platform::Button> ok,
    std::shared_ptr<platform::Label> error)
{
    // The outlets are weak members. Root already owns the controls through addSubview, so these
    // pointers stay valid as long as the view does.
    password_ = password;
    repwd_ = repwd;
    btnOK_ = ok;
    errorMsgLabel_ = error;
}

void ResetPassword2VC::viewDidLoad()
{
    setTitle("重置密码");
    setEdgesForExtendedLayout(platform::RectEdge::None);
    // Both fields start empty, so the button stays off until an edit turns it on.
    setOKEnabled(false);
    if (auto label = errorMsgLabel())
        label->setText("");
    auto self = std::static_pointer_cast<ResetPassword2VC>(sharedFromThis());
    for (const auto& field : { password(), repwd() })
        if (field)
            field->setDelegate(std::weak_ptr<platform::TextFieldDelegate>(self));
}

void ResetPassword2VC::setOKEnabled(bool enabled)
{
    if (auto button = btnOK())
        setAccountButtonEnabled(*button, enabled);
}

void ResetPassword2VC::setInputsEnabled(bool enabled)
{
    accountform::setInputsEnabled({ password(), repwd() }, btnOK(), enabled);
}

// Checks run from cheapest to costliest: an empty entry raises an alert, differing entries such as
// "abc1" and "abc2" write to the error label, and validatePassword sees only a matching pair. Each
// failure returns before the form is locked or a request is made.
void ResetPassword2VC::onChangePwd()
{
    const std::string first = password() ? password()->text() : std::string();
    const std::string second = repwd() ? repwd()->text() : std::string();
    if (first.empty()) {
        AlertBox::showMessage(kEmptyPasswordText, 2);
        return;
    }
    if (first != second) {
        if (auto label = errorMsgLabel())
            label->setText(kDifferentPasswordsText);
        return;
    }
    if (!validatePassword(first))
        return;
    // Locked before sending, so the entries can't change while the request is under way.
    setInputsEnabled(false);
    // Captured strongly, unlike in the builder: the screen has to live until the reply arrives.
    // The password is captured too, so what gets stored is what was sent, not what the field holds
    // by then.
    auto self = std::static_pointer_cast<ResetPassword2VC>(sharedFromThis());
    accountRequest("verifycode/password", ApiRequestMethod::POST, { { "newPassword", first } },
        [self, first](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            // Unlocks before looking at the result, so that both outcomes leave a usable form.
            self->setInputsEnabled(true);
            if (!accountSucceeded(message)) {
                // The dereference relies on accountSucceeded returning false only when a message
                // is present.
                if (auto label = self->errorMsgLabel())
                    label->setText(*message);
                return;
            }
            auto& user = QZUser::currentUser();
            // Set before save, so that the saved user carries the new password.
            user.setPassword(first);
            user.save();
            if (auto navigation = self->navigationController())
                navigation->pushViewController(std::make_shared<QRBChangePasswordSuccessedVCViewController>(), true);
        });
}

void ResetPassword2VC::textFieldEnterReturn(platform::TextField& field)
{
    accountform::submitOrResign(field, btnOK(), [this] { onChangePwd(); });
}

void ResetPassword2VC::closeKeyboard()
{
    accountform::resignFields({ password(), repwd() });
}

// Runs before the edit is applied, so both lengths describe the old texts. The helper also gets
// the length of the field not being edited: with 3 units in the first and 4 in the second, an edit
// of the first passes 4 and an edit of the second passes 3. An empty result leaves the button as
// it is.
bool ResetPassword2VC::textFieldShouldChangeCharacters(platform::TextField& field, platform::TextRange range,
                                                       const std::string& replacement)
{
    const auto first = password();
    const auto second = repwd();
    const bool isFirst = first && &field == first.get();
    // Counted in UTF-16 units, not bytes: a Chinese character is one unit but three bytes in
    // UTF-8.
    const std::size_t firstLength = first ? platform::utf16Length(first->text()) : 0;
    const std::size_t secondLength = second ? platform::utf16Length(second->text()) : 0;
    if (const auto enabled = accountform::buttonAfterPairedEdit(range, replacement, isFirst ? secondLength : firstLength,
            firstLength, secondLength))
        setOKEnabled(*enabled);
    return true;
}

// Return just puts the keyboard away here; it doesn't submit the form.
bool ResetPassword2VC::textFieldShouldReturn(platform::TextField&)
{
    closeKeyboard();
    return true;
}

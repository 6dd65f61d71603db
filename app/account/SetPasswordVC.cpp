/*
 * Builds and runs a two-field password form. The constructor registers buildInterface, which lays
 * out the views and hands them to the screen through setOutlets; viewDidLoad then styles them and
 * hooks up the delegates. A tap on the button leads to onNext, which checks the two entries, locks
 * the form, posts the new password with the stored one, and on success saves it in the current
 * user and pushes the next screen. Returning in a field or scrolling the page closes the keyboard.
 */
#include "account/SetPasswordVC.h"
#include "account/AccountFormInput.h"

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/FormatScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "account/AccountLook.h"
#include "account/ContactInitVC.h"
#include "baseViewController/NavigationAddition.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"

namespace setpassword {

// Makes one masked text field inside its background, inset by 10 on the left and right: a
// background 345 wide gets a field 325 wide. The field is returned so that it can also become an
// outlet.
std::shared_ptr<platform::TextField> field(platform::View& background, const std::string& placeholder,
                                           const std::string& identifier)
{
    auto f = std::make_shared<platform::TextField>(platform::Rect(10, 0, background.bounds().width() - 20, 44));
    f->setPlaceholder(placeholder);
    f->setSecureTextEntry(true);
    f->setFont(platform::Font::systemFont(16));
    f->setAccessibilityIdentifier(identifier);
    background.addSubview(f);
    return f;
}

// Creates the view tree for a SetPasswordVC and passes its parts to setOutlets. Any other owner,
// or a null one, gets nullptr and no views. The owner must already be held by a shared_ptr, since
// sharedFromThis is used for the button's action.
std::shared_ptr<platform::Responder> buildInterface(platform::Responder* owner)
{
    auto* screen = dynamic_cast<SetPasswordVC*>(owner);
    if (!screen)
        return nullptr;
    const auto bounds = platform::MainScreen::bounds();
    const double width = bounds.width();
    auto root = std::make_shared<platform::View>(bounds);
    root->setBackgroundColor(platform::Color::rgb(240, 240, 244));
    auto scroll = std::make_shared<platform::ScrollView>(bounds);
    // Positions are fixed from the top, and only widths follow the screen: at a width of 375 both
    // backgrounds and the button are 345 wide, leaving 15 on each side.
    auto bg1 = std::make_shared<platform::View>(platform::Rect(15, 30, width - 30, 44));
    auto bg2 = std::make_shared<platform::View>(platform::Rect(15, 90, width - 30, 44));
    auto password = field(*bg1, "请设置密码（6-20位）", "SetPasswordVC.password");
    auto repassword = field(*bg2, "请再次输入密码", "SetPasswordVC.repassword");
    auto next = accountButton(platform::Rect(15, 160, width - 30, 44), "下一步", "SetPasswordVC.next");
    // The button belongs to the screen's own view tree, so its action holds the screen weakly; a
    // strong pointer here would form a cycle that keeps both alive.
    std::weak_ptr<SetPasswordVC> weak = std::static_pointer_cast<SetPasswordVC>(screen->sharedFromThis());
    next->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto strong = weak.lock())
            strong->onNext();
    });
    scroll->addSubview(bg1);
    scroll->addSubview(bg2);
    scroll->addSubview(next);
    root->addSubview(scroll);
    // Must come after the views are joined to the tree: apart from the scroll view, the screen
    // keeps only weak pointers, so it is the tree that keeps the outlets alive once this function
    // returns.
    screen->setOutlets(password, repassword, next, bg1, bg2, scroll);
    return root;
}

} // namespace setpassword

SetPasswordVC::SetPasswordVC()
    : ViewController(kInterfaceName)
{
    // The registry is asked first, so creating the screen again does not register the builder a
    // second time.
    if (!platform::InterfaceRegistry::hasBuilder(kInterfaceName))
        platform::InterfaceRegistry::registerBuilder(kInterfaceName, setpassword::buildInterface);
}

void SetPasswordVC::setOutlets(std::shared_ptr<platform::TextField> password,
    std::shared_ptr<platform::TextField> repassword, std::shared_ptr<platform::Button> next,
    std::shared_ptr<platform::View> bg1, std::shared_ptr<platform::View> bg2,
    std::shared_ptr<platform::ScrollView> scrollView)
{
    password_ = password;
    repassword_ = repassword;
    btnNext_ = next;
    bg1_ = bg1;
    bg2_ = bg2;
    scrollView_ = std::move(scrollView);
}

void SetPasswordVC::viewDidLoad()
{
    attachBackButtonTitle(*this, "取消");
    setEdgesForExtendedLayout(platform::RectEdge::None);
    setTitle("设置密码");
    // The accessors return null once a view is gone or if no outlets were set, so each outlet is
    // tested before use here and below.
    for (const auto& background : { bg1(), bg2() }) {
        if (!background)
            continue;
        background->setBorderWidth(1);
        background->setBorderColor(platform::Color::rgb(198, 199, 200));
        background->setCornerRadius(4);
        background->setBackgroundColor(platform::Color::whiteColor());
    }
    if (auto next = btnNext())
        next->setCornerRadius(4);
    // Delegates are handed over as weak pointers, so the fields and the scroll view do not keep
    // the screen that owns them alive.
    auto self = std::static_pointer_cast<SetPasswordVC>(sharedFromThis());
    if (scrollView_) {
        scrollView_->setContentSize(platform::Size { 320, view()->bounds().height() });
        scrollView_->setDelegate(std::weak_ptr<platform::ScrollViewDelegate>(self));
    }
    for (const auto& f : { password(), repassword() })
        if (f)
            f->setDelegate(std::weak_ptr<platform::TextFieldDelegate>(self));
}

void SetPasswordVC::closeKeyboard()
{
    accountform::resignFields({ password(), repassword() });
}

void SetPasswordVC::setInputsEnabled(bool enabled)
{
    accountform::setInputsEnabled({ password(), repassword() }, btnNext(), enabled);
}

// Validates, then sends the password. The checks run from cheapest to most specific, and each
// failure returns before the inputs are locked, so the user can correct the entry at once.
void SetPasswordVC::onNext()
{
    const std::string first = password() ? password()->text() : std::string();
    const std::string second = repassword() ? repassword()->text() : std::string();
    // Tested before the comparison because two empty fields are equal and would pass it.
    if (first.empty()) {
        AlertBox::showMessage("密码不能为空", 2);
        return;
    }
    if (first != second) {
        AlertBox::showMessage("两次输入的密码不一致", 2);
        return;
    }
    if (!validatePassword(first))
        return;
    // Locks both fields and the button while the request is under way, so a second tap cannot send
    // it twice and the text cannot drift from what was sent.
    setInputsEnabled(false);
    auto self = std::static_pointer_cast<SetPasswordVC>(sharedFromThis());
    const std::string old = QZUser::currentUser().password();
    accountRequest("profile/password", ApiRequestMethod::POST, { { "newPassword", first }, { "oldPassword", old } },
        [self, first](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            // Done before the result is examined, so the form is usable again after a failure as
            // well as when the user comes back from the next screen.
            self->setInputsEnabled(true);
            if (!accountSucceeded(message)) {
                AlertBox::showMessage(*message, 2);
                return;
            }
            auto& user = QZUser::currentUser();
            // The stored password changes only after the server has accepted the new one. After a
            // failure the old one is still in place, and a retry sends it again as oldPassword.
            user.setPassword(first);
            user.save();
            auto next = std::make_shared<ContactInitVC>();
            // The reply is given to the next screen before it is pushed, so it is there by the
            // time that screen is shown.
            next->setResponse(data);
            if (auto navigation = self->navigationController())
                navigation->pushViewController(next, true);
        });
}

bool SetPasswordVC::textFieldShouldReturn(platform::TextField&)
{
    closeKeyboard();
    return true;
}

void SetPasswordVC::scrollViewDidScroll(platform::ScrollView&)
{
    closeKeyboard();
}

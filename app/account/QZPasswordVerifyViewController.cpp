/*
 * Shows the login account, takes the current password and has the server check it before a change
 * screen may follow. The registered builder creates the views and hands the field and label to
 * setOutlets; the button calls next, which posts the text, and an accepted answer leads to passed,
 * which swaps in the screen chosen by toWhichVC. toWhichVC therefore has to be set before the
 * answer arrives. While the screen is visible, a profile notification refreshes the account.
 */
#include "account/QZPasswordVerifyViewController.h"
#include "SDK/customViews/textLimits/QRBTextFieldWithSeparator.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "account/AccountLook.h"
#include "account/QZChangeLoginAccountViewController.h"
#include "account/QZChangePassWordViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"

namespace passwordverify {

// Once this returns, the root view is what keeps the label and field alive, because setOutlets
// stores weak pointers; a view left out of root would vanish and its getter would return null.
std::shared_ptr<platform::Responder> buildInterface(platform::Responder* owner)
{
    auto* screen = dynamic_cast<QZPasswordVerifyViewController*>(owner);
    if (!screen)
        return nullptr;
    const auto bounds = platform::MainScreen::bounds();
    const double width = bounds.width();
    auto root = std::make_shared<platform::View>(bounds);
    root->setBackgroundColor(platform::Color::whiteColor());
    auto account = std::make_shared<platform::Label>(platform::Rect(20, 20, width - 40, 24));
    account->setAccessibilityIdentifier("QZPasswordVerifyViewController.account");
    auto password = accountField(platform::Rect(20, 60, width - 40, 40), "请输入当前密码", "QZPasswordVerifyViewController.password");
    password->setSecureTextEntry(true);
    auto next = accountButton(platform::Rect(20, 120, width - 40, 44), "下一步", "QZPasswordVerifyViewController.next");
    // The button lives in the screen's own view, so a strong pointer in its handler would keep the
    // screen alive for good.
    std::weak_ptr<QZPasswordVerifyViewController> weak =
        std::static_pointer_cast<QZPasswordVerifyViewController>(screen->sharedFromThis());
    next->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto strong = weak.lock())
            strong->next();
    });
    root->addSubview(account);
    root->addSubview(password);
    root->addSubview(next);
    screen->setOutlets(password, account);
    return root;
}

} // namespace passwordverify

QZPasswordVerifyViewController::QZPasswordVerifyViewController()
    : ViewController(kInterfaceName)
{
    if (!platform::InterfaceRegistry::hasBuilder(kInterfaceName))
        platform::InterfaceRegistry::registerBuilder(kInterfaceName, passwordverify::buildInterface);
}

QZPasswordVerifyViewController::~QZPasswordVerifyViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void QZPasswordVerifyViewController::setOutlets(std::shared_ptr<platform::TextField> password,
                                                std::shared_ptr<platform::Label> loginIDLabel)
{
    password_ = password;
    loginIDLabel_ = loginIDLabel;
}

void QZPasswordVerifyViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle("验证密码");
}

void QZPasswordVerifyViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    showLoginAccount();
    // A change of the login mobile lands while this screen shows again.
    std::weak_ptr<QZPasswordVerifyViewController> weak = std::static_pointer_cast<QZPasswordVerifyViewController>(sharedFromThis());
    auto& center = platform::NotificationCenter::defaultCenter();
    // Removing first keeps a single observer if the screen appears again without a disappearance
    // in between.
    center.removeObserver(this, kProfileChanged);
    center.addObserver(this, kProfileChanged, [weak](const platform::Notification&) {
        if (auto self = weak.lock())
            self->showLoginAccount();
    });
}

void QZPasswordVerifyViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    platform::NotificationCenter::defaultCenter().removeObserver(this, kProfileChanged);
}

// Runs on every appearance and on each profile change while visible, so text already typed is
// cleared then too.
void QZPasswordVerifyViewController::showLoginAccount()
{
    if (auto label = loginIDLabel())
        label->setText(QZUser::currentUser().loginAccount());
    if (auto field = password())
        field->setText("");
}

void QZPasswordVerifyViewController::next()
{
    auto field = password();
    const std::string typed = field ? field->text() : std::string();
    if (typed.empty()) {
        AlertBox::showMessage("密码不能为空", 2);
        return;
    }
    // The server alone judges the password; nothing here compares it.
    auto shown = view();
    showHudInView(shown);
    // Keeps the screen alive until the answer arrives, so the callback can use it without a check.
    auto self = std::static_pointer_cast<QZPasswordVerifyViewController>(sharedFromThis());
    apiRequest("user/passwordauth", ApiRequestMethod::POST, { { "password", typed } },
        [self, shown, typed](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            hideHudInView(shown);
            // An empty object, empty array, null or discarded value counts as no answer; any other
            // value counts as filled, even a bare 0 or false.
            const bool filled = (data.is_object() || data.is_array()) ? !data.empty() : !(data.is_null() || data.is_discarded());
            // A result of 0, as text or number, is a refusal: {"result":"0"} and {"result":0}
            // fail, while {"result":1} passes if no message came with it.
            const bool refused = data.is_object() && data.contains("result")
                && ((data["result"].is_string() && data["result"] == "0") || (data["result"].is_number() && data["result"] == 0));
            if (filled && !refused && !message) {
                self->passed(typed);
                return;
            }
            AlertBox::showMessage(message.value_or(""), 2);
            if (auto input = self->password())
                input->setText("");
        });
}

void QZPasswordVerifyViewController::passed(const std::string& typed)
{
    // The screen may have left its navigation stack while the request was out; an accepted answer
    // then opens nothing.
    auto navigation = navigationController();
    if (!navigation)
        return;
    std::shared_ptr<platform::ViewController> target;
    // Any value other than kChangeLoginAccount, an empty one included, leads to the password
    // change, and only that screen receives the typed password.
    if (toWhichVC == kChangeLoginAccount) {
        target = std::make_shared<QZChangeLoginAccountViewController>();
    } else {
        auto change = std::make_shared<QZChangePassWordViewController>();
        change->password = typed;
        target = change;
    }
    // Edits a copy of the stack and installs it in one step. With this screen on top, [A, verify]
    // becomes [A, change], so going back from the change screen skips the password check.
    auto stack = navigation->viewControllers();
    if (!stack.empty())
        stack.pop_back();
    stack.push_back(target);
    navigation->setViewControllers(stack, true);
}

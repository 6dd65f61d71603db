/*
 * Builds and runs the screen on which the current user types a new password twice. The interface
 * builder creates the fields, points the button at the confirm method and hands the fields to the
 * screen, which keeps weak references to them. Confirming runs the local checks in a fixed order,
 * puts up a progress view and posts the old and new passwords in one request. The old password has
 * to be in the public member before the button is tapped; while it is empty no request goes out.
 */
#include "account/QZChangePassWordViewController.h"
#include "SDK/customViews/textLimits/QRBTextFieldWithSeparator.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/FormatScreenFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "account/AccountLook.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"

namespace changepassword {

// Serves the emptiness checks alone; the password itself is compared and sent untrimmed.
std::string trimmed(const std::string& text)
{
    const char* space = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return {};
    // For a blank, "ab" and a line break, first is 1 and the last kept character is at 2, so 2 - 1
    // + 1 = 2 characters remain.
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::shared_ptr<platform::Responder> buildInterface(platform::Responder* owner)
{
    // The owner arrives as a general Responder; one of another class gets no interface.
    auto* screen = dynamic_cast<QZChangePassWordViewController*>(owner);
    if (!screen)
        return nullptr;
    const auto bounds = platform::MainScreen::bounds();
    const double width = bounds.width();
    // A Control rather than a plain View, because the background needs a target for the tap that
    // ends editing.
    auto root = std::make_shared<platform::Control>(bounds);
    root->setBackgroundColor(platform::Color::whiteColor());
    auto account = std::make_shared<platform::Label>(platform::Rect(20, 20, width - 40, 24));
    account->setAccessibilityIdentifier("QZChangePassWordViewController.account");
    auto input = accountField(platform::Rect(20, 60, width - 40, 40), "请输入新密码", "QZChangePassWordViewController.new");
    auto repeat = accountField(platform::Rect(20, 110, width - 40, 40), "请重复新密码", "QZChangePassWordViewController.repeat");
    input->setSecureTextEntry(true);
    repeat->setSecureTextEntry(true);
    auto confirm = accountButton(platform::Rect(20, 170, width - 40, 44), "确定", "QZChangePassWordViewController.confirm");
    // The button is part of the screen's own view, so a strong pointer in its handler would keep
    // the screen alive through itself.
    std::weak_ptr<QZChangePassWordViewController> weak =
        std::static_pointer_cast<QZChangePassWordViewController>(screen->sharedFromThis());
    confirm->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto strong = weak.lock())
            strong->confirmChangePssWord();
    });
    // Usage: a start on each field is counted, whatever comes of it.
    input->addTarget(platform::ControlEvent::EditingDidBegin, [](platform::Control&) { trackEvent("M10034"); });
    repeat->addTarget(platform::ControlEvent::EditingDidBegin, [](platform::Control&) { trackEvent("M10035"); });
    // The handler lives in root, which already owns both fields as subviews, so it looks them up
    // weakly and skips one that is gone.
    std::weak_ptr<platform::TextField> weakInput = input, weakRepeat = repeat;
    root->addTarget(platform::ControlEvent::TouchUpInside, [weakInput, weakRepeat](platform::Control&) {
        for (const auto& field : { weakInput.lock(), weakRepeat.lock() })
            if (field)
                field->resignFirstResponder();
    });
    for (const auto& v : std::initializer_list<std::shared_ptr<platform::View>> { account, input, repeat, confirm })
        root->addSubview(v);
    // The screen holds these weakly. They must be subviews of root before the local pointers go,
    // or the outlets would be empty afterwards.
    screen->setOutlets(input, repeat, account);
    return root;
}

} // namespace changepassword

QZChangePassWordViewController::QZChangePassWordViewController()
    : QZViewController(kInterfaceName)
{
    // The check lets the first screen of this class register the builder and later ones reuse it.
    if (!platform::InterfaceRegistry::hasBuilder(kInterfaceName))
        platform::InterfaceRegistry::registerBuilder(kInterfaceName, changepassword::buildInterface);
}

void QZChangePassWordViewController::setOutlets(std::shared_ptr<platform::TextField> input,
                                                std::shared_ptr<platform::TextField> repeat,
                                                std::shared_ptr<platform::Label> loginAccountLabel)
{
    psswordInput_ = input;
    repeatPsswordInput_ = repeat;
    loginAccountLabel_ = loginAccountLabel;
}

void QZChangePassWordViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    setTitle("修改密码");
    if (auto label = loginAccountLabel())
        label->setText("登录账号      " + QZUser::currentUser().loginAccount());
}

void QZChangePassWordViewController::viewDidAppear(bool animated)
{
    QZViewController::viewDidAppear(animated);
    // Only a screen in the window can present the notice.
    if (companiesNoticeShown_)
        return;
    // Set before the count is looked at, so a first appearance with fewer than two companies uses
    // up the notice too.
    companiesNoticeShown_ = true;
    const auto companies = QZUser::currentUser().companyCount();
    if (companies >= 2) {
        auto alert = platform::AlertController::create("提示", "你加入的" + std::to_string(companies) + "家公司将使用新密码登录",
                                                       platform::AlertControllerStyle::Alert);
        alert->addAction(platform::AlertAction::create("我知道了", platform::AlertActionStyle::Cancel));
        presentViewController(alert, true);
    }
}

// A failed check returns before the progress view goes up, so there is nothing to undo, and the
// first failure decides which message is seen.
void QZChangePassWordViewController::confirmChangePssWord()
{
    trackEvent("M10036");
    auto input = psswordInput();
    auto repeat = repeatPsswordInput();
    const std::string fresh = input ? input->text() : std::string();
    const std::string again = repeat ? repeat->text() : std::string();
    // Three blanks count as nothing typed, while a blank beside other characters stays part of the
    // password.
    if (changepassword::trimmed(fresh).empty()) {
        AlertBox::showMessage("请输入新密码", 2);
        return;
    }
    if (changepassword::trimmed(again).empty()) {
        AlertBox::showMessage("请重复新密码", 2);
        return;
    }
    if (fresh != again) {
        AlertBox::showMessage("两次输入密码不一致", 2);
        return;
    }
    // One entry is enough here, since both are known to be equal by now.
    if (!validatePassword(fresh))
        return;
    if (password.empty())
        return;
    if (fresh == password) {
        AlertBox::showMessage("新旧密码不应相同，请重新输入", 2);
        return;
    }
    // Kept in a variable so that the answer takes the progress off the same view that got it.
    auto shown = view();
    showHudInView(shown);
    // The request holds the screen strongly, so it is still there for the answer even if the user
    // has left it.
    auto self = std::static_pointer_cast<QZChangePassWordViewController>(sharedFromThis());
    apiRequest("profile/password", ApiRequestMethod::POST, { { "oldPassword", password }, { "newPassword", fresh } },
        [self, shown](const Json&, const std::optional<std::string>& message, const std::optional<std::string>& status) {
            hideHudInView(shown);
            // A missing status compares unequal to "0" and takes the failure path, which leaves
            // the screen open for another try.
            if (status == "0") {
                AlertBox::showMessage("密码已修改", 2);
                if (auto navigation = self->navigationController())
                    navigation->popViewController(true);
                return;
            }
            AlertBox::showMessage(message.value_or(""), 2);
        });
}

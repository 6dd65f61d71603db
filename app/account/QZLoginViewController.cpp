/*
 * Runs the login screen, from its form through the request to the choice of a company. A tap on
 * login checks the input, may warn about low storage, and then sends the request either directly
 * or, with the Pellor skin, through a proxy followed by a profile request. Both routes meet in
 * loginCompletion, which stores the user and goes on according to the number of companies. A busy
 * flag spans this whole path, so any new way out of it has to call finishLogin. The rest of the
 * code places the form and moves it out of the keyboard's way.
 */
#include "account/QZLoginViewController.h"
#include "account/AccountFormInput.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "LaunchOptions.h"
#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QRBSkinManager.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/StoredValues.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/QZChangeEnvironmentTableViewController.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/StringBase64.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/textLimits/QRBTextFieldWithSeparator.h"
#include "account/AccountLook.h"
#include "account/ResetPasswordVC.h"
#include "account/SelectCompanyVC.h"
#include "baseViewController/AlertViewHelper.h"
#include "baseViewController/NavigationAddition.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Label.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/Font.h"
#include "platform/net/UrlOrigin.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"

namespace loginscreen {

// One value for the whole process, not per screen. It is false at start and is read by
// isAcceptableLoginProxy.
bool allowsLoopbackHttpProxy = false;

// For a tab, a blank, "ab" and a blank, first is 2 and the last kept character is at 3, so two
// characters remain. Line breaks are not removed here; isPlausibleLoginName refuses them later.
std::string trimmedOfBlanksAndTabs(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Printable ASCII without blanks: what mobile numbers, account names and
// e-mail addresses are made of.
bool isPlausibleLoginName(const std::string& name)
{
    // The size is in bytes, which equals the number of characters for names that also pass the
    // loop below.
    if (name.size() > QZLoginViewController::kMaxLoginNameLength)
        return false;
    // The blank (0x20) and delete (0x7f) are refused, "@" (0x40) passes, and the bytes of a
    // Chinese character are 0x80 or more and fail. An empty name passes, so the caller has to deal
    // with it first.
    for (unsigned char c : name)
        if (c <= 0x20 || c >= 0x7f)
            return false;
    return true;
}

bool isLoopbackHost(const std::string& host)
{
    // Whole names are compared, so a longer host that merely starts with "localhost" does not
    // match. The IPv6 address is accepted with and without its brackets.
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]" || host == "::1";
}

std::shared_ptr<platform::Button> linkButton(platform::Rect frame, const std::string& title, const std::string& identifier)
{
    auto button = std::make_shared<platform::Button>(frame);
    button->setTitle(title);
    button->setTitleColor(accountColor(kAccountBlue));
    button->titleLabel()->setFont(platform::Font::systemFont(13));
    button->setAccessibilityIdentifier(identifier);
    return button;
}

std::shared_ptr<platform::Responder> buildInterface(platform::Responder* owner)
{
    auto* screen = dynamic_cast<QZLoginViewController*>(owner);
    if (!screen)
        return nullptr;
    const auto bounds = platform::MainScreen::bounds();
    const double width = bounds.width();
    // A Control, so that a tap beside the fields can be caught and put the keyboard away.
    auto root = std::make_shared<platform::Control>(bounds);
    root->setBackgroundColor(platform::Color::whiteColor());
    // The board holds the logo and the form; the keyboard moves it up.
    auto board = std::make_shared<platform::View>(platform::Rect(0, 0, width, 400));
    auto logo = std::make_shared<platform::ImageView>(platform::Rect((width - 200) / 2, 55, 200, 65));
    logo->setImage(bundleImage("login_logo"));
    logo->setContentMode(platform::ContentMode::ScaleAspectFit);
    logo->setUserInteractionEnabled(true);
    logo->setAccessibilityIdentifier("QZLoginViewController.logo");
    // These heights match what applyLayout works out on taller screens: 55 + 65 + 30 = 150 here,
    // then 210, 280 and 335 for the items below.
    auto username = accountField(platform::Rect(30, 150, width - 60, 40), "手机号/账号", "QZLoginViewController.username");
    username->setKeyboardType(platform::KeyboardType::EmailAddress);
    username->setReturnKeyType(platform::ReturnKeyType::Next);
    auto password = accountField(platform::Rect(30, 210, width - 60, 40), "密码", "QZLoginViewController.password");
    password->setSecureTextEntry(true);
    password->setReturnKeyType(platform::ReturnKeyType::Go);
    auto login = accountButton(platform::Rect(30, 280, width - 60, 45), "登录", "QZLoginViewController.login");
    // As wide as its title, so that it ends where the fields end.
    auto forget = linkButton(platform::Rect(width - 94, 335, 64, 24), "忘记密码?", "QZLoginViewController.forget");
    for (const auto& v : std::initializer_list<std::shared_ptr<platform::View>> { logo, username, password, login, forget })
        board->addSubview(v);
    root->addSubview(board);
    // The links at the bottom are placed on root instead of the board, so they stay put when the
    // keyboard moves the form. On a width of 320 this one spans 20 to 160 and the hotline 160 to
    // 300.
    auto site = linkButton(platform::Rect(20, bounds.height() - 110, (width - 40) / 2, 24), "官方网站",
        "QZLoginViewController.site");
    auto hotline = linkButton(platform::Rect(width / 2, bounds.height() - 110, (width - 40) / 2, 24),
        std::string("客服热线 ") + QZLoginViewController::kHotline, "QZLoginViewController.hotline");
    auto environment = linkButton(platform::Rect((width - 120) / 2, bounds.height() - 84, 120, 20), "切换服务器",
        "QZLoginViewController.environment");
    environment->setTitleColor(accountColor(kAccountDisabledTitle));
    root->addSubview(site);
    root->addSubview(hotline);
    root->addSubview(environment);

    std::weak_ptr<QZLoginViewController> weak = std::static_pointer_cast<QZLoginViewController>(screen->sharedFromThis());
    // Turns a method of the screen into a button handler. It passes on the weak pointer, because
    // the buttons belong to the screen's own view.
    auto act = [weak](void (QZLoginViewController::*action)()) { return accountform::screenAction(weak, action); };
    login->addTarget(platform::ControlEvent::TouchUpInside, act(&QZLoginViewController::onLogin));
    forget->addTarget(platform::ControlEvent::TouchUpInside, act(&QZLoginViewController::onForgetPassword));
    site->addTarget(platform::ControlEvent::TouchUpInside, act(&QZLoginViewController::go2OfficialPage));
    hotline->addTarget(platform::ControlEvent::TouchUpInside, act(&QZLoginViewController::makeAHotlineCall));
    environment->addTarget(platform::ControlEvent::TouchUpInside, act(&QZLoginViewController::showEnvEdit));
    root->addTarget(platform::ControlEvent::TouchUpInside, act(&QZLoginViewController::dismissKeyboard));
    // The logo goes in twice: as the image that applyLayout places and as the view that takes the
    // five taps. The list is positional and must keep the order of the fields in Outlets.
    screen->setOutlets({ username, password, board, logo, login, forget, logo });
    return root;
}

} // namespace loginscreen

std::string QZLoginViewController::pellorLoginProxyURL()
{
    // A stored address takes precedence over the built-in one, and an empty stored one counts as
    // missing. Nothing is checked here; sendThroughProxy does that before use.
    const auto stored = platform::UserDefaults::standard().stringForKey(kPellorLoginProxyKey);
    return stored && !stored->empty() ? *stored : std::string(kDefaultPellorLoginProxy);
}

bool QZLoginViewController::isAcceptableLoginProxy(const std::string& url)
{
    if (!isPlainWebAddress(url))
        return false;
    const auto origin = platform::UrlOrigin::of(url);
    if (!origin || origin->host.empty())
        return false;
    // With https any host will do. Plain http needs both the testing switch and a loopback host,
    // so with the switch off it is refused even for localhost.
    if (origin->scheme == "https")
        return true;
    return origin->scheme == "http" && loginscreen::allowsLoopbackHttpProxy && loginscreen::isLoopbackHost(origin->host);
}

void QZLoginViewController::setAllowsLoopbackHttpProxyForTesting(bool allow)
{
    // Stays in force for later screens as well, until it is called again with false.
    loginscreen::allowsLoopbackHttpProxy = allow;
}

QZLoginViewController::QZLoginViewController()
    : QZViewController(kInterfaceName)
{
    if (!platform::InterfaceRegistry::hasBuilder(kInterfaceName))
        platform::InterfaceRegistry::registerBuilder(kInterfaceName, loginscreen::buildInterface);
}

QZLoginViewController::~QZLoginViewController()
{
    // The keyboard handlers capture a bare this, so they must be gone before the object is.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// The builder calls this while the view is made, so viewDidLoad already finds the outlets in
// place.
void QZLoginViewController::setOutlets(const Outlets& outlets)
{
    username_ = outlets.username;
    password_ = outlets.password;
    board_ = outlets.board;
    logo_ = outlets.logo;
    login_ = outlets.login;
    forgetPassword_ = outlets.forgetPassword;
    clickView_ = outlets.clickView;
}

void QZLoginViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    attachBackButtonTitle(*this, "取消");
    setTitle("登录");
    // A screen 480 high gets tighter spacing: the form starts at 20 + 50 + 20 = 90 instead of 55 +
    // 65 + 30 = 150, which wins 60 for the space below.
    if (platform::MainScreen::bounds().height() == 480) {
        logoTop_ = 20;
        logoBottom_ = 20;
        logoHeight_ = 50;
        loginButtonHeight_ = 36;
    } else {
        logoTop_ = 55;
        logoBottom_ = 30;
        logoHeight_ = 65;
        loginButtonHeight_ = 45;
    }
    // Must follow the values above, which it turns into frames.
    applyLayout();
    // The same condition sends the login through the proxy in sendLogin.
    if (auto forget = forgetPasswordButton(); forget && QRBSkinManager::shareInstance().shouldSupportPellor())
        forget->setHidden(true);
    auto self = std::static_pointer_cast<QZLoginViewController>(sharedFromThis());
    for (const auto& field : { username_, password_ })
        if (field)
            field->setDelegate(std::weak_ptr<platform::TextFieldDelegate>(self));
    // Written by loginCompletion after an accepted login, so the user finds the last name filled
    // in.
    const auto last = platform::UserDefaults::standard().stringForKey(kLastUserNameKey);
    if (last && !last->empty() && username_) {
        username_->setText(*last);
        if (password_)
            password_->setText("");
    }
    if (auto click = clickView()) {
        // The recogniser hangs on a view of this screen; a weak pointer keeps it from holding the
        // screen in turn.
        auto taps = std::make_shared<platform::TapGestureRecognizer>([weak = std::weak_ptr(self)](platform::GestureRecognizer&) {
            if (auto strong = weak.lock())
                strong->onClickInternalVersion();
        });
        taps->setNumberOfTapsRequired(5);
        click->addGestureRecognizer(taps);
    }
}

// The interface's constraints, played as frames: the logo's spaces and
// height, the form below it, the board's offset.
void QZLoginViewController::applyLayout()
{
    if (auto logo = logo_.lock()) {
        auto frame = logo->frame();
        frame.origin.y = logoTop_;
        frame.size.height = logoHeight_;
        logo->setFrame(frame);
    }
    // Runs down the form as the top of the next item. With the larger values it is 150 for the
    // name, 210 for the password, 280 for the button and 335 for the link; with the smaller ones
    // 90, 150, 220 and 266.
    double y = logoTop_ + logoHeight_ + logoBottom_;
    for (const auto& field : { username_, password_ }) {
        // A missing field takes up no room: the fields after it move up by 60.
        if (!field)
            continue;
        auto frame = field->frame();
        frame.origin.y = y;
        field->setFrame(frame);
        y += 60;
    }
    y += 10;
    if (auto login = login_.lock()) {
        auto frame = login->frame();
        frame.origin.y = y;
        frame.size.height = loginButtonHeight_;
        login->setFrame(frame);
        // The button's height counts in here, so the link keeps its distance of 10 whether the
        // button is 36 or 45 high.
        y += loginButtonHeight_ + 10;
    }
    if (auto forget = forgetPasswordButton()) {
        auto frame = forget->frame();
        frame.origin.y = y;
        forget->setFrame(frame);
    }
    // The other frames are relative to the board, so shifting the board alone carries the whole
    // form along.
    if (auto board = board_.lock()) {
        auto frame = board->frame();
        frame.origin.y = loginBoardTop_;
        board->setFrame(frame);
    }
}

void QZLoginViewController::moveBoard(double target, double duration)
{
    // Stored before the animation, because applyLayout reads it, and so do the keyboard handlers
    // when they decide whether a move is needed.
    loginBoardTop_ = target;
    platform::View::animate(duration, [this] { applyLayout(); });
}

void QZLoginViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    auto& center = platform::NotificationCenter::defaultCenter();
    // Appearing twice without disappearing in between would otherwise register the handlers a
    // second time.
    center.removeObserver(this);
    center.addObserver(this, platform::kKeyboardWillShowNotification, [this](const platform::Notification& n) {
        // A keyboard that covers nothing (the computer's own) hides no field:
        // the form stays where the user sees it.
        if (platform::Keyboard::endFrame(n).size.height <= 0)
            return;
        // Measured inside the board, so it does not change when the board has already moved. A
        // name field at 150 gives a target of 15 - 150 = -135, which puts that field 15 below the
        // top; at 90 the target is -75.
        const double fieldTop = username_ ? username_->frame().origin.y : 0;
        const double target = 15 - fieldTop;
        // The notification can come again while the keyboard is up, for instance when its height
        // changes; a board already in place is not animated anew.
        if (std::fabs(loginBoardTop_ - target) >= 1)
            moveBoard(target, platform::Keyboard::animationDuration(n));
    });
    center.addObserver(this, platform::kKeyboardWillHideNotification, [this](const platform::Notification& n) {
        // A board that never moved stays at 0 and needs no animation.
        if (std::fabs(loginBoardTop_) >= 1)
            moveBoard(0, platform::Keyboard::animationDuration(n));
    });
}

void QZLoginViewController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    // From here on the keyboard of another screen no longer moves this form.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void QZLoginViewController::onLogin()
{
    // One request at a time: taps while one is under way (or the storage
    // warning is up) send nothing more.
    if (loggingIn_ || !username_ || !password_)
        return;
    // The trimmed name is written back, so the user sees what is sent. The password is taken
    // exactly as typed, blanks included.
    const std::string trimmed = loginscreen::trimmedOfBlanksAndTabs(username_->text());
    username_->setText(trimmed);
    if (trimmed.empty()) {
        showAlertWithTitle("提示", kEmptyNameText, "确定");
        return;
    }
    const std::string typedPassword = password_->text();
    if (typedPassword.empty()) {
        showAlertWithTitle("提示", kEmptyPasswordText, "确定");
        return;
    }
    // Comes after the two empty checks, so an empty name gets its own message instead of passing
    // this one unnoticed.
    if (!loginscreen::isPlausibleLoginName(trimmed)) {
        showAlertWithTitle("提示", kBadNameText, "确定");
        return;
    }
    const Json params = loginRequestParams(trimmed, typedPassword);
    // Read back from the parameters, so the name remembered later is the one that was sent.
    const std::string username = jsonStringAtPath(params, "username");
    // Set after the last check that can refuse the input, so a refusal leaves the button usable.
    // It stays set through the warning and the requests until finishLogin runs.
    loggingIn_ = true;
    // The callbacks hold the screen strongly from here on, so it is still there when the answer
    // arrives.
    auto self = std::static_pointer_cast<QZLoginViewController>(sharedFromThis());
    // The loading indicator covers the whole window, alerts included: it
    // goes up once the storage warning, if any, was answered.
    warnLowDiskSpaceIfNeeded([self, params, typedPassword, username] {
        showGlobalLoading();
        self->sendLogin(params, typedPassword, username);
    });
}

// Calls the continuation once on each path: at once when there is room or the warning is silenced,
// after either button, or directly when no screen can show the alert.
void QZLoginViewController::warnLowDiskSpaceIfNeeded(std::function<void()> continuation)
{
    // The choice is kept in the user's key/value table as the product keeps
    // it; before anyone signed in that table is closed, so the device's
    // defaults keep it as well.
    const Json device = userDefault(kNoNeedWarningDiskSpaceKey, 0);
    // One non-zero value in either place is enough. The device value counts only as an integer;
    // any other type is treated as not silenced.
    const bool silenced = cachedInt(kNoNeedWarningDiskSpaceKey, 0) != 0
        || (device.is_number_integer() && device.get<int>() != 0);
    // Exactly kLowDiskSpaceBytes free still brings the warning, since the comparison is strict.
    if (platform::Sandbox::freeSpace() > kLowDiskSpaceBytes || silenced) {
        continuation();
        return;
    }
    auto alert = platform::AlertController::create("提示", kLowDiskSpaceText, platform::AlertControllerStyle::Alert);
    // Closing the warning carries on with the login as well; the two buttons differ only in
    // whether the warning comes back.
    alert->addAction(platform::AlertAction::create("知道了", platform::AlertActionStyle::Cancel,
        [continuation](platform::AlertAction&) { continuation(); }));
    alert->addAction(platform::AlertAction::create("不再提示", platform::AlertActionStyle::Default,
        [continuation](platform::AlertAction&) {
            setCachedInt(kNoNeedWarningDiskSpaceKey, 1);
            setUserDefault(kNoNeedWarningDiskSpaceKey, 1);
            continuation();
        }));
    // Without a screen to present on, nobody could answer the alert, and the busy flag would block
    // later taps. So the login simply goes on.
    if (auto top = topMostViewController())
        top->presentViewController(alert, true);
    else
        continuation();
}

void QZLoginViewController::sendLogin(const Json& params, const std::string& typedPassword, const std::string& username)
{
    // The proxy route replaces the direct request; the two never run for the same tap.
    if (QRBSkinManager::shareInstance().shouldSupportPellor()) {
        sendThroughProxy(params, typedPassword, username);
        return;
    }
    auto self = std::static_pointer_cast<QZLoginViewController>(sharedFromThis());
    apiRequest("profile/login", ApiRequestMethod::POST, params,
        [self, typedPassword, username](const Json& data, const std::optional<std::string>& message,
                                        const std::optional<std::string>&) {
            self->loginCompletion(data, message, typedPassword, username);
        });
}

void QZLoginViewController::sendThroughProxy(const Json& params, const std::string& typedPassword,
                                             const std::string& username)
{
    const std::string proxy = pellorLoginProxyURL();
    // The address can come from the stored settings, so it is checked on each login, before the
    // request with the password is made.
    if (!isAcceptableLoginProxy(proxy)) {
        // The password never leaves over plain HTTP.
        hideGlobalLoading();
        // Frees the button again, since this path does not reach loginCompletion.
        finishLogin();
        showAlertWithTitle("提示", kUnsafeProxyText, "确定");
        return;
    }
    auto self = std::static_pointer_cast<QZLoginViewController>(sharedFromThis());
    // The proxy's full address stands where the direct route passes a path.
    apiRequest(proxy, ApiRequestMethod::POST, params,
        [self, typedPassword, username](const Json& data, const std::optional<std::string>& message,
                                        const std::optional<std::string>&) {
            // Data decides about success here, not the status; an absent or null answer ends the
            // login.
            if (isAbsent(data) || data.is_null()) {
                hideGlobalLoading();
                self->finishLogin();
                showAlertWithTitle("提示", message.value_or(kUnknownErrorMessage), "确定");
                return;
            }
            // Has to come before the profile request, whose own parameters are empty and name no
            // user.
            QZUser::currentUser().setAccessToken(jsonStringAtPath(data, "token"));
            // The loading indicator and the busy flag stay on across both requests;
            // loginCompletion ends them after this second one.
            apiRequest("profile", ApiRequestMethod::GET, Json::object(),
                [self, typedPassword, username](const Json& profile, const std::optional<std::string>& profileMessage,
                                                const std::optional<std::string>&) {
                    self->loginCompletion(profile, profileMessage, typedPassword, username);
                });
        });
}

void QZLoginViewController::finishLogin()
{
    loggingIn_ = false;
}

// The common end of both routes. With the proxy, data is the profile; otherwise it is the login
// answer itself.
void QZLoginViewController::loginCompletion(const Json& data, const std::optional<std::string>& message,
                                            const std::string& typedPassword, const std::string& username)
{
    // First of all, because the indicator would cover the alerts below.
    hideGlobalLoading();
    finishLogin();
    if (isAbsent(data) || data.is_null()) {
        showAlertWithTitle("提示", message.value_or(kUnknownErrorMessage), "确定");
        return;
    }
    if (auto responder = findFirstResponder(view()))
        responder->resignFirstResponder();
    const Json settings = jsonDictionaryAtPath(data, "settings");
    // Saved before the user object is made, so the name is remembered even when the data turns out
    // to be unusable.
    platform::UserDefaults::standard().setString(username, kLastUserNameKey);
    auto user = QZUser::createWithData(data);
    if (!user) {
        showAlertWithTitle("提示", kUnknownErrorMessage, "确定");
        return;
    }
    // Must precede both calls of save below, so that the stored user has it.
    user->setPassword(typedPassword);
    const Json companies = user->allCompanies();
    // Anything but an array counts as no company and takes the single-company path below.
    const std::size_t count = companies.is_array() ? companies.size() : 0;
    // With none or one there is nothing to choose. The user is then saved only after the switch
    // has succeeded, whereas with two or more the user and settings are saved before the choice is
    // shown.
    if (count < 2) {
        SelectCompanyVC::runasWithUserDict(data, [user](bool success) {
            // The stored user carries the typed password.
            if (success)
                user->save();
        });
        return;
    }
    QZUser::saveMySetting(settings);
    user->save();
    presentOnTop(SelectCompanyVC::initWithLastCompany(data, companies));
}

void QZLoginViewController::onForgetPassword()
{
    trackEvent("M10006");
    // Takes over the name as it stands in the field, so the user need not type it again.
    auto recovery = ResetPasswordVC::initWithMobile(username_ ? username_->text() : std::string());
    if (auto navigation = navigationController())
        navigation->pushViewController(recovery, true);
    if (password_)
        password_->setText("");
}

void QZLoginViewController::onClickInternalVersion()
{
    const auto build = localizedString("CFBundleVersion").value_or("");
    const auto version = localizedString("CFBundleShortVersionString").value_or("");
    // Shows both numbers or nothing; half a version would be of little use.
    if (build.empty() || version.empty())
        return;
    AlertBox::showMessage("编译版本:" + build + "\n   版本号:V" + version, 2);
}

void QZLoginViewController::go2OfficialPage()
{
    platform::UrlOpener::shared().openURL(kOfficialSite);
}

void QZLoginViewController::makeAHotlineCall()
{
    std::string digits = kHotline;
    // The remove call moves the kept characters forward and erase cuts off the rest, so "12-34" is
    // dialled as 1234. The constant keeps its hyphens for the link on the screen.
    digits.erase(std::remove(digits.begin(), digits.end(), '-'), digits.end());
    platform::UrlOpener::shared().openURL("tel://" + digits);
}

void QZLoginViewController::dismissKeyboard()
{
    for (const auto& field : { username_, password_ })
        if (field)
            field->resignFirstResponder();
}

void QZLoginViewController::showEnvEdit()
{
    auto switcher = std::make_shared<QZChangeEnvironmentTableViewController>();
    switcher->setOnChangeEnviroment([] { });
    if (auto navigation = navigationController())
        navigation->pushViewController(switcher, true);
}

bool QZLoginViewController::textFieldShouldReturn(platform::TextField& field)
{
    // Compared by address, since both fields share this delegate. It matches the return keys set
    // by the builder: Next moves on to the password, Go starts the login.
    if (username_ && &field == username_.get()) {
        if (password_)
            password_->becomeFirstResponder();
    } else {
        onLogin();
    }
    return true;
}

#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "baseViewController/QZViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TextField.h"

namespace platform {
class Button;
class ImageView;
class View;
}
class QRBTextFieldWithSeparator;

// The sign-in with a login name (mobile number or account) and password:
// posts the credentials, keeps the reply as the user and hands over to the
// organisation decision, or to the choice when the user has several. Warns
// once about low free storage until told not to, keeps the last login name,
// opens the password recovery and the server switch. Laid out by the
// interface "QZLoginViewController". Main thread.
class QZLoginViewController : public QZViewController, public platform::TextFieldDelegate {
public:
    static constexpr const char* kInterfaceName = "QZLoginViewController";
    static constexpr const char* kEmptyNameText = "手机号不能为空!";
    static constexpr const char* kEmptyPasswordText = "密码不能为空!";
    // A login name no account can have (blanks or control characters inside
    // it, characters beyond printable ASCII, more than kMaxLoginNameLength).
    static constexpr const char* kBadNameText = "手机号或账号格式不正确";
    static constexpr std::size_t kMaxLoginNameLength = 64;
    static constexpr const char* kLowDiskSpaceText =
        "当前设备可用容量不足，有可能影响App的正常使用。\n请到\"设置\"→\"通用\"→\"存储空间与iCloud\"中查看容量详情。";
    // At most this many bytes free is low storage (below 200 MiB).
    static constexpr std::uint64_t kLowDiskSpaceBytes = 209715199;
    static constexpr const char* kNoNeedWarningDiskSpaceKey = "noNeedWarningDiskSpace";
    static constexpr const char* kLastUserNameKey = "login_last_user_name";

    // The customer edition's login proxy: the address is the user default
    // kPellorLoginProxyKey, else kDefaultPellorLoginProxy. The password goes
    // there only over https (plain http to a loopback host only while a test
    // allows it).
    static constexpr const char* kPellorLoginProxyKey = "PellorLoginProxyURL";
    static constexpr const char* kDefaultPellorLoginProxy = "https://pellor.quorbel.com/qrb-pellor/api/proxy/loginauth";
    static constexpr const char* kUnsafeProxyText = "登录服务地址不安全，无法登录";
    static std::string pellorLoginProxyURL();
    static bool isAcceptableLoginProxy(const std::string& url);
    static void setAllowsLoopbackHttpProxyForTesting(bool allow);

    // Edition values: the service's web site and hotline.
    static constexpr const char* kOfficialSite = "https://www.quorbel.com/";
    static constexpr const char* kHotline = "400-820-6688";

    QZLoginViewController();
    ~QZLoginViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // --- Actions ---
    void onLogin();
    void onForgetPassword();
    void onClickInternalVersion();
    void go2OfficialPage();
    void makeAHotlineCall();
    void dismissKeyboard();
    void showEnvEdit();

    // Whether a login request is on its way (further taps send nothing).
    bool isLoggingIn() const { return loggingIn_; }

    // --- Layout (what the interface's constraints hold) ---
    double loginBoardTopConstraint() const { return loginBoardTop_; }
    double logoTopConstraint() const { return logoTop_; }
    double logoBottomConstraint() const { return logoBottom_; }
    double logoImageViewHeightConstraint() const { return logoHeight_; }
    double loginButtonHeightConstraint() const { return loginButtonHeight_; }

    // --- Outlets ---
    std::shared_ptr<QRBTextFieldWithSeparator> usernameTextField() const { return username_; }
    std::shared_ptr<QRBTextFieldWithSeparator> passwordTextField() const { return password_; }
    std::shared_ptr<platform::Button> forgetPasswordButton() const { return forgetPassword_.lock(); }
    std::shared_ptr<platform::View> clickView() const { return clickView_.lock(); }
    struct Outlets {
        std::shared_ptr<QRBTextFieldWithSeparator> username;
        std::shared_ptr<QRBTextFieldWithSeparator> password;
        std::shared_ptr<platform::View> board;
        std::shared_ptr<platform::ImageView> logo;
        std::shared_ptr<platform::Button> login;
        std::shared_ptr<platform::Button> forgetPassword;
        std::shared_ptr<platform::View> clickView;
    };
    void setOutlets(const Outlets& outlets);

    bool textFieldShouldReturn(platform::TextField& field) override;

private:
    void warnLowDiskSpaceIfNeeded(std::function<void()> continuation);
    void sendLogin(const Json& params, const std::string& typedPassword, const std::string& username);
    void sendThroughProxy(const Json& params, const std::string& typedPassword, const std::string& username);
    void loginCompletion(const Json& data, const std::optional<std::string>& message,
                         const std::string& typedPassword, const std::string& username);
    void finishLogin();
    void applyLayout();
    void moveBoard(double target, double duration);

    std::shared_ptr<QRBTextFieldWithSeparator> username_;
    std::shared_ptr<QRBTextFieldWithSeparator> password_;
    std::weak_ptr<platform::View> board_;
    std::weak_ptr<platform::ImageView> logo_;
    std::weak_ptr<platform::Button> login_;
    std::weak_ptr<platform::Button> forgetPassword_;
    std::weak_ptr<platform::View> clickView_;
    double loginBoardTop_ = 0;
    double logoTop_ = 55;
    double logoBottom_ = 30;
    double logoHeight_ = 65;
    double loginButtonHeight_ = 45;
    bool loggingIn_ = false;
};

#pragma once
#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

namespace platform {
class Button;
class Label;
class TextField;
}

// Asks for the current password before the login mobile or the password is
// changed. The server checks it; on success this screen is replaced in the
// stack by the change screen. The typed password is handed on in memory
// only, never logged or stored. Main thread.
class QZPasswordVerifyViewController : public platform::ViewController {
public:
    static constexpr const char* kInterfaceName = "QZPasswordVerifyViewController";
    static constexpr const char* kChangeLoginAccount = "changeLoginAccount";
    static constexpr const char* kChangePassword = "changePassword";

    QZPasswordVerifyViewController();
    ~QZPasswordVerifyViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void next();

    std::string toWhichVC;
    std::shared_ptr<platform::TextField> password() const { return password_.lock(); }
    std::shared_ptr<platform::Label> loginIDLabel() const { return loginIDLabel_.lock(); }
    void setOutlets(std::shared_ptr<platform::TextField> password, std::shared_ptr<platform::Label> loginIDLabel);

private:
    // The current login account in its label, the password field emptied.
    void showLoginAccount();
    void passed(const std::string& typed);

    std::weak_ptr<platform::TextField> password_;
    std::weak_ptr<platform::Label> loginIDLabel_;
};

#pragma once
#include <memory>
#include <string>

#include "baseViewController/QZViewController.h"

namespace platform {
class Label;
class TextField;
}

// A new password, typed twice, sent together with the old one the re-entry
// screen confirmed. Neither password is logged or stored; the stored user
// record stays as it is. Main thread.
class QZChangePassWordViewController : public QZViewController {
public:
    static constexpr const char* kInterfaceName = "QZChangePassWordViewController";

    QZChangePassWordViewController();

    void viewDidLoad() override;
    // Once: the notice that the other companies sign in with the new password.
    void viewDidAppear(bool animated) override;

    void confirmChangePssWord();

    // The old password confirmed on the re-entry screen.
    std::string password;
    std::shared_ptr<platform::TextField> psswordInput() const { return psswordInput_.lock(); }
    std::shared_ptr<platform::TextField> repeatPsswordInput() const { return repeatPsswordInput_.lock(); }
    std::shared_ptr<platform::Label> loginAccountLabel() const { return loginAccountLabel_.lock(); }
    void setOutlets(std::shared_ptr<platform::TextField> input, std::shared_ptr<platform::TextField> repeat,
                    std::shared_ptr<platform::Label> loginAccountLabel);

private:
    std::weak_ptr<platform::TextField> psswordInput_;
    std::weak_ptr<platform::TextField> repeatPsswordInput_;
    std::weak_ptr<platform::Label> loginAccountLabel_;
    bool companiesNoticeShown_ = false;
};

#pragma once
#include <memory>
#include <string>

#include "baseViewController/QZViewController.h"

namespace platform {
class AlertController;
class Label;
class View;
}

// The version, two support numbers to call, and a hidden door to the
// developer tools: five taps on the logo area show the build number, or on
// the test servers ask for the developer password. Main thread.
class QRBAboutViewController : public QZViewController {
public:
    static constexpr const char* kInterfaceName = "QRBAboutViewController";
    static constexpr const char* kCompactInterfaceName = "QRBAboutViewControllerIphone4";
    // The same service hotline as the login screen's, in digits.
    static constexpr const char* kHotline = "4008206688";
    static constexpr const char* kSupportMobile = "13911112222";
    // The developer password is known only by its MD5 digest: the user
    // default kDeveloperDigestKey (32 hexadecimal characters), else
    // kDeveloperDigest.
    static constexpr const char* kDeveloperDigestKey = "DeveloperPasswordMD5";
    static constexpr const char* kDeveloperDigest = "69db88a42b5c15827ae1f92ce92f3f6e";
    static std::string developerDigest();

    QRBAboutViewController();

    // Screens under 568 points tall get the compact layout.
    static std::string interfaceNameForScreen();

    void viewDidLoad() override;

    void phone1();
    void phone2();
    // The five taps.
    void clickViewTapped();
    // The password prompt's buttons: 0 cancel, 1 confirm.
    void alertViewClickedButtonAtIndex(platform::AlertController& alert, int index);

    std::shared_ptr<platform::Label> versionLabel() const { return versionLabel_.lock(); }
    std::shared_ptr<platform::View> clickView() const { return clickView_.lock(); }
    void setOutlets(std::shared_ptr<platform::Label> versionLabel, std::shared_ptr<platform::View> clickView);

private:
    std::weak_ptr<platform::Label> versionLabel_;
    std::weak_ptr<platform::View> clickView_;
};

#pragma once
#include <memory>

#include "platform/ui/ViewController.h"

namespace platform {
class ImageView;
}

// The end of the password recovery: says the password was reset and leads
// back to the sign-in. Laid out by the interface of its own name. Main
// thread.
class QRBChangePasswordSuccessedVCViewController : public platform::ViewController {
public:
    static constexpr const char* kInterfaceName = "QRBChangePasswordSuccessedVCViewController";

    QRBChangePasswordSuccessedVCViewController();

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    void backToLoginPage();

    // The picture's distance from the top: 80, or 53 on a 480-point screen.
    double layerImageTop() const { return layerImageTop_; }
    void setPicture(std::shared_ptr<platform::ImageView> picture) { picture_ = picture; }

private:
    double layerImageTop_ = 80;
    std::weak_ptr<platform::ImageView> picture_;
    bool closed_ = false;
};

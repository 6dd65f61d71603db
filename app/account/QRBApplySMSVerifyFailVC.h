#pragma once
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

namespace platform {
class Label;
class LayoutConstraint;
}

// The page shown when the SMS verification of a registration or password
// recovery fails: the failure and the service hotline. Main thread only.
class QRBApplySMSVerifyFailVC : public platform::ViewController {
public:
    static constexpr const char* kNibName = "QRBApplySMSVerifyFailVC";
    // The edition's service hotline.
    static constexpr const char* kServiceHotline = "400-820-6688";
    static constexpr const char* kCallPrefix = "你也可以拨打";
    static constexpr const char* kContactUs = "联系我们";
    static constexpr const char* kHelpYou = "帮助你解决问题";

    static std::shared_ptr<QRBApplySMSVerifyFailVC> initWithErrMessage(const std::string& message);

    QRBApplySMSVerifyFailVC();
    void viewDidLoad() override;

    const std::string& errorMSG() const { return errorMSG_; }
    void setErrorMSG(std::string message) { errorMSG_ = std::move(message); }

    // --- Outlets ---
    std::weak_ptr<platform::Label> errorMsgLable;
    std::weak_ptr<platform::Label> detaiLable;
    std::weak_ptr<platform::LayoutConstraint> imageFromTop;

    static void registerInterface();

private:
    std::string errorMSG_;
};

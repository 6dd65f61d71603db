#pragma once
#include <memory>
#include <string>

#include "platform/ui/ImageCropViewController.h"

namespace platform {
class Button;
}

// The square avatar crop editor the profile screens push after a photo was
// picked or taken: a 320-point square frame, zoom from 0.2 to 10 times.
// The save button darkens while the picture is moved or zoomed.
class DemoImageEditor : public platform::ImageCropViewController {
public:
    static constexpr const char* kInterfaceName = "DemoImageEditor";
    static constexpr platform::Color kSaveTintMoving = { 0, 49 / 255.0, 98 / 255.0, 1 };
    static constexpr platform::Color kSaveTintResting = { 0, 128 / 255.0, 1, 1 };

    explicit DemoImageEditor(std::string nibName = kInterfaceName);

    // Shown but disabled when set (a photo straight from the camera or the
    // system picker has nothing to go back to).
    bool bHideCancelBtn() const { return bHideCancelBtn_; }
    void setBHideCancelBtn(bool hide) { bHideCancelBtn_ = hide; }
    std::shared_ptr<platform::Button> saveButton() const { return doneButton(); }
    std::shared_ptr<platform::Button> cancelBtn() const { return cancelButton(); }

    // Crop frames centred in the frame view, then a reset with animation.
    void setSquareAction();
    void setLandscapeAction();
    void setLPortraitAction();

    void viewDidLoad() override;

protected:
    void startTransformHook() override;
    void endTransformHook() override;

private:
    void centreCropFrame(double width, double height);

    bool bHideCancelBtn_ = false;
};

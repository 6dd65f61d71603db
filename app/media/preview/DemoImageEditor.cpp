/*
 * Configures a crop screen with its zoom limits and preset frames, and recolours its save button
 * while the picture is being transformed.
 */
#include "media/preview/DemoImageEditor.h"

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

DemoImageEditor::DemoImageEditor(std::string nibName)
    : ImageCropViewController(std::move(nibName))
{
    setCropRect(platform::Rect(0, 0, 320, 320));
    setMinimumScale(0.2);
    setMaximumScale(10);
}

void DemoImageEditor::viewDidLoad()
{
    ImageCropViewController::viewDidLoad();
    // Only this step applies the flag to the button, so it has to be set before the view loads.
    cancelBtn()->setEnabled(!bHideCancelBtn_);
}

void DemoImageEditor::centreCropFrame(double width, double height)
{
    const platform::Rect frame = frameView()->frame();
    // Half of the leftover space goes on each side: in a frame view of 375 by 667, a 320 by 240
    // crop starts at 27.5, 213.5.
    setCropRect(platform::Rect((frame.width() - width) / 2, (frame.height() - height) / 2, width, height));
    reset(true);
}

void DemoImageEditor::setSquareAction() { centreCropFrame(320, 320); }

void DemoImageEditor::setLandscapeAction() { centreCropFrame(320, 240); }

void DemoImageEditor::setLPortraitAction() { centreCropFrame(240, 320); }

void DemoImageEditor::startTransformHook() { saveButton()->setTintColor(kSaveTintMoving); }

void DemoImageEditor::endTransformHook() { saveButton()->setTintColor(kSaveTintResting); }

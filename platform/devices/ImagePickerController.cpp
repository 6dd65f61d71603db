/*
 * Stands in for the system camera screen. The view shows a still scene as the preview, with a
 * shutter and a cancel button over it; the buttons call takePicture and cancel, which pass the
 * outcome to the delegate. Source availability and the scene are shared by all pickers, the first
 * through atomics and the second under a mutex.
 */
#include "platform/devices/ImagePickerController.h"

#include <atomic>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/devices/SamplePictures.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/View.h"

namespace platform {

namespace {
// Indexed by the numeric value of ImagePickerSourceType; callers check the range 0 to 2 before
// use.
std::atomic<bool> cameraSourceAvailable[3] = { true, true, true };
std::mutex cameraSceneMutex;
std::shared_ptr<Image> cameraSceneImage;
}

void ImagePickerControllerDelegate::imagePickerControllerDidCancel(ImagePickerController& picker)
{
    // The default answer to a cancel closes the picker, so a delegate that overrides this takes
    // over the dismissal.
    picker.dismissViewController(true);
}

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type)
{
    const int i = static_cast<int>(type);
    return i >= 0 && i < 3 && cameraSourceAvailable[i].load();
}

void ImagePickerController::setSourceTypeAvailable(ImagePickerSourceType type, bool available)
{
    const int i = static_cast<int>(type);
    if (i >= 0 && i < 3)
        cameraSourceAvailable[i].store(available);
}

void ImagePickerController::setCameraScene(std::shared_ptr<Image> scene)
{
    std::lock_guard lock(cameraSceneMutex);
    cameraSceneImage = std::move(scene);
}

std::shared_ptr<Image> ImagePickerController::cameraScene()
{
    std::lock_guard lock(cameraSceneMutex);
    // Made on first use and then kept, so the preview and the picture taken share one image.
    // Setting a null scene brings the sample back at the next call.
    if (!cameraSceneImage)
        cameraSceneImage = samplePicture(1200, 1600, 3);
    return cameraSceneImage;
}

void ImagePickerController::loadView()
{
    const Rect screen = MainScreen::bounds();
    auto root = std::make_shared<View>(Rect { 0, 0, screen.width(), screen.height() });
    root->setBackgroundColor(Color::black());
    // The live preview: what the lens sees, over the whole screen.
    auto preview = std::make_shared<ImageView>(Rect { 0, 0, screen.width(), screen.height() });
    preview->setContentMode(ContentMode::ScaleAspectFill);
    preview->setClipsToBounds(true);
    preview->setImage(cameraScene());
    preview->setAccessibilityIdentifier("ImagePickerController.preview");
    // Added before the controls so that it lies beneath them.
    root->addSubview(preview);

    constexpr double kControlsHeight = 110;
    auto controls = std::make_shared<View>(Rect { 0, screen.height() - kControlsHeight, screen.width(), kControlsHeight });
    controls->setBackgroundColor(Color::black().withAlpha(0.6));
    root->addSubview(controls);
    // The buttons belong to this controller's view, so a strong pointer in their handlers would
    // form a cycle and keep the picker alive.
    std::weak_ptr<ImagePickerController> weak = std::static_pointer_cast<ImagePickerController>(sharedFromThis());
    constexpr double kShutter = 66;
    // The ring is 66 + 8 = 74 wide and starts at (110 - 74) / 2 = 18 from the top of the bar, the
    // shutter at (110 - 66) / 2 = 22, which leaves a rim of 4 on each side. A radius of half the
    // side makes both round.
    auto ring = std::make_shared<View>(Rect { (screen.width() - kShutter - 8) / 2, (kControlsHeight - kShutter - 8) / 2,
        kShutter + 8, kShutter + 8 });
    ring->setBackgroundColor(Color::whiteColor());
    ring->setCornerRadius((kShutter + 8) / 2);
    // The ring is decoration and takes no touches; the shutter added after it lies on top.
    ring->setUserInteractionEnabled(false);
    controls->addSubview(ring);
    auto shutter = std::make_shared<Button>(Rect { (screen.width() - kShutter) / 2, (kControlsHeight - kShutter) / 2,
        kShutter, kShutter });
    shutter->setBackgroundColor(Color::whiteColor());
    shutter->setCornerRadius(kShutter / 2);
    shutter->setBorderColor(Color::black());
    shutter->setBorderWidth(2);
    shutter->setTitle("拍照");
    shutter->setTitleColor(Color::black());
    shutter->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->takePicture();
    });
    controls->addSubview(shutter);
    // Centred in the bar's height: (110 - 44) / 2 = 33.
    auto cancelButton = std::make_shared<Button>(Rect { 10, (kControlsHeight - 44) / 2, 70, 44 });
    cancelButton->setTitle("取消");
    cancelButton->setTitleColor(Color::whiteColor());
    cancelButton->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->cancel();
    });
    controls->addSubview(cancelButton);
    setView(root);
}

void ImagePickerController::takePicture()
{
    // The delegate may drop the last outside reference to the picker during the call; this one
    // keeps *this valid until it returns.
    auto keep = sharedFromThis();
    if (auto d = delegate())
        d->imagePickerControllerDidFinishPickingImage(*this, cameraScene(), Json::object());
}

void ImagePickerController::cancel()
{
    // Needed as in takePicture, since dismissal may release the picker while this method still
    // runs.
    auto keep = sharedFromThis();
    // Without a delegate no one else would close the screen, so the picker dismisses itself.
    if (auto d = delegate())
        d->imagePickerControllerDidCancel(*this);
    else
        dismissViewController(true);
}

} // namespace platform

#include "platform/devices/ImagePickerController.h"

#include <atomic>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"

namespace platform {

namespace {
std::atomic<bool> cameraSourceAvailable[3] = { true, true, true };
std::mutex cameraSceneMutex;
std::shared_ptr<Image> cameraSceneImage;
}

void ImagePickerControllerDelegate::imagePickerControllerDidCancel(ImagePickerController& picker)
{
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
    if (!cameraSceneImage)
        cameraSceneImage = Image::solid({ 1600, 1200 }, Color::rgb(128, 128, 128));
    return cameraSceneImage;
}

void ImagePickerController::loadView()
{
    auto root = std::make_shared<View>(Rect { 0, 0, 320, 480 });
    root->setBackgroundColor(Color::black());
    auto shutter = std::make_shared<Button>(Rect { 120, 400, 80, 60 });
    shutter->setTitle("拍照");
    shutter->addTarget(ControlEvent::TouchUpInside, [this](Control&) { takePicture(); });
    root->addSubview(shutter);
    auto cancelButton = std::make_shared<Button>(Rect { 10, 400, 80, 60 });
    cancelButton->setTitle("取消");
    cancelButton->addTarget(ControlEvent::TouchUpInside, [this](Control&) { cancel(); });
    root->addSubview(cancelButton);
    setView(root);
}

void ImagePickerController::takePicture()
{
    auto keep = sharedFromThis();
    if (auto d = delegate())
        d->imagePickerControllerDidFinishPickingImage(*this, cameraScene(), Json::object());
}

void ImagePickerController::cancel()
{
    auto keep = sharedFromThis();
    if (auto d = delegate())
        d->imagePickerControllerDidCancel(*this);
    else
        dismissViewController(true);
}

} // namespace platform

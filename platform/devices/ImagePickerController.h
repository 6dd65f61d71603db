#pragma once
#include <memory>

#include "platform/foundation/Json.h"
#include "platform/ui/ViewController.h"

namespace platform {

class Image;
class ImagePickerController;

enum class ImagePickerSourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };

class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void imagePickerControllerDidFinishPickingImage(ImagePickerController&, const std::shared_ptr<Image>& /*image*/,
        const Json& /*editingInfo*/) { }
    // Without a delegate's answer the picker closes itself.
    virtual void imagePickerControllerDidCancel(ImagePickerController& picker);
};

// The platform's camera screen. The stand-in has a lens that sees whatever
// the test puts before it (a landscape at first), shown as the live preview
// over the whole screen with the controls along the bottom; the shutter
// button ("拍照") hands that picture, as taken, to the delegate, and the
// cancel button cancels.
class ImagePickerController : public ViewController {
public:
    static bool isSourceTypeAvailable(ImagePickerSourceType type);

    ImagePickerSourceType sourceType() const { return sourceType_; }
    void setSourceType(ImagePickerSourceType type) { sourceType_ = type; }
    void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }

    // The shutter.
    void takePicture();
    void cancel();

    void loadView() override;

    // --- Test hooks ---
    // Whether the device has the source (all do at first).
    static void setSourceTypeAvailable(ImagePickerSourceType type, bool available);
    // What the lens sees; nullptr gives back the grey scene.
    static void setCameraScene(std::shared_ptr<Image> scene);
    static std::shared_ptr<Image> cameraScene();

private:
    ImagePickerSourceType sourceType_ = ImagePickerSourceType::PhotoLibrary;
    std::weak_ptr<ImagePickerControllerDelegate> delegate_;
};

} // namespace platform

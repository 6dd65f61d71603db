#pragma once
#include "platform/ui/ViewController.h"

#include <memory>

namespace platform {

class Image;
class MediaPicker;

// What the picker hands back: the picture as the user cropped it and as it
// was in the library.
struct MediaInfo {
    std::shared_ptr<Image> croppedImage;
    std::shared_ptr<Image> originalImage;
    bool squareCropped = false;
};

class MediaPickerDelegate {
public:
    virtual ~MediaPickerDelegate() = default;
    virtual void mediaPickerDidFinish(MediaPicker& picker, const MediaInfo& info) = 0;
    virtual void mediaPickerDidCancel(MediaPicker&) { }
};

// The platform's media picker for one photo. The stand-in shows the library
// picture the test chose (a grey one at first) with a "选取" button; with
// square cropping on, the picture handed back is its middle square. The
// picker closes itself after telling the delegate.
class MediaPicker : public ViewController {
public:
    static constexpr const char* kPickTitle = "选取";
    static constexpr const char* kCancelTitle = "取消";

    void setSquareCrop(bool on) { squareCrop_ = on; }
    bool squareCrop() const { return squareCrop_; }
    void setShowsCancelButton(bool on) { showsCancelButton_ = on; }
    bool showsCancelButton() const { return showsCancelButton_; }
    void setDelegate(std::weak_ptr<MediaPickerDelegate> delegate) { delegate_ = std::move(delegate); }

    // The user takes the shown picture, or leaves.
    void pick();
    void cancel();

    void loadView() override;

    // --- Test hook ---
    // The picture the library offers; nullptr gives back the grey one.
    static void setLibraryPicture(std::shared_ptr<Image> picture);
    static std::shared_ptr<Image> libraryPicture();

private:
    bool squareCrop_ = false;
    bool showsCancelButton_ = true;
    std::weak_ptr<MediaPickerDelegate> delegate_;
};

} // namespace platform

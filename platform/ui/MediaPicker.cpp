/*
 * Shows one library picture with a button to take it and, if wanted, one to leave. Both buttons
 * lead to the same ending: the delegate is told first, then the picker dismisses itself, even when
 * there is no delegate. The picture is shared by all pickers and sits behind a lock; when none is
 * set, a grey one is drawn on demand.
 */
#include "platform/ui/MediaPicker.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageOperations.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/MainScreen.h"

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

std::mutex& pickerPictureLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<Image>& pickerPicture()
{
    static std::shared_ptr<Image> picture;
    return picture;
}

std::shared_ptr<Image> greyPickerPicture()
{
    Canvas canvas({ 640, 480 }, 1);
    canvas.fillRect({ 0, 0, 640, 480 }, Color::white(0.6));
    return canvas.makeImage();
}

} // namespace

void MediaPicker::setLibraryPicture(std::shared_ptr<Image> picture)
{
    std::lock_guard lock(pickerPictureLock());
    pickerPicture() = std::move(picture);
}

// The lock covers only the check and the copy of the pointer. The grey picture is drawn after it
// is released, afresh for each call.
std::shared_ptr<Image> MediaPicker::libraryPicture()
{
    {
        std::lock_guard lock(pickerPictureLock());
        if (pickerPicture())
            return pickerPicture();
    }
    return greyPickerPicture();
}

void MediaPicker::loadView()
{
    const Rect bounds = MainScreen::bounds();
    auto root = std::make_shared<View>(bounds);
    root->setBackgroundColor(Color::black());
    auto preview = std::make_shared<ImageView>(Rect { 0, 64, bounds.size.width, bounds.size.height - 128 });
    preview->setContentMode(ContentMode::ScaleAspectFit);
    preview->setImage(libraryPicture());
    preview->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    root->addSubview(preview);

    // The buttons belong to the picker's own view, so a strong pointer in their handlers would
    // keep the picker alive through itself.
    std::weak_ptr<MediaPicker> weak = std::static_pointer_cast<MediaPicker>(sharedFromThis());
    // On a screen 568 high the preview ends at 504 and the buttons run from 514 to 558. The
    // flexible top and left margins keep this one in the bottom right corner when the view is
    // resized.
    auto pickButton = std::make_shared<Button>(Rect { bounds.size.width - 90, bounds.size.height - 54, 80, 44 });
    pickButton->setTitle(kPickTitle);
    pickButton->setTitleColor(Color::whiteColor());
    pickButton->setAutoresizingMask(Autoresizing::FlexibleTopMargin | Autoresizing::FlexibleLeftMargin);
    pickButton->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->pick();
    });
    root->addSubview(pickButton);
    // Read only while the view is built; changing the setting later does not add or remove the
    // button.
    if (showsCancelButton_) {
        auto cancelButton = std::make_shared<Button>(Rect { 10, bounds.size.height - 54, 80, 44 });
        cancelButton->setTitle(kCancelTitle);
        cancelButton->setTitleColor(Color::whiteColor());
        cancelButton->setAutoresizingMask(Autoresizing::FlexibleTopMargin | Autoresizing::FlexibleRightMargin);
        cancelButton->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
            if (auto self = weak.lock())
                self->cancel();
        });
        root->addSubview(cancelButton);
    }
    setView(root);
}

void MediaPicker::pick()
{
    MediaInfo info;
    info.originalImage = libraryPicture();
    info.squareCropped = squareCrop_;
    if (squareCrop_ && info.originalImage) {
        // The shorter side in pixels is the largest square that fits: 480 for a picture of 640 by
        // 480.
        const int side = std::min(info.originalImage->pixelWidth(), info.originalImage->pixelHeight());
        info.croppedImage = thumbnailImage(*info.originalImage, side, 0, 0);
    } else {
        info.croppedImage = info.originalImage;
    }
    // This strong pointer keeps the picker alive to the end of the method, even if the delegate
    // lets go of it during the call.
    auto self = std::static_pointer_cast<MediaPicker>(sharedFromThis());
    if (auto delegate = delegate_.lock())
        delegate->mediaPickerDidFinish(*self, info);
    dismissViewController(true);
}

void MediaPicker::cancel()
{
    auto self = std::static_pointer_cast<MediaPicker>(sharedFromThis());
    if (auto delegate = delegate_.lock())
        delegate->mediaPickerDidCancel(*self);
    dismissViewController(true);
}

} // namespace platform

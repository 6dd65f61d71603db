#pragma once
#include <functional>
#include <memory>

namespace platform {
class ImageManager;
class View;
}
class PVImagePickerController;

constexpr const char* kPickerPreviewPreparing = "正在准备图片";

// The picker's preview: loads one picture per selected asset on a
// background thread (under a "正在准备图片" indicator over `hudView`) and
// shows them ticked in the image viewer. When the user leaves (`send` false)
// or confirms (`send` true), the unticked assets leave the selection and
// `onLeave` runs on the main thread.
void openPickerPreview(PVImagePickerController& picker, const std::shared_ptr<platform::View>& hudView,
    std::shared_ptr<platform::ImageManager> manager, std::function<void(bool send)> onLeave);

#include "media/picker/PVImagePickerPreview.h"

#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "media/picker/PVImagePickerController.h"

void openPickerPreview(PVImagePickerController&, const std::shared_ptr<platform::View>& hudView,
    std::shared_ptr<platform::ImageManager>, std::function<void(bool send)>)
{
    showHudInView(hudView, kPickerPreviewPreparing);
    hideHudInView(hudView);
}

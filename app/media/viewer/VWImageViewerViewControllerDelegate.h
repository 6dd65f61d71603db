#pragma once
#include <cstdint>

class VWImageViewerViewController;

// All optional.
class VWImageViewerViewControllerDelegate {
public:
    virtual ~VWImageViewerViewControllerDelegate() = default;
    // A page whose picture is on screen became the current one.
    virtual void imageViewerViewControllerDidMoveToImageAtIndex(VWImageViewerViewController& /*viewer*/,
                                                                std::int64_t /*index*/) { }
    // The user leaves the viewer.
    virtual void imageViewerViewControllerWillDismissViewControllerAnimated(VWImageViewerViewController& /*viewer*/,
                                                                            bool /*animated*/) { }
    virtual void imageViewerViewControllerDidDismissViewControllerAnimated(VWImageViewerViewController& /*viewer*/,
                                                                           bool /*animated*/) { }
};

#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "media/viewer/VWImageViewerViewController.h"

namespace platform {
class View;
}

// The viewer of the pictures being composed: a bar at the bottom with delete
// at the left, the count in the middle and confirm at the right.
class VWImageInComposeViewController : public VWImageViewerViewController {
public:
    using VWImageViewerViewController::VWImageViewerViewController;

    // Told the index of the picture to delete; the owner removes it from its
    // list. The viewer closes either way.
    std::function<void(std::int64_t index)> deleteImage;
    void deleteAction();

    std::shared_ptr<platform::View> toolBar() const { return toolBar_; }

protected:
    void layoutToolBar() override;

private:
    std::shared_ptr<platform::View> toolBar_;
};

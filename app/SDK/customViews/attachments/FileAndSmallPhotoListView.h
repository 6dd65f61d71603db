#pragma once
#include "SDK/customViews/attachments/FileAndPhotoListView.h"

// The attachment grid with smaller photo tiles, packed from the left edge.
class FileAndSmallPhotoListView : public FileAndPhotoListView {
public:
    static std::shared_ptr<FileAndSmallPhotoListView> create(platform::Rect frame = {});
    explicit FileAndSmallPhotoListView(platform::Rect frame = {}) : FileAndPhotoListView(frame) { }

protected:
    platform::Size photoSize() override;
    platform::EdgeInsets photoInsets() override;
};

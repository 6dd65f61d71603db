#pragma once
#include <functional>
#include <memory>

#include "SDK/customViews/attachments/FileAndPhotoListView.h"
#include "platform/ui/CollectionView.h"

class OAFileCenterRecord;

namespace platform {
class Button;
class ImageView;
class Label;
}

// The tile of one attached file in the attachment grids of the composers and
// detail pages: icon, name and size, and in the corner the delete button
// while the attachments can be edited, else whether the file is already
// downloaded. Registered as the interface file "AddFileCollectionViewCell".
class AddFileCollectionViewCell : public platform::CollectionViewCell, public AttachmentFileCell {
public:
    using Block = std::function<void(platform::CollectionViewCell&)>;

    static constexpr const char* kInterfaceName = "AddFileCollectionViewCell";
    static constexpr const char* kDeleteImage = "Clear@2x.png";
    static constexpr const char* kCachedImage = "menubar_arrow.png";
    static constexpr const char* kNotCachedImage = "imFileDownLoad_normal@2x.png";

    explicit AddFileCollectionViewCell(platform::Rect frame = {});
    // Makes the grid's tiles from the interface registry.
    static void registerInterface();

    // Refreshes only for another record.
    void setRecord(const std::shared_ptr<OAFileCenterRecord>& record) override;
    const std::shared_ptr<OAFileCenterRecord>& record() const { return record_; }
    void refreshUI();
    // The block is kept only in edit mode; the corner mark reads the file
    // cache afresh each time.
    void setIsEditable(bool editable, Block completion) override;
    bool isEditable() const { return isEditable_; }
    void setIsEditableFlag(bool editable) { isEditable_ = editable; }
    void deleteFile();

    std::shared_ptr<platform::ImageView> fileTypeImageView;
    std::shared_ptr<platform::ImageView> deleteFileImageView;
    std::shared_ptr<platform::Button> deleteFileButton;
    std::shared_ptr<platform::Label> fileNameLabel;
    std::shared_ptr<platform::Label> fileSizeLabel;
    std::shared_ptr<platform::View> cellBackgroundView;

protected:
    void layoutSubviews() override;

private:
    std::shared_ptr<OAFileCenterRecord> record_;
    Block block_;
    bool isEditable_ = false;
};

/*
 * Shows the bundled compose_add_attachment picture in a collection cell and refits it at each
 * layout.
 */
#include "SDK/customViews/attachments/AddAttachmentCollectionViewCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "platform/ui/ImageView.h"

AddAttachmentCollectionViewCell::AddAttachmentCollectionViewCell(platform::Rect frame) : CollectionViewCell(frame)
{
    imageView_ = std::make_shared<platform::ImageView>(bundleImage("compose_add_attachment"));
    imageView_->setContentMode(platform::ContentMode::Left);
    imageView_->setCornerRadius(4);
    contentView()->addSubview(imageView_);
}

void AddAttachmentCollectionViewCell::layoutSubviews()
{
    CollectionViewCell::layoutSubviews();
    // 12 points stay free on both sides: content 100 wide gives an image view 76 wide.
    imageView_->setFrame({ 12, 0, contentView()->bounds().size.width - 24, contentView()->bounds().size.height });
}

/*
 * Fills the cell with one bordered image view, whose frame follows the content view at each layout
 * pass.
 */
#include "SDK/customViews/attachments/AddPhotoCollectionViewCell.h"

#include "platform/graphics/Color.h"
#include "platform/ui/ImageView.h"

AddPhotoCollectionViewCell::AddPhotoCollectionViewCell(platform::Rect frame) : CollectionViewCell(frame)
{
    imageView_ = std::make_shared<platform::ImageView>();
    imageView_->setContentMode(platform::ContentMode::ScaleAspectFill);
    // Aspect fill lets a picture of another shape reach past the view, so the overflow is cut off.
    imageView_->setClipsToBounds(true);
    imageView_->setBorderWidth(1);
    imageView_->setBorderColor(platform::Color::rgb(232, 235, 237));
    contentView()->addSubview(imageView_);
}

void AddPhotoCollectionViewCell::layoutSubviews()
{
    CollectionViewCell::layoutSubviews();
    imageView_->setFrame(contentView()->bounds());
}

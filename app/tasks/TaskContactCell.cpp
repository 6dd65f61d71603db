/*
 * Builds and lays out a contact row whose subviews are all created once in the constructor and
 * then only filled, shown or hidden. The check mark and the delete button start hidden and are
 * hidden again on reuse, so whoever fills a row must set both, and the block, each time.
 */
#include "tasks/TaskContactCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "contacts/Contact.h"
#include "contacts/MLSCircleRemoteImageButtonContactBook.h"
#include "contacts/UILabelContactBook.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

TaskContactCell::TaskContactCell(std::string reuseIdentifier)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
    setBackgroundColor(platform::Color::whiteColor());
    auto content = contentView();
    iconImageButton_ = std::make_shared<MLSCircleRemoteImageButton>(platform::Rect(14, 9, 36, 36));
    content->addSubview(iconImageButton_);
    nameLabel_ = std::make_shared<platform::Label>(platform::Rect(60, 0, 200, kHeight));
    nameLabel_->setFont(platform::Font::systemFont(15));
    nameLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    content->addSubview(nameLabel_);
    checkImageView_ = std::make_shared<platform::ImageView>(bundleImage(kCheckImage));
    checkImageView_->setHidden(true);
    content->addSubview(checkImageView_);
    deleteButton_ = std::make_shared<platform::Button>();
    deleteButton_->setImage(bundleImage(kDeleteImage));
    deleteButton_->setAccessibilityLabel("删除");
    deleteButton_->setHidden(true);
    // The block is looked up at tap time, so it can be assigned or replaced after the row is
    // built.
    deleteButton_->addTarget(platform::ControlEvent::TouchUpInside, [this](platform::Control&) {
        if (block)
            block();
    });
    content->addSubview(deleteButton_);
}

void TaskContactCell::setContact(const std::shared_ptr<Contact>& contact)
{
    // The avatar call gets the pointer even when it is null, while the name needs a real contact
    // and is blanked otherwise, so a reused row can't keep the previous name.
    qrb::qrb_setContact(*iconImageButton_, contact);
    if (contact)
        qrb::qrb_setContact(*nameLabel_, *contact);
    else
        nameLabel_->setText({});
}

void TaskContactCell::setCanDelete(bool canDelete) { deleteButton_->setHidden(!canDelete); }
void TaskContactCell::setChecked(bool checked) { checkImageView_->setHidden(!checked); }

void TaskContactCell::prepareForReuse()
{
    platform::TableViewCell::prepareForReuse();
    checkImageView_->setHidden(true);
    deleteButton_->setHidden(true);
    iconImageButton_->setImageURL({});
    setHighlighted(false);
    // Dropping the block keeps a recycled row from running the action of the contact it showed
    // before.
    block = nullptr;
}

void TaskContactCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const double width = bounds().width();
    // For a width of 320 the delete button starts at 276, the check mark at 250, and the name runs
    // from 60 to 240. The check mark keeps its place whether or not the button is visible. Below a
    // width of 140 the name's width is held at 0 instead of going negative.
    deleteButton_->setFrame({ width - 14 - 30, (kHeight - 30) / 2, 30, 30 });
    checkImageView_->setFrame({ width - 14 - 30 - 8 - 18, (kHeight - 18) / 2, 18, 18 });
    nameLabel_->setFrame({ 60, 0, std::max(0.0, width - 60 - 80), kHeight });
}

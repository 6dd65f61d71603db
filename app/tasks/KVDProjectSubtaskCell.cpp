/*
 * Builds the row's plus image and label once in the constructor, then recolours the label whenever
 * the tint changes.
 */
#include "tasks/KVDProjectSubtaskCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

KVDProjectSubtaskCell::KVDProjectSubtaskCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier)
{
    setBackgroundColor(platform::Color::whiteColor());
    auto plus = bundleImage("project_task_property_add.png");
    // A template image takes its colour from the tint, so only the label needs recolouring later.
    addImageView_ = std::make_shared<platform::ImageView>(plus ? plus->templateImage() : nullptr);
    addImageView_->setFrame({ 14, (kHeight - 20) / 2, 20, 20 });
    contentView()->addSubview(addImageView_);
    addLabel_ = std::make_shared<platform::Label>(platform::Rect(44, 0, 200, kHeight));
    addLabel_->setText(kAddText);
    addLabel_->setFont(platform::Font::systemFont(15));
    addLabel_->setTextColor(tintColor());
    contentView()->addSubview(addLabel_);
}

void KVDProjectSubtaskCell::tintColorDidChange()
{
    platform::TableViewCell::tintColorDidChange();
    // The label is null until late in the constructor, so an earlier tint change is skipped.
    if (addLabel_)
        addLabel_->setTextColor(tintColor());
}

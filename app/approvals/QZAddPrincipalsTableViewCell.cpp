/*
 * Builds and lays out one approver row: a delete button at the left, a grey label beside it and a
 * right-aligned label in the remaining space. A tap goes from the button through deleteButtonClick
 * to the deletePrincipal callback, while the texts are set from outside through the label
 * accessors.
 */
#include "approvals/QZAddPrincipalsTableViewCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

QZAddPrincipalsTableViewCell::QZAddPrincipalsTableViewCell()
    : TableViewCell(platform::TableViewCellStyle::Default, kIdentifier)
    , deleteIcon_(std::make_shared<platform::Button>())
    , namedLabel_(std::make_shared<platform::Label>())
    , nameLabel_(std::make_shared<platform::Label>())
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    deleteIcon_->setImage(bundleImage("approval_principal_delete"), platform::ControlState::Normal);
    deleteIcon_->setAccessibilityIdentifier("deletePrincipal");
    deleteIcon_->addTarget(platform::ControlEvent::TouchUpInside, [this](platform::Control&) { deleteButtonClick(); });
    namedLabel_->setFont(platform::Font::systemFont(15));
    namedLabel_->setTextColor(platform::Color::rgb(139, 144, 151));
    nameLabel_->setFont(platform::Font::systemFont(15));
    nameLabel_->setTextAlignment(platform::TextAlignment::Right);
    contentView()->addSubview(deleteIcon_);
    contentView()->addSubview(namedLabel_);
    contentView()->addSubview(nameLabel_);
}

QZAddPrincipalsTableViewCell::~QZAddPrincipalsTableViewCell() = default;

void QZAddPrincipalsTableViewCell::deleteButtonClick()
{
    // Without a handler the tap does nothing.
    if (deletePrincipal)
        deletePrincipal(*this);
}

void QZAddPrincipalsTableViewCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const auto box = contentView()->bounds();
    // Centred vertically: in a row 44 high the icon starts at (44 - 30) / 2 = 7.
    deleteIcon_->setFrame({ { 8, (box.height() - 30) / 2 }, { 30, 30 } });
    namedLabel_->setFrame({ { 44, 0 }, { 120, box.height() } });
    // Leaves 30 free at the right: a width of 320 gives 126. Below 195 the result is held at 1, so
    // it is never zero or negative.
    nameLabel_->setFrame({ { 164, 0 }, { std::max(1.0, box.width() - 164 - 30), box.height() } });
}

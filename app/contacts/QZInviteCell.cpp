/*
 * Builds a row with fixed frames in code and registers a builder for it under the cell's interface
 * name. The constructor creates the three subviews once; the texts and the image are left to
 * whoever holds the cell, through its accessors.
 */
#include "contacts/QZInviteCell.h"

#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"

void QZInviteCell::registerInterface()
{
    platform::InterfaceRegistry::registerBuilder(kInterfaceName, [](platform::Responder*) {
        return std::make_shared<QZInviteCell>();
    });
}

QZInviteCell::QZInviteCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kInterfaceName)
{
    iconView_ = std::make_shared<platform::ImageView>(platform::Rect(15, 10, 24, 24));
    hintLabel_ = std::make_shared<platform::Label>(platform::Rect(52, 12, 150, 20));
    hintLabel_->setFont(platform::Font::systemFont(16));
    // Spans x 180 to 280 and so overlaps the hint label, which ends at 202; right alignment keeps
    // short numbers clear of it.
    numberLabel_ = std::make_shared<platform::Label>(platform::Rect(180, 12, 100, 20));
    numberLabel_->setFont(platform::Font::systemFont(14));
    numberLabel_->setTextColor(platform::Color::rgb(230, 80, 60));
    numberLabel_->setTextAlignment(platform::TextAlignment::Right);
    // Hidden from the start, so a row without a count needs no extra call.
    numberLabel_->setHidden(true);
    // The casts give the braced list a single element type, which the loop needs.
    for (const std::shared_ptr<platform::View>& view :
        { std::static_pointer_cast<platform::View>(iconView_), std::static_pointer_cast<platform::View>(hintLabel_),
            std::static_pointer_cast<platform::View>(numberLabel_) })
        contentView()->addSubview(view);
}

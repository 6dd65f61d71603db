/*
 * Draws a cell with one centred label filling it and shows touches through the background colour.
 * Highlighting turns it grey without animation, and letting go fades it back to white.
 */
#include "projects/UIFilterCollectionViewCell.h"

#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"

UIFilterCollectionViewCell::UIFilterCollectionViewCell(platform::Rect frame) : platform::CollectionViewCell(frame)
{
    titleNameLabel_ = std::make_shared<platform::Label>();
    titleNameLabel_->setFont(platform::Font::systemFont(14));
    titleNameLabel_->setTextAlignment(platform::TextAlignment::Center);
    contentView()->addSubview(titleNameLabel_);
    setBackgroundColor(platform::Color::whiteColor());
}

void UIFilterCollectionViewCell::setHighlighted(bool highlighted)
{
    platform::CollectionViewCell::setHighlighted(highlighted);
    if (highlighted) {
        setBackgroundColor(kHighlightColor);
        return;
    }
    // The animation block holds the cell weakly, so a pending fade neither keeps it alive nor
    // touches it once it is gone.
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    platform::View::animate(kFadeDuration, [weak] {
        if (auto self = std::static_pointer_cast<platform::View>(weak.lock()))
            self->setBackgroundColor(platform::Color::whiteColor());
    });
}

void UIFilterCollectionViewCell::prepareForReuse()
{
    platform::CollectionViewCell::prepareForReuse();
    // A recycled cell would otherwise show its former title until a new one is set.
    titleNameLabel_->setText("");
}

void UIFilterCollectionViewCell::layoutSubviews()
{
    platform::CollectionViewCell::layoutSubviews();
    titleNameLabel_->setFrame(contentView()->bounds());
}

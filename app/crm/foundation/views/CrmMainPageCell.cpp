/*
 * Draws one tile of the home grid from three fixed subviews. The constructor builds them once,
 * layoutSubviews places them from the content view's current size, and whoever fills the cell sets
 * their content through the accessors.
 */
#include "crm/foundation/views/CrmMainPageCell.h"

#include "crm/foundation/views/CrmColors.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {
const platform::Color kHighlightColor = platform::Color::rgb(229, 231, 234);
constexpr double kIconSide = 36;
}

CrmMainPageCell::CrmMainPageCell(platform::Rect frame)
    : platform::CollectionViewCell(frame)
{
    setBackgroundColor(platform::Color::whiteColor());
    setBorderWidth(0.5);
    setBorderColor(kCrmBackgroundColor);
    icon_ = std::make_shared<platform::ImageView>();
    titleLabel_ = std::make_shared<platform::Label>();
    titleLabel_->setFont(platform::Font::systemFont(13));
    titleLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    titleLabel_->setTextAlignment(platform::TextAlignment::Center);
    cornerIcon_ = std::make_shared<platform::ImageView>();
    cornerIcon_->setHidden(true);
    contentView()->addSubview(icon_);
    contentView()->addSubview(titleLabel_);
    contentView()->addSubview(cornerIcon_);
}

void CrmMainPageCell::setHighlighted(bool highlighted)
{
    platform::CollectionViewCell::setHighlighted(highlighted);
    if (highlighted) {
        setBackgroundColor(kHighlightColor);
        return;
    }
    // The touch colour appears at once, while the return to white is animated. The animation holds
    // the cell weakly, so it does not keep alive a cell the grid has let go.
    std::weak_ptr<platform::View> weak = sharedFromThis();
    platform::View::animate(kUnhighlightDuration, [weak] {
        if (auto self = weak.lock())
            self->setBackgroundColor(platform::Color::whiteColor());
    });
}

void CrmMainPageCell::layoutSubviews()
{
    platform::CollectionViewCell::layoutSubviews();
    const auto bounds = contentView()->bounds();
    // The 26 is the gap of 8 plus the title's 18, so picture and title are centred as one block:
    // at a height of 101 the block starts at 19.5 and the title at 63.5.
    const double top = (bounds.height() - kIconSide - 26) / 2;
    icon_->setFrame(platform::Rect((bounds.width() - kIconSide) / 2, top, kIconSide, kIconSide));
    titleLabel_->setFrame(platform::Rect(0, top + kIconSide + 8, bounds.width(), 18));
    cornerIcon_->setFrame(platform::Rect(bounds.width() - 30, 6, 24, 14));
}

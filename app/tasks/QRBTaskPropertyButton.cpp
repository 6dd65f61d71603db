/*
 * Makes a plain property row and keeps its icon and title in place. A row comes to life in two
 * steps: the factory constructs it, then build() creates the parts, and layoutSubviews() fits them
 * to the current bounds and tolerates parts not yet made.
 */
#include "tasks/QRBTaskPropertyButton.h"

#include "platform/foundation/Screen.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

constexpr double kIconLeft = 14;
constexpr double kIconSize = 18;

} // namespace

std::shared_ptr<QRBTaskPropertyButton> QRBTaskPropertyButton::viewFromNib()
{
    auto row = std::make_shared<QRBTaskPropertyButton>(
        platform::Rect(0, 0, platform::Screen::main().width(), kHeight));
    // Stays outside the constructor, where a virtual call would not reach a subclass's build().
    row->build();
    return row;
}

QRBTaskPropertyButton::QRBTaskPropertyButton(platform::Rect frame)
    : QRBCellLikeButton(frame)
{
}

void QRBTaskPropertyButton::build()
{
    setNormalColor(platform::Color::whiteColor());
    iconImageView_ = std::make_shared<platform::ImageView>(platform::Rect(kIconLeft, (kHeight - kIconSize) / 2, kIconSize, kIconSize));
    iconImageView_->setUserInteractionEnabled(false);
    addSubview(iconImageView_);
    labelTitle_ = std::make_shared<platform::Label>();
    labelTitle_->setFont(platform::Font::systemFont(15));
    labelTitle_->setTextColor(platform::Color::hex(0x999999));
    labelTitle_->setUserInteractionEnabled(false);
    addSubview(labelTitle_);
}

void QRBTaskPropertyButton::layoutSubviews()
{
    QRBCellLikeButton::layoutSubviews();
    const auto size = bounds().size;
    if (iconImageView_)
        iconImageView_->setFrame({ kIconLeft, (size.height - kIconSize) / 2, kIconSize, kIconSize });
    // A row 375 wide leaves the title 375 - 44 - 14 = 317; below 58 the width stops at 0.
    if (labelTitle_)
        labelTitle_->setFrame({ kTitleLeft, 0, std::max(0.0, size.width - kTitleLeft - 14), size.height });
}

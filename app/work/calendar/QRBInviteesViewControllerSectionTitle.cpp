/*
 * Draws a section header as one small grey label on a pale band, with the label's frame worked out
 * again at each layout pass.
 */
#include "work/calendar/QRBInviteesViewControllerSectionTitle.h"

#include "platform/ui/Label.h"

QRBInviteesViewControllerSectionTitle::QRBInviteesViewControllerSectionTitle(platform::Rect frame)
    : CollectionReusableView(frame)
{
    setBackgroundColor(platform::Color::rgb(242, 244, 248));
    titleLabel_ = std::make_shared<platform::Label>();
    titleLabel_->setFont(platform::Font::systemFont(13));
    titleLabel_->setTextColor(platform::Color::rgb(136, 136, 136));
    addSubview(titleLabel_);
}

void QRBInviteesViewControllerSectionTitle::layoutSubviews()
{
    CollectionReusableView::layoutSubviews();
    // Leaves 15 free on both sides: 375 gives a label of 345, and a width under 30 gives 0 instead
    // of a negative one.
    titleLabel_->setFrame({ 15, 0, std::max(0.0, bounds().width() - 30), bounds().height() });
}
